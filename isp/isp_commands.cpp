/*
 * Carries out the boot loader's command exchange through the context's OutputReport, InputReport
 * and aCodeDevice. StartIspPacket builds a packet, WriteIspPacket drops stale reports and sends
 * it, and ReadReply fills InputReport, which WaitForPackNo reads until the expected packet number
 * comes or kReplyWaitMs passes. ctx.packNo is the shared counter: NextPackNo hands out its value
 * and advances it, and TakeReplyPackNo resets it from a reply. RunApRom and RunApRomCommand poll
 * the clock until the boot loader leaves the bus and the application's interface appears. Failures
 * are logged and shown as alerts, and the int results are 1 or 0.
 */
#include "isp/isp_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "diag/diag.h"
#include "isp/isp_packet.h"
#include "isp/transfer_log.h"
#include "usb/board_choice.h"
#include "usb/open_device.h"
#include "usb/product_table.h"
#include "usb/stale_reports.h"

namespace quorvix {

namespace {

// The reply's bytes that the final-checksum check writes to the log.
constexpr std::size_t kFinalReplyLoggedBytes = 21;

IspReport Reply(Context& ctx) {
    // The view covers only a reply's bytes, so a read never writes past them in InputReport.
    return IspReport(ctx.InputReport.data(), IspReply::kReportBytes);
}

// packNo's value, which is then advanced (round the 32 bits, as the device counts).
std::uint32_t NextPackNo(Context& ctx) {
    const auto value = static_cast<std::uint32_t>(ctx.packNo);
    // The counter wraps through unsigned arithmetic. For example, 0xFFFFFFFF is handed out and the
    // next value is 0.
    ctx.packNo = static_cast<std::int32_t>(value + 1);
    return value;
}

void TakeReplyPackNo(Context& ctx) {
    // All 32 bits are taken, while WaitForPackNo compares only the low 16.
    ctx.packNo = static_cast<std::int32_t>(Le32(&ctx.InputReport[IspReply::kPackNo]));
}

// A read shorter than a reply would leave older bytes in the buffer: it is no reply.
HidReadResult ReadReply(Context& ctx, std::uint32_t timeoutMs) {
    // The buffer is cleared first, so a failed read leaves zeros rather than the previous reply.
    ctx.InputReport.fill(0);
    HidDevice* device = ctx.aCodeDevice.get();
    // A missing device counts as a failed read, so WaitForPackNo shows the left-the-bus alert at
    // once.
    if (device == nullptr) return {HidStatus::failed, 0};
    return device->read(Reply(ctx), timeoutMs);
}

bool WholeReply(const HidReadResult& got) {
    // The length must match exactly. A read even one byte short is dropped.
    return got.status == HidStatus::ok && got.bytes == IspReply::kReportBytes;
}

void ReopenBootLoader(Context& ctx) {
    ctx.aCodeDevice.close();
    // Stores whatever OpenDeviceUsb returned. This may be no device, which callers test.
    ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
}

int ReplyWaitFailed(Context& ctx, std::uint16_t expected, bool gone) {
    if (gone) {
        LogF(ctx, " READ_PKNO_FROM_FW(%04x) Fail, the boot loader has left the bus\n", expected);
    } else {
        LogF(ctx, " READ_PKNO_FROM_FW(%04x) Fail, no reply within %u ms\n", expected, kReplyWaitMs);
    }
    // snprintf truncates the text to this array's size.
    std::array<char, 160> text{};
    if (gone) {
        std::snprintf(text.data(), text.size(),
                      "The boot loader has left the bus: no reply with packet number %04x",
                      expected);
    } else {
        std::snprintf(text.data(), text.size(),
                      "No reply with packet number %04x from the boot loader within %u ms",
                      expected, kReplyWaitMs);
    }
    ShowAlert(ctx, "ERROR (READ_PKNO)", text.data());
    return 0;
}

std::string VersionText(const Context& ctx) {
    const auto& r = ctx.InputReport;
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(),
                  "%02x %02x %02x %02x %02x\n(PackNo)%02x %02x %02x %02x\n(IspVer)%02x", r[0], r[1],
                  r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[IspReply::kVersion]);
    return text.data();
}

bool Listed(Context& ctx, VidPid ids) {
    const auto listed = ctx.hid.enumerate();
    return std::any_of(listed.begin(), listed.end(), [&](const HidDeviceInfo& info) {
        return info.vendorId == ids.vendorId && info.productId == ids.productId &&
               OnChosenBoard(ctx, info);
    });
}

bool AwaitLeftBus(Context& ctx, VidPid ids) {
    // For example, starting at 1000 ms the deadline is 6000 ms, with a listing every 20 ms. The
    // first listing happens before any deadline test.
    const std::uint64_t deadline = ctx.clock.nowMs() + kLeaveBusWaitMs;
    while (Listed(ctx, ids)) {
        if (ctx.clock.nowMs() >= deadline) return false;
        ctx.clock.sleepMs(kLeaveBusPollMs);
    }
    return true;
}

bool WaitForApplication(Context& ctx) {
    const std::uint64_t deadline = ctx.clock.nowMs() + kApplicationWaitMs;
    for (;;) {
        // Each failed attempt stores no device, and the bool test of boardDevice shows that.
        ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
        if (ctx.boardDevice) return true;
        if (ctx.clock.nowMs() >= deadline) return false;
        ctx.clock.sleepMs(kApplicationSearchPauseMs);
    }
}

}  // namespace

