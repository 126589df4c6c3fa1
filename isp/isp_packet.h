// The boot loader's ISP packets and replies: one 65-byte HID report each, report id 0 in
// byte 0 and the 64-byte packet after it. Every offset of both directions lives here, so
// that the host's commands and the simulated boot loader read one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvix {

enum class IspCommand : std::uint8_t {
    CMD_CONTINUATION = 0x00,  // the packets after CMD_UPDATE_APROM carry no code
    CMD_UPDATE_APROM = 0xA0,
    CMD_SYNC_PACKNO = 0xA4,
    CMD_GET_VERSION = 0xA6,
    CMD_RUN_APROM = 0xAB,
};

// A command packet in OutputReport. Multi-byte fields are little-endian.
struct IspPacket {
    static constexpr std::size_t kReportBytes = 65;
    static constexpr std::uint8_t kReportId = 0;
    static constexpr std::size_t kCommand = 1;       // 4 bytes
    static constexpr std::size_t kPackNo = 5;        // 4 bytes
    static constexpr std::size_t kData = 9;          // 56 bytes
    static constexpr std::size_t kSyncPackNo = 9;    // CMD_SYNC_PACKNO: the number again
    static constexpr std::size_t kStartAddress = 9;  // CMD_UPDATE_APROM: 4 bytes, 0
    static constexpr std::size_t kTotalLength = 13;  // CMD_UPDATE_APROM: 4 bytes
    static constexpr std::size_t kFirstImage = 17;   // CMD_UPDATE_APROM: the first image bytes
    static constexpr std::size_t kFirstImageBytes = 48;
    static constexpr std::size_t kContinuationBytes = 56;  // from kData
};

// A reply in InputReport.
struct IspReply {
    static constexpr std::size_t kReportBytes = 65;
    static constexpr std::size_t kChecksum = 1;       // 2 bytes: sum of the packet answered
    static constexpr std::size_t kPackNo = 5;         // 4 bytes: the packet's number plus one
    static constexpr std::size_t kVersion = 9;        // 1 byte, to CMD_GET_VERSION
    static constexpr std::size_t kFinalChecksum = 9;  // 2 bytes, after an image's last packet
};

using IspReport = std::span<std::uint8_t, IspPacket::kReportBytes>;
using ConstIspReport = std::span<const std::uint8_t, IspPacket::kReportBytes>;

inline void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void PutLe32(std::uint8_t* at, std::uint32_t value) {
    PutLe16(at, static_cast<std::uint16_t>(value));
    PutLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
}
inline std::uint16_t Le16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* at) {
    return Le16(at) | (std::uint32_t{Le16(at + 2)} << 16);
}

// The checksum that the boot loader replies for a packet: the sum of its 64 bytes after
// the report id (at most 64 * 255, so it fits in 16 bits).
inline std::uint16_t PacketChecksum(ConstIspReport report) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < report.size(); ++i)
        sum += report[i];
    return static_cast<std::uint16_t>(sum);
}

}  // namespace quorvix
