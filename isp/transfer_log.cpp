/*
 * Builds the transfer's log text without printf. LogText gathers fixed strings and hex and decimal
 * numbers in one string, and writeTo hands all of it to WriteLog in one call and then empties it.
 * The two dump functions show only some of a packet's bytes and mask the rest as "__".
 */
#include "isp/transfer_log.h"

#include <array>
#include <charconv>

#include "diag/diag.h"

namespace quorvix {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kIndexMarker = "(IDX65535)";
}  // namespace

void LogText::addHex(std::uint32_t value, int minDigits) {
    std::array<char, 8> digits{};
    int n = 0;
    // Digits fill the buffer from its right end. The loop goes on past a zero value until
    // minDigits digits are out, but never past eight: 0x3A with minDigits 4 gives "003a", and 0
    // with minDigits 0 adds nothing.
    while (n < static_cast<int>(digits.size()) && (value != 0 || n < minDigits)) {
        digits[digits.size() - 1 - static_cast<std::size_t>(n++)] = kHexDigits[value & 0x0F];
        value >>= 4;
    }
    add({digits.data() + digits.size() - static_cast<std::size_t>(n), static_cast<std::size_t>(n)});
}

void LogText::addDecimal(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    add({digits.data(), static_cast<std::size_t>(end - digits.data())});
}

void LogText::writeTo(Context& ctx) {
    if (text_.empty()) return;
    WriteLog(ctx, text_);
    text_.clear();
}

void AppendByteEntries(LogText& text, const std::uint8_t* field, std::size_t count,
                       std::size_t firstOffset) {
    for (std::size_t k = 0; k < count; ++k) {
        if (k % 16 == 0) text.add("\n");
        if (k % 2 == 1) {
            text.addHex2(field[k]);
            text.add(", ");
        } else {
            text.add("__, ");
        }
        if (firstOffset + k == kMarkedImageOffset) text.add(kIndexMarker);
    }
}

void AppendPacketDump(LogText& text, ConstIspReport report) {
    for (std::size_t position = 0; position < report.size(); ++position) {
        // Position 5 is odd but still shows, as the first byte of the packet number. Position 0 is
        // followed by a line end, so the report id stands alone on the first line.
        if (position % 2 == 1 && position != IspPacket::kPackNo) {
            text.add("__ ");
        } else {
            text.addHex2(report[position]);
            text.add(" ");
        }
        if (position % 16 == 0) text.add("\n");
    }
}

}  // namespace quorvix