void StartIspPacket(Context& ctx, IspCommand command, std::uint32_t packNo) {
    // Clearing the report keeps fields of an earlier packet out of this one.
    ctx.OutputReport.fill(0);
    ctx.OutputReport[0] = IspPacket::kReportId;
    PutLe32(&ctx.OutputReport[IspPacket::kCommand], static_cast<std::uint8_t>(command));
    PutLe32(&ctx.OutputReport[IspPacket::kPackNo], packNo);
}

bool WriteIspPacket(Context& ctx) {
    HidDevice* device = ctx.aCodeDevice.get();
    if (device == nullptr) return false;
    // A reply still queued (a stale one, or one that nobody waited for) is no answer to
    // this packet.
    DropStaleReports(*device);
    return device->write(ConstIspReport(ctx.OutputReport));
}

int syncPackno(Context& ctx) {
    ReopenBootLoader(ctx);
    if (!ctx.aCodeDevice) {
        ShowAlert(ctx, "ERROR (K17)", "aCodeDevice = NULL");
        return 0;
    }
    const std::uint32_t sent = NextPackNo(ctx);
    StartIspPacket(ctx, IspCommand::CMD_SYNC_PACKNO, sent);
    // A sync packet carries the same number twice: in the packet-number field and in the
    // kSyncPackNo field.
    PutLe32(&ctx.OutputReport[IspPacket::kSyncPackNo], sent);
    if (!WriteIspPacket(ctx)) {
        ShowAlert(ctx, "ERROR (K17)", "CMD_SYNC_PACKNO()  = Fail");
        return 0;
    }
    LogF(ctx, " syncPackno(%04x) success.\n", sent);
    return 1;
}

int WaitForPackNo(Context& ctx, std::uint16_t expected, LogText& pending) {
    pending.add("Wait READ_PKNO_FROM_FW(");
    pending.addHex(expected, 4);
    pending.add(")...\n");
    pending.writeTo(ctx);
    const std::uint64_t deadline = ctx.clock.nowMs() + kReplyWaitMs;
    for (std::uint64_t now = ctx.clock.nowMs(); now < deadline; now = ctx.clock.nowMs()) {
        // Each read waits at most what is left of the deadline. For example, with 300 ms left, the
        // read timeout is 300 ms, or less if kReportReadTimeoutMs is smaller.
        const auto timeoutMs = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(deadline - now, kReportReadTimeoutMs));
        const HidReadResult got = ReadReply(ctx, timeoutMs);
        // A handle whose device has gone stays dead: waiting on would only delay the alert.
        if (got.status == HidStatus::failed) return ReplyWaitFailed(ctx, expected, true);
        // Short reads and replies with another number fall through, and the loop reads again until
        // the deadline.
        if (WholeReply(got) && Le16(&ctx.InputReport[IspReply::kPackNo]) == expected) return 1;
    }
    return ReplyWaitFailed(ctx, expected, false);
}

int READ_PKNO_FROM_FW(Context& ctx, std::uint16_t expected) {
    // With nothing pending, only the wait's own line goes to the log.
    LogText pending;
    return WaitForPackNo(ctx, expected, pending);
}

int CheckFinalChecksum(Context& ctx, std::uint16_t expected, LogText& pending) {
    if (WaitForPackNo(ctx, expected, pending) == 0) return 0;
    pending.add("\n# Pkg of final cksum #\n");
    for (std::size_t i = 0; i < kFinalReplyLoggedBytes; ++i) {
        pending.addHex2(ctx.InputReport[i]);
        pending.add(", ");
    }
    pending.writeTo(ctx);
    const std::uint16_t returned = Le16(&ctx.InputReport[IspReply::kFinalChecksum]);
    if (returned == ctx.expectedFinalCkSum) {
        LogF(ctx, "<h1>Final-ckSum 0x%04x SUCCESS</h1>", returned);
        return 1;
    }
    LogF(ctx, "Final-ckSum returned %04x (should be %04x) not match", returned,
         ctx.expectedFinalCkSum);
    // The alert shows the whole log buffer up to its first NUL, including the mismatch line just
    // written.
    const std::string text = ctx.logBuffer.data();
    ShowAlert(ctx, "ERROR (ua)", text);
    return 0;
}

