// The board's 32-byte command frame, and the commands it carries, kept in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/context.h"

namespace quorvix {

inline constexpr std::size_t kBoardCommandSize = 32;
inline constexpr std::uint8_t kBoardCommandReportId = 0x05;

// Command codes (byte 1).
inline constexpr std::uint8_t kCmdProductCode = 0x01;
inline constexpr std::uint8_t kCmdBDataLine = 0x02;
inline constexpr std::uint8_t kCmdStart = 0x03;
inline constexpr std::uint8_t kCmdQuit = 0x04;

inline constexpr std::string_view kProductCode = "KRT117J";

// A command with a one-byte selector.
struct SelectorCommand {
    std::uint8_t command;
    std::uint8_t selector;
};

inline constexpr SelectorCommand kStartA{kCmdStart, 0x41};  // restart into the LDROM
inline constexpr SelectorCommand kBurnB{kCmdStart, 0x42};   // burn the B code received
inline constexpr SelectorCommand kQuit41{kCmdQuit, 0x41};   // the A side
inline constexpr SelectorCommand kQuit42{kCmdQuit, 0x42};   // the B side
inline constexpr SelectorCommand kQuit20{kCmdQuit, 0x20};
inline constexpr SelectorCommand kQuit30{kCmdQuit, 0x30};  // X1: leave the command interface

// The largest payload that leaves room for the sum in the 32 bytes.
inline constexpr std::size_t kMaxBoardPayload = kBoardCommandSize - 5;

// Sum of the bytes, as the frame and the echo check count it.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);

// Clears the frame's 32 bytes, then fills in id, command, length, payload and, after the
// payload, the 16-bit sum of everything before it (low byte first). Gives that sum.
// The payload must not exceed kMaxBoardPayload.
std::uint32_t BuildBoardCommand(std::span<std::uint8_t, 65> report, std::uint8_t command,
                                std::span<const std::uint8_t> payload);

// Builds the command in OutputReport, drops the reports the device had queued before it
// and writes its 32 bytes to the device, if there is one. False when there is none or the
// write failed.
bool SendBoardCommand(Context& ctx, HidDevice* device, std::uint8_t command,
                      std::span<const std::uint8_t> payload);
bool SendBoardCommand(Context& ctx, HidDevice* device, SelectorCommand command);

// The product-code command that opens the board's command conversation.
bool SendProductCode(Context& ctx, HidDevice* device);

}  // namespace quorvix
