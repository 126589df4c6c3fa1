/*
 * Makes demo firmware images from a built-in catalogue and a seed, and writes them as Intel HEX
 * text. Rows holds the catalogue as a static table that is built once. FindCatalogueRow looks a
 * row up by id, and RequestFor turns a row and a seed into an ImageRequest. MakeImageData fills
 * the bytes from a splitmix64 stream and, if asked, moves a few of them so that their 16-bit sum
 * hits a target. FormatHexImage turns the bytes into records, and MakeHexImage runs these two in
 * order. Sum16 gives the same mod-65536 sum that the adjustment aims at, so callers can check a
 * result against it.
 */
#include "tools/image_maker.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quorvix::tools {

namespace {

// Data bytes per type-00 record; the last record takes the rest, e.g. 34092 bytes give 2130 full
// records and one of 12 bytes.
constexpr std::size_t kRecordBytes = 16;

// Each row made here has the extended linear address record and no final checksum; dataOf 0 means
// the row's own id, so Row(275, 8192, none, 273) takes the data of 273.
CatalogueRow Row(int id, std::size_t bytes, std::optional<std::uint32_t> start, int dataOf = 0) {
    return {id, bytes, start, true, dataOf == 0 ? id : dataOf, std::nullopt};
}

const std::vector<CatalogueRow>& Rows() {
    // An immediately invoked lambda builds the table once, on the first call (function-local
    // static, thread-safe since C++11); the spans and pointers handed out stay valid for the whole
    // run.
    static const std::vector<CatalogueRow> rows = [] {
        constexpr std::uint32_t k171 = 0x171;
        constexpr std::uint32_t kD5 = 0xD5;
        constexpr std::uint32_t k1E1 = 0x1E1;
        constexpr auto none = std::nullopt;
        std::vector<CatalogueRow> list = {
            Row(213, 28128, k171),   Row(224, 34092, k171),     Row(226, 33724, k171),
            Row(233, 41608, k171),   Row(234, 8192, none),      Row(237, 41240, k171),
            Row(242, 34864, k171),   Row(244, 34496, k171),     Row(252, 34116, k171),
            Row(254, 33724, k171),   Row(258, 49904, k171),     Row(259, 8192, none),
            Row(260, 49616, k171),   Row(261, 29956, kD5),      Row(262, 8192, none),
            Row(263, 29956, kD5),    Row(265, 8192, none),      Row(272, 8192, none),
            Row(273, 8192, none),    Row(275, 8192, none, 273), Row(277, 30380, kD5),
            Row(278, 8192, none),    Row(281, 18628, kD5),      Row(282, 18684, kD5),
            Row(287, 38151, 0x940D), Row(292, 32160, k1E1),     Row(293, 32176, k1E1),
            Row(298, 30208, k171),   Row(304, 23772, k171),     Row(305, 41160, k171),
            Row(307, 27880, kD5),    Row(308, 8192, none, 265), Row(309, 27880, kD5),
            Row(310, 8192, none),
        };
        // The two fields Row cannot set are patched here, after the list is built.
        for (CatalogueRow& row : list) {
            if (row.id == 287) row.extendedLinearAddress = false;
            // The embedded A image: the boot loader reports this sum once it is written.
            if (row.id == 305) row.finalChecksum = 0xAF25;
        }
        return list;
    }();
    return rows;
}

// splitmix64: small, fast and the same on every platform.
std::uint64_t Next(std::uint64_t& state) {
    // Each call moves the state on by a fixed step and mixes it, giving one 64-bit word, which is
    // 8 data bytes.
    std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
    return z ^ (z >> 31);
}

// Moves the sum of the bytes to target (mod 65536) by raising or lowering bytes from
// the end on; the nearest reachable total is taken so that few bytes change.
bool AdjustSum(std::vector<std::uint8_t>& data, std::uint16_t target, std::string& error) {
    std::int64_t sum = 0;
    for (std::uint8_t byte : data)
        sum += byte;
    const std::int64_t max = 255 * static_cast<std::int64_t>(data.size());
    // base is the largest total not above sum that is congruent to target mod 65536; the double
    // modulo keeps the remainder non-negative. Example: sum 1000, target 1200 gives remainder
    // 65336 and base -64336, so only base + 65536 = 1200 is in range.
    std::int64_t base = sum - ((sum - target) % 0x10000 + 0x10000) % 0x10000;
    std::optional<std::int64_t> best;
    for (std::int64_t candidate : {base, base + 0x10000}) {
        // A total outside 0..255*n can't be reached with n bytes. Example: one byte of 10 with
        // target 300 gives candidates -65236 and 300, both out of range, so the call fails.
        if (candidate < 0 || candidate > max) continue;
        if (!best || std::llabs(candidate - sum) < std::llabs(*best - sum)) best = candidate;
    }
    if (!best) {
        error = "no " + std::to_string(data.size()) + " bytes sum to that checksum";
        return false;
    }
    std::int64_t change = *best - sum;
    // Walks back from the last byte and drives each byte to 255 or 0 before moving on. Example:
    // change +200 with a last byte of 100 raises it to 255 and adds the other 45 to the byte
    // before. Because best lies in 0..max, there is always enough room to bring change to 0.
    for (auto byte = data.rbegin(); byte != data.rend() && change != 0; ++byte) {
        const std::int64_t room = change > 0 ? 255 - *byte : -static_cast<std::int64_t>(*byte);
        const std::int64_t step = change > 0 ? std::min(change, room) : std::max(change, room);
        *byte = static_cast<std::uint8_t>(*byte + step);
        change -= step;
    }
    return true;
}

// Writes one record as colon, count, big-endian address, type, data and checksum, in upper-case
// hex and ending in CR LF; callers pass at most 16 data bytes, so count fits a byte.
void AppendRecord(std::string& text, std::uint8_t type, std::uint16_t address,
                  std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto appendByte = [&text](std::uint8_t byte) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    };
    const auto count = static_cast<std::uint8_t>(data.size());
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    text += ':';
    appendByte(count);
    appendByte(static_cast<std::uint8_t>(address >> 8));
    appendByte(static_cast<std::uint8_t>(address & 0xFF));
    appendByte(type);
    for (std::uint8_t byte : data) {
        appendByte(byte);
        sum += byte;
    }
    // Two's complement of the low byte of the sum, so all the record's bytes add up to 0 mod 256;
    // for the end-of-file record the sum is 1, which gives FF. If the low byte is 0, 0x100 narrows
    // to 0.
    appendByte(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    text += "\r\n";
}

}  // namespace

