/*
 * Reads whole 64-byte reports from the board with one time-out per call, and after opening the
 * board waits for its ready status. Each failure on the way is logged and alerted under a title
 * built from the caller's code.
 */
#include "board/board_reports.h"

#include <string>

#include "diag/diag.h"
#include "usb/open_device.h"
#include "usb/stale_reports.h"

namespace quorvix {

namespace {

bool NotReady(Context& ctx, std::string_view code, const std::string& reason) {
    LogF(ctx, " Wait for ready status: %s\n", reason.c_str());
    ShowAlert(ctx, "ERROR (" + std::string(code) + ")", reason);
    return false;
}

std::string Reason(const char* format, unsigned value) {
    LogBuffer text{};
    FormatLog(text, format, value);
    return text.data();
}

}  // namespace

HidReadResult ReadBoardReport(Clock& clock, HidDevice* device, std::span<std::uint8_t> buffer) {
    if (device == nullptr) return {HidStatus::failed, 0};
    // The deadline is fixed once, so short reads use up the same time instead of each getting a
    // fresh time-out. Each read waits only for the time that remains.
    const std::uint64_t deadline = clock.nowMs() + kReportReadTimeoutMs;
    // After kStaleReportLimit short reads, or once the deadline has passed, the result is a
    // time-out.
    for (std::size_t shortReads = 0; shortReads < kStaleReportLimit; ++shortReads) {
        const std::uint64_t now = clock.nowMs();
        const auto waitMs = static_cast<std::uint32_t>(now < deadline ? deadline - now : 0);
        const HidReadResult got = device->read(buffer.first(kBoardReportSize), waitMs);
        // A shorter read leaves bytes of an earlier report in the buffer: it is no report.
        if (got.status != HidStatus::ok || got.bytes >= kBoardReportSize) return got;
        if (now >= deadline) break;
    }
    return {HidStatus::timeout, 0};
}

bool OpenBoardAndAwaitReady(Context& ctx, std::string_view code) {
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    if (!ctx.boardDevice) {
        // QuitB and QuitA name the absent board as they do after their own search.
        const bool quit = code == "qb" || code == "qa";
        return NotReady(ctx, code,
                        quit ? "VIDPID (0c12,1cf?) NOT FOUND" : "VIDPID_P3P4 not found, no status");
    }
    // Reports outside the status class are skipped. Each read is its own call with its own
    // time-out, up to kStatusClassReportLimit reports.
    for (int examined = 0; examined < kStatusClassReportLimit; ++examined) {
        const HidReadResult got =
            ReadBoardReport(ctx.clock, ctx.boardDevice.get(), ctx.StatusReport);
        if (got.status == HidStatus::failed) {
            return NotReady(
                ctx, code,
                Reason("status read failed (Err:0x%x)", ctx.boardDevice.get()->lastError()));
        }
        if (got.status == HidStatus::timeout) {
            return NotReady(ctx, code,
                            Reason("no status report within %u ms", kReportReadTimeoutMs));
        }
        // 0xC4 and 0xD0 pass, since (s & 0xE0) == 0xC0, while 0xE0 does not.
        if (InStatusClass(ctx.StatusReport[kStatusByte])) return true;
    }
    return NotReady(ctx, code,
                    Reason("no ready status (0xc0-0xdf) in %u reports",
                           static_cast<unsigned>(kStatusClassReportLimit)));
}

}  // namespace quorvix
