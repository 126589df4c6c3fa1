// The update index: a text of lines, one of which names this product's latest image,
// its version and the final checksum that the boot loader must report for it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace quorvix {

// A line belongs to this product when it holds the key anywhere.
inline constexpr std::string_view kProductKey = "QuorvixPad,";
// Lines are read into a buffer of 512 bytes, so a longer line arrives in pieces of this
// many characters, each handled as a line of its own.
inline constexpr std::size_t kIndexPieceChars = 511;

// Reads the next piece of the index: up to the newline (kept) or kIndexPieceChars
// characters, whichever comes first. A carriage return before a newline is dropped.
// False at the end of the text.
bool ReadIndexPiece(std::istream& in, std::string& piece);

// The first piece that holds kProductKey; nothing after it is read.
std::optional<std::string> FindProductLine(std::istream& in);

// What a product line says. Fields are split at runs of commas and keep everything else,
// the newline of a last field included.
struct IndexEntry {
    std::optional<std::string> version;     // the last field starting with 'v' or 'V'
    std::optional<std::uint16_t> checkSum;  // the last field holding "0x" or "0X"
    std::optional<std::string> imagePath;   // the first field naming a ".hex" file
};
IndexEntry ParseProductLine(std::string_view line);

// The server path of an image field: the field without the line end it may carry.
// Nothing when what is left holds a control character, which must never reach the server.
std::optional<std::string> ImageServerPath(std::string_view imageField);

}  // namespace quorvix
