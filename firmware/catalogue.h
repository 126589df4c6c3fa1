// The firmware images carried inside the program, of type "HEX", fetched by id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvix {

inline constexpr int kEmbeddedImageA = 305;  // the A image that UpdateA takes from "rc"
inline constexpr int kEmbeddedImageB = 234;  // the B image that UpdateB takes

// The image's text, exactly its size and read-only for the life of the program; it is
// not followed by a terminator. nullopt for id 0 and for ids that no image has.
std::optional<std::string_view> FindEmbeddedImage(int id);

// The ids of the images carried, ascending.
std::span<const int> EmbeddedImageIds();

// The final checksum that the boot loader reports once the embedded A image is written.
std::uint16_t EmbeddedImageAFinalChecksum();

}  // namespace quorvix
