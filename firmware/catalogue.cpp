/*
 * Looks images up by id with a linear scan of the generated table, and hands out the table's id
 * list and the A image's checksum unchanged.
 */
#include "firmware/catalogue.h"

#include "firmware/catalogue_data.h"

namespace quorvix {

std::optional<std::string_view> FindEmbeddedImage(int id) {
    for (std::size_t i = 0; i < kEmbeddedImageCount; ++i) {
        const EmbeddedImage& image = kEmbeddedImages[i];
        // Id 0 never matches, even if a table entry carries it.
        if (image.id == id && id != 0) {
            return std::string_view(reinterpret_cast<const char*>(image.bytes), image.size);
        }
    }
    return std::nullopt;
}

std::span<const int> EmbeddedImageIds() {
    return {kEmbeddedImageIdList, kEmbeddedImageCount};
}

std::uint16_t EmbeddedImageAFinalChecksum() {
    return kEmbeddedImageAFinalChecksumValue;
}

}  // namespace quorvix
