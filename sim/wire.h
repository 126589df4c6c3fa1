// Byte order and sums as the board's firmware reads and writes its reports. Written for
// the device's side on its own: the host's code is what the simulated board checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvix::sim {

using Report = std::vector<std::uint8_t>;

inline std::uint32_t ReadLe(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

inline void WriteLe(std::span<std::uint8_t> bytes, std::size_t at, std::size_t width,
                    std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        bytes[at + i] = static_cast<std::uint8_t>(value & 0xFF);
}

inline std::uint32_t SumOf(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return sum;
}

// The first byte at or after `from` that is not zero, or the size when all are.
inline std::size_t FirstNonZero(std::span<const std::uint8_t> bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != 0) return i;
    }
    return bytes.size();
}

// "05 02 12 ..." for a violation's line.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace quorvix::sim
