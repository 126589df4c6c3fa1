/*
 * Builds the board's 32-byte command frames in OutputReport and writes them to a HID device. The
 * selector and product-code forms pass their single byte or their string bytes as the payload.
 */
#include "board/board_command.h"

#include <algorithm>
#include <numeric>

#include "diag/diag.h"
#include "usb/stale_reports.h"

namespace quorvix {

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0});
}

std::uint32_t BuildBoardCommand(std::span<std::uint8_t, 65> report, std::uint8_t command,
                                std::span<const std::uint8_t> payload) {
    // The payload is clamped to 27 bytes, so the sum bytes at 3 + n and 4 + n end at byte 31 at
    // most. An 18-byte data line puts its sum at bytes 21 and 22.
    const std::size_t n = std::min(payload.size(), kMaxBoardPayload);
    std::fill_n(report.begin(), kBoardCommandSize, std::uint8_t{0});
    report[0] = kBoardCommandReportId;
    report[1] = command;
    report[2] = static_cast<std::uint8_t>(n);
    std::copy_n(payload.begin(), n, report.begin() + 3);
    const std::uint32_t sum = ByteSum(report.first(3 + n));
    report[3 + n] = static_cast<std::uint8_t>(sum & 0xFF);
    report[4 + n] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
    return sum;
}

bool SendBoardCommand(Context& ctx, HidDevice* device, std::uint8_t command,
                      std::span<const std::uint8_t> payload) {
    BuildBoardCommand(ctx.OutputReport, command, payload);
    // The frame is built even without a device, so OutputReport changes in either case.
    if (device == nullptr) return false;
    // Whatever answers the command (a status, an echo) must be read after it.
    DropStaleReports(*device);
    if (device->write(std::span(ctx.OutputReport).first(kBoardCommandSize))) return true;
    LogF(ctx, " Board command %02x: write failed (Err:0x%x)\n", command, device->lastError());
    return false;
}

bool SendBoardCommand(Context& ctx, HidDevice* device, SelectorCommand command) {
    const std::uint8_t selector[] = {command.selector};
    return SendBoardCommand(ctx, device, command.command, selector);
}

bool SendProductCode(Context& ctx, HidDevice* device) {
    // Sends only the view's bytes, with no terminator.
    const auto* code = reinterpret_cast<const std::uint8_t*>(kProductCode.data());
    return SendBoardCommand(ctx, device, kCmdProductCode, std::span(code, kProductCode.size()));
}

}  // namespace quorvix
