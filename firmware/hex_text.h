// Reading of Intel HEX text by fixed character offsets, shared by the decoders and the
// image check. Nothing here reads outside the line it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/printf_format.h"

namespace quorvix::hex {

inline constexpr std::uint8_t kNotADigit = 0xFF;

inline constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(kNotADigit);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<std::uint8_t>(10 + i);
        values['a' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return values;
}();

// The byte whose two digits stand at offset and offset + 1; the caller has made sure
// that the line reaches that far. false when either character is not a digit.
inline bool ReadByte(std::string_view line, std::size_t offset, std::uint8_t& value) {
    const std::uint8_t high = kDigitValues[static_cast<unsigned char>(line[offset])];
    const std::uint8_t low = kDigitValues[static_cast<unsigned char>(line[offset + 1])];
    value = static_cast<std::uint8_t>(high << 4 | low);
    return ((high | low) & 0x80) == 0;
}

// Decodes count bytes from offset on into out; the line must hold them. On a bad
// character gives false with badOffset at the first character that is not a digit.
bool ReadBytes(std::string_view line, std::size_t offset, std::size_t count, std::uint8_t* out,
               std::size_t& badOffset);

// The offset of the first character of the two at offset that is not a digit.
std::size_t FirstNonDigit(std::string_view line, std::size_t offset);

// "'G' at column 12 is not a hexadecimal digit", with control characters shown as
// \xNN. Columns count from 1.
std::string NotADigitReason(std::string_view line, std::size_t offset);

// printf-style formatting into a std::string, for the reasons given on a problem.
std::string Printf(const char* format, ...) QUORVIX_PRINTF(1, 2);

// Why a text longer than kMaxHexTextBytes is refused.
std::string TooLargeReason(std::size_t size);

// The line without the CR characters that end it.
inline std::string_view WithoutCarriageReturns(std::string_view line) {
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The line that begins at position, split at the next '\n' (which the line doesn't
// hold); moves position past it and counts it. false at the end of the text.
inline bool NextLine(std::string_view text, std::size_t& position, std::size_t& number,
                     std::string_view& line) {
    if (position >= text.size()) return false;
    const std::size_t end = text.find('\n', position);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    line = text.substr(position, stop - position);
    position = stop + 1;
    ++number;
    return true;
}

// Walks a text line by line, counting the lines from 1, empty ones included.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) { return NextLine(text_, position_, number_, line); }
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t number_ = 0;
};

}  // namespace quorvix::hex
