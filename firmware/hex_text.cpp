/*
 * Out-of-line helpers for reading HEX text at fixed offsets: decoding several bytes while
 * reporting the column of the first bad character, and formatting the reasons a problem carries.
 */
#include "firmware/hex_text.h"

#include <cstdarg>
#include <cstdio>

#include "firmware/hex_image.h"

namespace quorvix::hex {

bool ReadBytes(std::string_view line, std::size_t offset, std::size_t count, std::uint8_t* out,
               std::size_t& badOffset) {
    for (std::size_t j = 0; j < count; ++j) {
        // Each byte takes two characters, so byte j starts at offset + 2j; the first failure stops
        // the loop with out[0..j) already decoded.
        if (!ReadByte(line, offset + 2 * j, out[j])) {
            badOffset = FirstNonDigit(line, offset + 2 * j);
            return false;
        }
    }
    return true;
}

std::size_t FirstNonDigit(std::string_view line, std::size_t offset) {
    // Called only after ReadByte failed on these two characters, so when the first is a digit the
    // second must be the bad one.
    const bool firstIsDigit = kDigitValues[static_cast<unsigned char>(line[offset])] != kNotADigit;
    return firstIsDigit ? offset + 1 : offset;
}

std::string Printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string TooLargeReason(std::size_t size) {
    return Printf("the text of %zu bytes is larger than the %zu bytes an image text may have", size,
                  kMaxHexTextBytes);
}

std::string NotADigitReason(std::string_view line, std::size_t offset) {
    const auto c = static_cast<unsigned char>(line[offset]);
    char shown[8];
    if (c >= 0x20 && c < 0x7F) {
        std::snprintf(shown, sizeof shown, "'%c'", c);
    } else {
        std::snprintf(shown, sizeof shown, "\\x%02X", c);
    }
    return std::string(shown) + " at column " + std::to_string(offset + 1) +
           " is not a hexadecimal digit";
}

}  // namespace quorvix::hex
