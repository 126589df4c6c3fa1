/*
 * Reads an image index and picks out this product's line: the stream is read in pieces of bounded
 * length, the first piece holding kProductKey is taken, and its comma-separated fields give the
 * version, a 16-bit checksum and the image path, which ImageServerPath frees of its line end and
 * of control characters.
 */
#include "firmware/index_line.h"

#include <algorithm>
#include <array>

namespace quorvix {

namespace {

constexpr std::array<std::string_view, 3> kImageSuffixes = {".hex", ".HEX", ".Hex"};
// The checksum's digits stand at the field's third to sixth characters.
constexpr std::size_t kCheckSumFirst = 2;
constexpr std::size_t kCheckSumDigits = 4;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsVersionField(std::string_view field) {
    return field[0] == 'v' || field[0] == 'V';
}

bool IsCheckSumField(std::string_view field) {
    return Contains(field, "0x") || Contains(field, "0X");
}

bool IsImageField(std::string_view field) {
    return std::any_of(kImageSuffixes.begin(), kImageSuffixes.end(),
                       [&](std::string_view suffix) { return Contains(field, suffix); });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Example: field 0x1A2B gives 0x1A2B; at most four digits are read and reading stops at the first
// non-digit, so 0x1G gives 0x1.
std::uint16_t CheckSumOf(std::string_view field) {
    std::uint16_t value = 0;
    for (std::size_t i = kCheckSumFirst; i < field.size() && i < kCheckSumFirst + kCheckSumDigits;
         ++i) {
        const int digit = HexDigit(field[i]);
        if (digit < 0) break;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

}  // namespace

bool ReadIndexPiece(std::istream& in, std::string& piece) {
    piece.clear();
    // A piece ends after a '\n' or at kIndexPieceChars characters, so a longer line arrives in
    // several pieces; a CR right before LF is dropped.
    while (piece.size() < kIndexPieceChars) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        if (c == '\r' && in.peek() == '\n') continue;
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

std::optional<std::string> FindProductLine(std::istream& in) {
    std::string piece;
    while (ReadIndexPiece(in, piece)) {
        if (Contains(piece, kProductKey)) return piece;
    }
    return std::nullopt;
}

IndexEntry ParseProductLine(std::string_view line) {
    IndexEntry entry;
    std::size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(',', pos);
        if (pos == std::string_view::npos) break;
        // Runs of commas are skipped, so empty fields give nothing. A field may set several
        // members, and the first image field ends the scan.
        const std::size_t end = std::min(line.find(',', pos), line.size());
        const std::string_view field = line.substr(pos, end - pos);
        pos = end;
        if (IsVersionField(field)) entry.version = std::string(field);
        if (IsCheckSumField(field)) entry.checkSum = CheckSumOf(field);
        if (IsImageField(field)) {
            // A last field keeps the piece's '\n': v1,0x00FF,fw.hex followed by LF gives a path
            // ending in that LF, which ImageServerPath removes.
            entry.imagePath = std::string(field);
            break;
        }
    }
    return entry;
}

std::optional<std::string> ImageServerPath(std::string_view imageField) {
    // One LF and then one CR are removed, so fw.hex followed by CR LF gives fw.hex; any control
    // character still left refuses the path.
    if (imageField.ends_with('\n')) imageField.remove_suffix(1);
    if (imageField.ends_with('\r')) imageField.remove_suffix(1);
    const bool control = std::any_of(imageField.begin(), imageField.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
    if (control) return std::nullopt;
    return std::string(imageField);
}

}  // namespace quorvix
