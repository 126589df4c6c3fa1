#include "firmware/hex_records.h"

#include "diag/diag.h"
#include "firmware/hex_text.h"

namespace quorvix {

namespace {

constexpr std::size_t kAddressOffset = 3;
constexpr std::size_t kDataOffset = 9;
constexpr std::size_t kDataChars = 32;
constexpr std::size_t kChecksumChars = 2;
constexpr int kLoggedDataChars = 10;

}  // namespace

HexRecordReader::HexRecordReader(std::string_view text) : text_(text) {}

std::optional<HexRecord> HexRecordReader::ReadHexRecord(Context& ctx) {
    if (!problem_.reason.empty()) return std::nullopt;
    std::string_view rawLine;
    while (hex::NextLine(text_, position_, lineNumber_, rawLine)) {
        // Runs of line ends give no lines.
        if (rawLine.empty()) continue;
        DrainMessageQueue(ctx);
        // The data text ends before the line end and the record checksum, so that a
        // record of 15 bytes is skipped like every shorter one instead of giving its
        // checksum as a sixteenth data byte. A record of more than 16 bytes gives its
        // first 16.
        const std::string_view line = hex::WithoutCarriageReturns(rawLine);
        if (line.size() < kDataOffset + kDataChars + kChecksumChars) continue;

        // A line that holds a whole record but is not hexadecimal ends the walk with a
        // problem: the caller must not send the image on as if it had ended.
        HexRecord record;
        std::uint8_t high = 0;
        std::uint8_t low = 0;
        std::size_t badOffset = 0;
        if (!hex::ReadBytes(line, kAddressOffset, 1, &high, badOffset) ||
            !hex::ReadBytes(line, kAddressOffset + 2, 1, &low, badOffset) ||
            !hex::ReadBytes(line, kDataOffset, record.data.size(), record.data.data(), badOffset)) {
            problem_ = {lineNumber_, hex::NotADigitReason(line, badOffset)};
            return std::nullopt;
        }
        record.address = static_cast<std::uint16_t>(high << 8 | low);

        LogF(ctx, "(txt) @%.4s, %.*s ...\n(txt to int) ", line.data() + kAddressOffset,
             kLoggedDataChars, line.data() + kDataOffset);
        const auto& d = record.data;
        LogF(ctx, "%02x%02x%02x%02x%02x ...\n", d[0], d[1], d[2], d[3], d[4]);
        return record;
    }
    return std::nullopt;
}

}  // namespace quorvix
