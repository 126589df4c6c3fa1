// Reading the board's 64-byte input reports, and the wait for a ready status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/context.h"

namespace quorvix {

inline constexpr std::size_t kBoardReportSize = 64;
inline constexpr std::size_t kStatusByte = 4;

// Reports examined while waiting for the status class before the board counts as not ready.
inline constexpr int kStatusClassReportLimit = 2000;

// Status values 0xC0 to 0xDF: the board is ready for a command.
constexpr bool InStatusClass(std::uint8_t status) {
    return (status & 0xE0) == 0xC0;
}

// One whole report of 64 bytes into buffer, waiting at most kReportReadTimeoutMs; shorter
// reads are passed over. Without a device it fails at once.
HidReadResult ReadBoardReport(Clock& clock, HidDevice* device, std::span<std::uint8_t> buffer);

// Opens VIDPID_P3P4 into boardDevice and reads its reports into StatusReport until the
// status byte is in the status class. When the board is absent, a read fails or times
// out, or kStatusClassReportLimit reports pass, it logs and alerts why, under the title
// "ERROR (code)", and gives false.
bool OpenBoardAndAwaitReady(Context& ctx, std::string_view code);

}  // namespace quorvix
