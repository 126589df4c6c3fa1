// The embedded images as the build generates them (tools/embed_images.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvix {

struct EmbeddedImage {
    int id;
    const unsigned char* bytes;
    std::size_t size;
};

extern const EmbeddedImage kEmbeddedImages[];
extern const int kEmbeddedImageIdList[];
extern const std::size_t kEmbeddedImageCount;
extern const std::uint16_t kEmbeddedImageAFinalChecksumValue;

}  // namespace quorvix
