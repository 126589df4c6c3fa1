// Decoding of an A image: the Intel HEX text becomes one contiguous byte image for the
// boot loader's transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"

namespace quorvix {

// Why a decoding or a check stopped short.
struct HexProblem {
    std::size_t line = 0;  // 1-based; 0 = the whole text
    std::string reason;
};

// The longest image text taken, so that the image buffer (half the text) stays bounded
// and dataTotalLen can't overflow.
inline constexpr std::size_t kMaxHexTextBytes = std::size_t{256} << 20;

// The longest line read from a file, its line end included.
inline constexpr std::size_t kMaxHexFileLineChars = 1023;

// Decodes an A image from an embedded image's text. The first line is skipped; the data
// of the following records go into the image in line order until a record that is not a
// 16-byte record and not a data record, or after the first data record shorter than
// 16 bytes, or at the end of the text. Drains the message queue before every line.
// false (with problem set) on a line that can't be read safely; the bytes decoded before
// it stay in the image. image.size() == ctx.dataTotalLen afterwards.
bool LoadHexImage(Context& ctx, std::string_view text, std::vector<std::uint8_t>& image,
                  HexProblem& problem);

// The same from a text file opened for reading, read line by line.
bool LoadHexImage(Context& ctx, std::FILE* file, std::vector<std::uint8_t>& image,
                  HexProblem& problem);

}  // namespace quorvix