int checkFinalCkSum(Context& ctx, std::uint16_t expected) {
    LogText pending;
    return CheckFinalChecksum(ctx, expected, pending);
}

int CMD_GET_VERSION(Context& ctx) {
    StartIspPacket(ctx, IspCommand::CMD_GET_VERSION, NextPackNo(ctx));
    if (!WriteIspPacket(ctx)) return 0;
    // A failed write, a failed read or a short read gives 0, with no alert, leaving the caller to
    // decide.
    return WholeReply(ReadReply(ctx, kReportReadTimeoutMs)) ? 1 : 0;
}

int RunApRom(Context& ctx) {
    // The result is ignored. packNo is then taken from whatever InputReport holds, which is zeros
    // after a failed read.
    static_cast<void>(CMD_GET_VERSION(ctx));
    TakeReplyPackNo(ctx);
    LogF(ctx, " RunApRom(), send CMD_GET_VERSION, packno=%ld\n", static_cast<long>(ctx.packNo));
    // Advances the counter, so CMD_RUN_APROM carries the reply's number plus one. For example, a
    // reply with number 10 leads to a command sent with 11.
    NextPackNo(ctx);
    StartIspPacket(ctx, IspCommand::CMD_RUN_APROM, static_cast<std::uint32_t>(ctx.packNo));
    if (!WriteIspPacket(ctx)) {
        HidDevice* device = ctx.aCodeDevice.get();
        LogF(ctx, " RunApRom() Fail, CMD_RUN_APROM not written (Err:0x%x)\n",
             device ? device->lastError() : 0);
        ShowAlert(ctx, "ERROR (RunApRom)", "CMD_RUN_APROM could not be sent to the boot loader");
        return 0;
    }
    // Only its leaving the bus shows that the boot loader took the command.
    if (!AwaitLeftBus(ctx, VIDPID_LDROM)) {
        LogF(ctx, " RunApRom() Fail, LDROM still on the bus %u ms after CMD_RUN_APROM\n",
             kLeaveBusWaitMs);
        ShowAlert(ctx, "ERROR (RunApRom)",
                  "The boot loader did not start the application: it is still on the bus");
        return 0;
    }
    return 1;
}

int DisplayIspVersion(Context& ctx) {
    ReopenBootLoader(ctx);
    if (!ctx.aCodeDevice) {
        ShowAlert(ctx, "ERROR (K10)", "aCodeDevice = NULL");
        return 0;
    }
    if (CMD_GET_VERSION(ctx) == 0) {
        ShowAlert(ctx, "ERROR (K10)", "CMD_GET_VERSION()  = Fail");
        return 0;
    }
    const std::string text = VersionText(ctx);
    // Later commands continue numbering from the number in the version reply.
    TakeReplyPackNo(ctx);
    ShowAlert(ctx, "CMD_GET_VERSION", text);
    return 1;
}

int RunApRomCommand(Context& ctx) {
    ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
    if (ctx.aCodeDevice) {
        if (RunApRom(ctx) == 0) return 0;
    } else {
        // Without a boot loader, the board is taken to be running the application already, and the
        // wait below still runs.
        ShowAlert(ctx, "LDROM (VID_0416&PID_A316) not found ", "it is already ApRom now");
    }
    WriteLog(ctx, " RunApRom() Sended, wait X1_UPGB_VIDPID\n");
    if (!WaitForApplication(ctx)) {
        LogF(ctx, " RunApRom() Fail, X1_UPGB_VIDPID not found within %u ms\n", kApplicationWaitMs);
        ShowAlert(ctx, "ERROR (RunApRom)",
                  "X1_UPGB_VIDPID (VID_0C12&PID_1CF7) did not appear after RunApRom()");
        return 0;
    }
    // Only the interface's appearance is needed, so its handle is closed at once.
    ctx.boardDevice.close();
    WriteLog(ctx, " RunApRom() Success, found X1_UPGB_VIDPID\n");
    ShowAlert(ctx, "found ApRom (found X1_UPGB_VIDPID)", "RunApRom() Success\n");
    return 1;
}

}  // namespace quorvix