std::span<const CatalogueRow> CatalogueRows() {
    return Rows();
}

// Linear search; gives the first row with that id, or nullptr.
const CatalogueRow* FindCatalogueRow(int id) {
    const auto& rows = Rows();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r.id == id; });
    return row == rows.end() ? nullptr : &*row;
}

ImageRequest RequestFor(const CatalogueRow& row, std::uint64_t seed) {
    ImageRequest request;
    request.dataBytes = row.dataBytes;
    request.startLinearAddress = row.startLinearAddress;
    request.extendedLinearAddress = row.extendedLinearAddress;
    request.finalChecksum = row.finalChecksum;
    // Each image's data follow from the seed and its id; identical images share an id.
    request.seed = seed ^ (static_cast<std::uint64_t>(row.dataOf) * 0x1000'0000'01B3);
    return request;
}

bool MakeImageData(const ImageRequest& request, std::vector<std::uint8_t>& data,
                   std::string& error) {
    // The upper bound keeps every record offset within 16 bits, since only the one type-04 record,
    // for upper address 0, is ever written.
    if (request.dataBytes == 0 || request.dataBytes > kMaxImageBytes) {
        error = "an image holds 1 to " + std::to_string(kMaxImageBytes) + " data bytes";
        return false;
    }
    data.resize(request.dataBytes);
    std::uint64_t state = request.seed;
    // Each word fills 8 bytes, lowest byte first, through shifts, so the output does not depend on
    // the host's byte order; when the length is not a multiple of 8, the last word's surplus bytes
    // are dropped.
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::uint64_t word = Next(state);
        for (std::size_t j = 0; j < 8 && i + j < data.size(); ++j) {
            data[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // If the adjustment fails, data keeps the random bytes and error holds the reason.
    return !request.finalChecksum || AdjustSum(data, *request.finalChecksum, error);
}

std::string FormatHexImage(std::span<const std::uint8_t> data, const ImageRequest& request) {
    std::string text;
    // A full record is about 45 characters; the extra 64 cover the type-04, type-05 and
    // end-of-file records.
    text.reserve(data.size() * 45 / 16 + 64);
    if (request.extendedLinearAddress) {
        // A type-04 record whose upper 16 address bits are zero, so data offsets are absolute
        // addresses.
        const std::array<std::uint8_t, 2> upper{0, 0};
        AppendRecord(text, 0x04, 0, upper);
    }
    for (std::size_t offset = 0; offset < data.size(); offset += kRecordBytes) {
        const std::size_t count = std::min(kRecordBytes, data.size() - offset);
        AppendRecord(text, 0x00, static_cast<std::uint16_t>(offset), data.subspan(offset, count));
    }
    if (request.startLinearAddress) {
        const std::uint32_t start = *request.startLinearAddress;
        // The start address is written big-endian in a type-05 record.
        const std::array<std::uint8_t, 4> bytes{
            static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
            static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
        AppendRecord(text, 0x05, 0, bytes);
    }
    // The end-of-file record always comes last.
    AppendRecord(text, 0x01, 0, {});
    return text;
}

bool MakeHexImage(const ImageRequest& request, std::string& text, std::string& error) {
    std::vector<std::uint8_t> data;
    if (!MakeImageData(request, data, error)) return false;
    text = FormatHexImage(data, request);
    return true;
}

// The sum is cut to its low 16 bits, as AdjustSum's mod-65536 target is; unsigned can't overflow
// for 65536 bytes of 255.
std::uint16_t Sum16(std::span<const std::uint8_t> data) {
    unsigned sum = 0;
    for (std::uint8_t byte : data)
        sum += byte;
    return static_cast<std::uint16_t>(sum);
}

}  // namespace quorvix::tools
