// Small HEX texts for the tests, built record by record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorvix::testing {

// One record with a right checksum and a CR LF line end; data as hexadecimal digits.
inline std::string Rec(std::uint16_t address, std::uint8_t type, std::string_view dataHex) {
    const auto count = static_cast<unsigned>(dataHex.size() / 2);
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    for (std::size_t i = 0; i + 1 < dataHex.size(); i += 2) {
        sum += std::stoul(std::string(dataHex.substr(i, 2)), nullptr, 16);
    }
    char head[16];
    char tail[8];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", count, address, type);
    std::snprintf(tail, sizeof tail, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return head + std::string(dataHex) + tail;
}

// n bytes counting up from first, as hexadecimal digits.
inline std::string Bytes(unsigned first, unsigned n) {
    std::string hex;
    char digits[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", (first + i) & 0xFF);
        hex += digits;
    }
    return hex;
}

inline const std::string kExtendedAddress = ":020000040000FA\r\n";
inline const std::string kStart171 = ":040000050000017185\r\n";
inline const std::string kEndOfFile = ":00000001FF\r\n";

}  // namespace quorvix::testing
