/*
 * Switches the board between its application interface, its LDROM boot loader and the X1
 * interface. Each step opens the device, sends one or two selector commands and, where the board
 * restarts, polls until the expected device appears. boardDevice and aCodeDevice are mostly
 * reopened at each step rather than reused from earlier calls. startA, QuitA and DeviceInfo run
 * startB first, so the product code opens the conversation. Results are 1 or 0, with alerts and
 * log lines telling why.
 */
#include "board/mode_commands.h"

#include <string>

#include "board/board_command.h"
#include "board/board_reports.h"
#include "diag/diag.h"
#include "isp/isp_commands.h"
#include "usb/identify.h"
#include "usb/open_device.h"

namespace quorvix {

namespace {

constexpr const char* kP3P4NotFound = "VIDPID (0c12,1cf?) NOT FOUND";
constexpr const char* kX1NotFound = "X1_UPGB_VIDPID not found";

// Two quit commands to boardDevice with a pause between them.
bool SendQuitPair(Context& ctx, SelectorCommand first, std::uint32_t pauseMs,
                  SelectorCommand second) {
    // The second command goes out even when the first failed; the pair counts only when both
    // writes succeeded.
    const bool firstSent = SendBoardCommand(ctx, ctx.boardDevice.get(), first);
    ctx.clock.sleepMs(pauseMs);
    return SendBoardCommand(ctx, ctx.boardDevice.get(), second) && firstSent;
}

int FoundLdromBefore(Context& ctx) {
    WriteLog(ctx, "<h1>FOUND LDROM, Skip Sending startA</h1>\n");
    WriteLog(ctx, " Success startA (found LDROM)\n");
    return 1;
}

bool AwaitLdrom(Context& ctx) {
    // The old handle is closed before polling. Each pass sleeps kLdromPollMs, then tries to open
    // the boot loader.
    ctx.aCodeDevice.close();
    const std::uint64_t start = ctx.clock.nowMs();
    for (;;) {
        ctx.clock.sleepMs(kLdromPollMs);
        ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
        // Time is checked after the open, so a device found after more than 30 s still counts as a
        // failure. At a 1 s pause that allows about 30 tries.
        if (ctx.clock.nowMs() - start > kLdromWaitMs) return false;
        if (ctx.aCodeDevice) return true;
    }
}

bool AwaitApplication(Context& ctx) {
    const std::uint64_t start = ctx.clock.nowMs();
    for (;;) {
        ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
        // The pause follows every open, found or not. Once the interface is found its handle is
        // closed, since only its return matters here.
        ctx.clock.sleepMs(kAppReturnPollMs);
        if (ctx.boardDevice) break;
        if (ctx.clock.nowMs() - start >= kAppReturnWaitMs) {
            LogF(ctx, " X1Cmd30: VIDPID_P3P4 not back after %llu ms\n",
                 static_cast<unsigned long long>(kAppReturnWaitMs));
            ShowAlert(ctx, "ERROR (cmd30)", "VIDPID_P3P4 did not come back after quit 0x30");
            return false;
        }
    }
    ctx.boardDevice.close();
    return true;
}

}  // namespace

int startB(Context& ctx) {
    bool found = false;
    // Up to 21 opens a second apart. The loop stops at the first success, with no pause after it.
    for (int attempt = 0; attempt < kStartBAttempts && !found; ++attempt) {
        ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
        found = static_cast<bool>(ctx.boardDevice);
        if (!found) ctx.clock.sleepMs(kStartBRetryMs);
    }
    const bool sent = found && SendProductCode(ctx, ctx.boardDevice.get());
    if (!found) ShowAlert(ctx, "NOTICE (sb)", "VIDPID (0c12,1cf?) Not Found.");
    // Shown whether or not the device was found and the write succeeded; the return value tells
    // which.
    ShowAlert(ctx, "startB (no confirm)",
              "Already Sended \"21 09 70 01 ... KRTXXXX\" to VIDPID_P3P4");
    return sent ? 1 : 0;
}

int startA(Context& ctx) {
    startB(ctx);
    // When an earlier identification already found the boot loader, start A is skipped.
    if (ctx.ldromFound != 0) return FoundLdromBefore(ctx);
    if (!OpenBoardAndAwaitReady(ctx, "sa")) return 0;
    // Reopened after the ready wait and closed after the command, since the board then restarts
    // into its boot loader.
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    SendBoardCommand(ctx, ctx.boardDevice.get(), kStartA);
    ctx.boardDevice.close();
    // An identification run by an event handled during the searches may have found it.
    if (ctx.ldromFound != 0) return FoundLdromBefore(ctx);
    WriteLog(ctx, " Sended StartA, wait VIDPID_LDROM\n");
    if (AwaitLdrom(ctx)) {
        WriteLog(ctx, " Success startA (found LDROM)\n");
        return 1;
    }
    ShowAlert(ctx, "ERROR (sa/LDROM not found)", "Program will restart since timeout.");
    // The failed screen, the same value a failed B transfer sets.
    ctx.STATUS_OF_PNG = -1;
    return 0;
}

int QuitB(Context& ctx) {
    if (!OpenBoardAndAwaitReady(ctx, "qb")) {
        // The log keeps its line in every case; the alert before it told the failure.
        WriteLog(ctx, " Sended (Quit42) (Quit20)\n");
        return 0;
    }
    // Reopened after the ready check. A device that has vanished gets its own alert, and no quit
    // commands are sent.
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    bool sent = false;
    if (ctx.boardDevice)
        sent = SendQuitPair(ctx, kQuit42, kQuitPauseMs, kQuit20);
    else
        ShowAlert(ctx, "ERROR (qb)", kP3P4NotFound);
    WriteLog(ctx, " Sended (Quit42) (Quit20)\n");
    ShowAlert(ctx, "sended (no confirm)", "sended (Quit42) (Quit20)");
    return sent ? 1 : 0;
}

int QuitA(Context& ctx) {
    DrainMessageQueue(ctx);
    DrainMessageQueue(ctx);
    ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
    const bool ldrom = static_cast<bool>(ctx.aCodeDevice);
    // True only when the boot loader was found and RunApRom gave 1.
    const bool left = ldrom && RunApRom(ctx) == 1;
    if (!ldrom) ShowAlert(ctx, "ERROR (qa)", "LDROM NOT FOUND");
    // A boot loader that stayed has shown its alert: the board is not back in its
    // application, so there is nothing to quit there.
    if (ldrom && !left) return 0;
    // The wizard's own call, after its first whole update, ends here.
    if (ctx.quitAFollowUp == 0 && ctx.quietAlerts != 0) return left ? 1 : 0;

    startB(ctx);
    // The board side needs startB and a ready status before quit 41 and quit 20. The result needs
    // the boot loader to have left and both quits to have been written.
    if (!OpenBoardAndAwaitReady(ctx, "qa")) return 0;
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    bool sent = false;
    if (ctx.boardDevice)
        sent = SendQuitPair(ctx, kQuit41, kQuitPauseMs, kQuit20);
    else
        ShowAlert(ctx, "ERROR (qa)", kP3P4NotFound);
    ShowAlert(ctx, "Sended (no confirm)", "Sended (Quit41) (Quit20)");
    return left && sent ? 1 : 0;
}

int X1Cmd30(Context& ctx) {
    if (!OpenBoardAndAwaitReady(ctx, "cmd30")) return 0;
    // The ready wait was on the application interface, but quit 0x30 goes to the X1 interface.
    ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
    bool sent = false;
    if (ctx.boardDevice) {
        sent = SendBoardCommand(ctx, ctx.boardDevice.get(), kQuit30);
        ctx.boardDevice.close();
        if (sent) ctx.cmd30Sent = 1;
    } else {
        ShowAlert(ctx, "ERROR (cmd30)", "X1_UPGB_VIDPID (0c12,1cf?) NOT FOUND");
    }
    // The wait for the application runs even when the quit was not sent, and both must succeed for
    // 1.
    return AwaitApplication(ctx) && sent ? 1 : 0;
}

int X1Quit4220(Context& ctx) {
    ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
    if (!ctx.boardDevice) {
        if (ctx.quietAlerts == 0) ShowAlert(ctx, "ERROR (x1q4220)", kX1NotFound);
        return 0;
    }
    const bool sent = SendQuitPair(ctx, kQuit42, kX1QuitPauseMs, kQuit20);
    ctx.boardDevice.close();
    return sent ? 1 : 0;
}

int X1Quit41(Context& ctx) {
    ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
    if (!ctx.boardDevice) {
        if (ctx.quietAlerts == 0) ShowAlert(ctx, "ERROR (x1 q41)", kX1NotFound);
        return 0;
    }
    const bool sent = SendBoardCommand(ctx, ctx.boardDevice.get(), kQuit41);
    ctx.boardDevice.close();
    // The pause comes after the handle is closed, before the caller goes on.
    ctx.clock.sleepMs(kQuitPauseMs);
    return sent ? 1 : 0;
}

int DeviceInfo(Context& ctx) {
    // Set only while startB and the single read run.
    ctx.quietAlerts = 1;
    startB(ctx);
    const HidReadResult got = ReadBoardReport(ctx.clock, ctx.boardDevice.get(), ctx.StatusReport);
    // The engineering mode starts here for good, whatever the read gave.
    ctx.quietAlerts = 0;
    if (got.status != HidStatus::ok) {
        // Showing what the buffer held before would pass an old report off as the board's.
        const bool timedOut = got.status == HidStatus::timeout;
        LogF(ctx, " DeviceInfo: no report (%s)\n", timedOut ? "time-out" : "read failed");
        ShowAlert(ctx, "ERROR (Device Info)",
                  timedOut ? "No report from the board" : "Reading the board's report failed");
        return 0;
    }
    for (auto& byte : ctx.StatusReport) {
        // Zero bytes become spaces so the text is not cut at the first zero. The last byte is then
        // left out of the text.
        if (byte == 0) byte = ' ';
    }
    ctx.StatusReport[kBoardReportSize - 1] = 0;
    const std::string text(ctx.StatusReport.begin(), ctx.StatusReport.end() - 1);
    ShowAlert(ctx, "Device Info (no EP0)", text);
    return 1;
}

int AskMode(Context& ctx) {
    return findUsbProduct(ctx);
}

void InstallDriverNotice(Context& ctx) {
    ShowAlert(ctx, "NOTICE", "Driver is unnecessary");
}

void UninstallDriverNotice(Context& ctx) {
    ShowAlert(ctx, "NOTICE", "NO driver is needed of this version.");
}

}  // namespace quorvix
