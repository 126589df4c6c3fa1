// The B-code transfer's steps: one data line and its echo, and the end (the wait for
// 0xC4, burn B, the wait for 0xD0).
#pragma once

#include <cstdint>
#include <span>

#include "core/context.h"

namespace quorvix {

// Reports that are not the echo, tolerated after one write of a data line.
inline constexpr int kLostStatusLimit = 100;
// Rewrites of one record after kLostStatusLimit was passed.
inline constexpr int kLostOverflowLimit = 10;
// Rewrites of one record after a wrong echo.
inline constexpr int kEchoMismatchLimit = 10;
// Status reports read while waiting for 0xC4, with the pause after each.
inline constexpr int kC4ReportLimit = 1000;
inline constexpr std::uint32_t kC4PauseMs = 10;
// Status reports read while waiting for 0xD0 after burn B, with the pause after each.
inline constexpr int kD0ReportLimit = 301;
inline constexpr std::uint32_t kD0PauseMs = 500;
// The wait for 0xD0 in all: the reports above at their pace, and one read's time-out.
inline constexpr std::uint64_t kD0WaitMs =
    std::uint64_t{kD0ReportLimit} * kD0PauseMs + kReportReadTimeoutMs;

inline constexpr std::uint8_t kStatusImageTaken = 0xC4;
inline constexpr std::uint8_t kStatusBurnt = 0xD0;

// The counters that outlive one record.
struct BTransfer {
    std::uint64_t totalRecords = 0;  // for the progress events only
    int written = 1;                 // raised by the first write of each record
};

// Writes the record's data line to boardDevice until its echo comes back right. 1 when
// it did; 0 after the alert of the failure.
int SendBRecord(Context& ctx, BTransfer& transfer, std::uint16_t address,
                std::span<const std::uint8_t, 16> data);

// After the last record: waits for 0xC4, sends burn B and waits for 0xD0 (CheckStatus).
// 1 only when the board reported 0xD0; 0 after an alert, with the failed screen when the
// burn went unconfirmed.
int FinishBTransfer(Context& ctx);

}  // namespace quorvix
