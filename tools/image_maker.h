// Demo firmware images in the shapes of the embedded catalogue, made deterministically
// from a seed: random-looking data (the real images are enciphered) in Intel HEX text
// with upper-case digits, CR LF line ends and right record checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvix::tools {

inline constexpr std::uint64_t kDefaultSeed = 0x5155'4F52'5649'5831;  // "QUORVIX1"
inline constexpr std::size_t kMaxImageBytes = 0x10000;                // what 16-bit addresses reach

// One row of the catalogue.
struct CatalogueRow {
    int id = 0;
    std::size_t dataBytes = 0;
    std::optional<std::uint32_t> startLinearAddress;
    bool extendedLinearAddress = true;
    int dataOf = 0;  // the id whose data it shares (identical images), else its own
    std::optional<std::uint16_t> finalChecksum;  // the 16-bit sum its bytes must give
};

std::span<const CatalogueRow> CatalogueRows();
const CatalogueRow* FindCatalogueRow(int id);

struct ImageRequest {
    std::size_t dataBytes = 0;
    std::optional<std::uint32_t> startLinearAddress;
    bool extendedLinearAddress = true;
    std::optional<std::uint16_t> finalChecksum;
    std::uint64_t seed = kDefaultSeed;
};

// The request that makes the catalogue's image id.
ImageRequest RequestFor(const CatalogueRow& row, std::uint64_t seed = kDefaultSeed);

// The data bytes: random from the seed, then, when a final checksum is asked for, the
// fewest bytes from the end on moved so that the 16-bit sum of all bytes gives it.
// false with the reason when no bytes of that length can give the sum (or the length
// is out of range).
bool MakeImageData(const ImageRequest& request, std::vector<std::uint8_t>& data,
                   std::string& error);

// The Intel HEX text of the data: the extended linear address record for address 0
// (unless left out), 16-byte data records from address 0, the shorter last one, the
// start linear address record when asked for, and the end-of-file record.
std::string FormatHexImage(std::span<const std::uint8_t> data, const ImageRequest& request);

// MakeImageData and FormatHexImage together.
bool MakeHexImage(const ImageRequest& request, std::string& text, std::string& error);

// The 16-bit sum of the bytes, as the boot loader reports it after writing them.
std::uint16_t Sum16(std::span<const std::uint8_t> data);

}  // namespace quorvix::tools
