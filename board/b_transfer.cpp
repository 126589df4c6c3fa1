/*
 * Sends a B image to the board record by record and then has the board burn it. SendBRecord builds
 * one 32-byte data-line frame per 16-byte record, writes it through WriteDataLine and reads
 * reports in AwaitEcho until the board echoes the frame back; a wrong echo or too many foreign
 * reports causes a rewrite. FinishBTransfer then waits in AwaitImageTaken for status 0xC4, sends
 * burn B, and waits in AwaitBurnt for 0xD0. BTransfer's written counter drives the progress bar,
 * the screen index in STATUS_OF_PNG and the byte counts passed to the host.
 */
#include "board/b_transfer.h"

#include <algorithm>
#include <array>
#include <string>

#include "board/board_command.h"
#include "board/board_reports.h"
#include "diag/diag.h"
#include "usb/stale_reports.h"

namespace quorvix {

namespace {

constexpr const char* kTitle = "ERROR (UpdateB)";
// The echo check compares only bytes 1 to 20 and leaves out the two sum bytes at 21 and 22.
constexpr std::size_t kDataLineBytes = 21;  // id, command, length, address, 16 data bytes
constexpr std::uint64_t kRecordBytes = 16;
constexpr std::int32_t kLastProgressScreen = 19;
// Written to STATUS_OF_PNG when a record or the burn is given up.
constexpr std::int32_t kScreenFailed = -1;

using Frame = std::array<std::uint8_t, kBoardCommandSize>;

// A failure that is logged and alerted with the same text.
int LogAndAlert(Context& ctx, const char* format, unsigned value) {
    FormatLog(ctx.logBuffer, format, value);
    WriteLog(ctx, ctx.logBuffer.data());
    ShowAlert(ctx, kTitle, std::string(ctx.logBuffer.data()));
    return 0;
}

// With alerts shown, the bar gets written / 5. In quiet mode the screen index is written / 25,
// capped at 19: written 300 gives 12, and written 600 gives 19.
void ShowProgress(Context& ctx, const BTransfer& transfer) {
    if (ctx.quietAlerts == 0) {
        ctx.host.showProgressBar();
        ctx.host.setProgressBar(transfer.written / 5);
    } else {
        ctx.STATUS_OF_PNG = std::min(transfer.written / 25, kLastProgressScreen);
    }
    // Front-ends count bytes, as for the A code.
    const std::uint64_t sent = static_cast<std::uint64_t>(transfer.written - 1) * kRecordBytes;
    // written starts at 1 and is raised just before this call, so after the first record's write
    // sent is 16. The max keeps total from falling below sent when totalRecords is 0 or too small.
    const std::uint64_t total = transfer.totalRecords * kRecordBytes;
    ctx.host.transferProgress({"B code", sent, std::max(sent, total)});
}

// Run_WriteFileB. The frame is put back into OutputReport before each write, since the
// events handled while waiting may have used the buffer.
bool WriteDataLine(Context& ctx, BTransfer& transfer, const Frame& frame, bool firstWrite) {
    std::copy(frame.begin(), frame.end(), ctx.OutputReport.begin());
    HidDevice* device = ctx.boardDevice.get();
    if (device != nullptr) DropStaleReports(*device);  // the echo must come after the write
    if (device == nullptr || !device->write(std::span(ctx.OutputReport).first(frame.size()))) {
        LogAndAlert(ctx, "WriteFileB = fail (Err:0x%x)", device ? device->lastError() : 0);
        return false;
    }
    WriteLog(ctx, " Run_WriteFileB() returned OK\n");
    // Only the first write of a record counts, so rewrites do not move the progress.
    if (firstWrite) ++transfer.written;
    ShowProgress(ctx, transfer);
    DrainMessageQueue(ctx);
    return true;
}

void LogBytes(Context& ctx, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        LogF(ctx, "%02x ", b);
}

enum class Echo { right, wrong, overflow, failed };

bool IsEcho(std::span<const std::uint8_t> report) {
    // 0x12 is 18, the length byte BuildBoardCommand writes for the 18-byte data-line payload.
    return report[0] == 0x01 && report[1] == kCmdBDataLine && report[2] == 0x12;
}

// Reads until the echo comes: right when it carries what was sent (only the report id
// differs, 0x01 for 0x05).
Echo AwaitEcho(Context& ctx, const Frame& frame) {
    const auto report = std::span(ctx.InputReport).first(kBoardReportSize);
    // lost counts foreign reports, and the 101st one (lost == kLostStatusLimit) ends the wait with
    // overflow. A failed or timed-out read ends it with failed.
    for (int lost = 0;; ++lost) {
        DrainMessageQueue(ctx);
        const HidReadResult got = ReadBoardReport(ctx.clock, ctx.boardDevice.get(), report);
        if (got.status == HidStatus::failed) {
            HidDevice* device = ctx.boardDevice.get();
            LogAndAlert(ctx, "Readfile = fail , getLastError()=0x%x",
                        device ? device->lastError() : 0);
            return Echo::failed;
        }
        if (got.status == HidStatus::timeout) {
            LogAndAlert(ctx, "Readfile = time-out, no report within %u ms", kReportReadTimeoutMs);
            return Echo::failed;
        }
        // A report is taken as the echo only with at least kDataLineBytes bytes and the echo
        // header; anything else is logged and skipped.
        if (got.bytes >= kDataLineBytes && IsEcho(report)) {
            LogBytes(ctx, report.first(10));
            LogF(ctx, " ... ReadFile() OK, return %d bytes\n\n", static_cast<int>(got.bytes));
            // Comparing the bytes, not only their sum, also catches errors that cancel out.
            const bool same =
                std::equal(frame.begin() + 1, frame.begin() + kDataLineBytes, report.begin() + 1);
            return same ? Echo::right : Echo::wrong;
        }
        LogBytes(ctx, report.first(kDataLineBytes));
        WriteLog(ctx, " Readfile() returned OK, but it's not status, retry until 01 02 12 ...\n");
        if (lost == kLostStatusLimit) return Echo::overflow;
    }
}

int GiveUpRecord(Context& ctx, const char* text) {
    ShowAlert(ctx, kTitle, text);
    ctx.STATUS_OF_PNG = kScreenFailed;
    return 0;
}

bool IsRefusal(std::span<const std::uint8_t> report) {
    return report[0] == 0x01 && report[1] == 0x01 && report[2] == 0x03;
}

enum class Status { read, refused, failed, timedOut };

// Tells a device failure, a time-out and a refusal apart, so that AwaitBurnt can keep waiting
// through time-outs only.
Status ReadStatus(Context& ctx) {
    const HidReadResult got = ReadBoardReport(ctx.clock, ctx.boardDevice.get(), ctx.StatusReport);
    if (got.status == HidStatus::failed) return Status::failed;
    if (got.status == HidStatus::timeout) {
        LogF(ctx, " Status read: no report within %u ms\n", kReportReadTimeoutMs);
        return Status::timedOut;
    }
    return IsRefusal(ctx.StatusReport) ? Status::refused : Status::read;
}

bool AwaitImageTaken(Context& ctx) {
    // Each report is followed by a 10 ms pause, even the one carrying 0xC4. Any read that is not a
    // plain status report ends the wait at once.
    for (int examined = 0; examined < kC4ReportLimit; ++examined) {
        if (ReadStatus(ctx) != Status::read) {
            ShowAlert(ctx, kTitle, "STATUS = NOT READY");
            return false;
        }
        const std::uint8_t status = ctx.StatusReport[kStatusByte];
        LogStatusBits(ctx, status);
        ctx.clock.sleepMs(kC4PauseMs);
        if (status == kStatusImageTaken) return true;
    }
    LogF(ctx, " No 0xc4 in %d status reports, give up\n", kC4ReportLimit);
    ShowAlert(ctx, kTitle, "STATUS = NOT READY (no 0xC4: the board did not take the image)");
    return false;
}

int BurnUnconfirmed(Context& ctx) {
    ShowAlert(ctx, kTitle, "CheckStatus(): no 0xD0, the burn of the B code is not confirmed");
    ctx.STATUS_OF_PNG = kScreenFailed;
    return 0;
}

// CheckStatus. The board may keep silent while it writes its chip: a read that times out
// uses up the wait's time rather than ending it.
int AwaitBurnt(Context& ctx) {
    // One deadline for the whole wait, fixed before the first read: 301 × 500 ms plus one read
    // time-out.
    const std::uint64_t deadline = ctx.clock.nowMs() + kD0WaitMs;
    for (int examined = 0;; ++examined) {
        Status got = ReadStatus(ctx);
        // Time-outs are repeated until the deadline. A failure or refusal gets the plain
        // CheckStatus() alert and no failed screen.
        while (got == Status::timedOut && ctx.clock.nowMs() < deadline)
            got = ReadStatus(ctx);
        if (got == Status::timedOut) return BurnUnconfirmed(ctx);
        if (got != Status::read) {
            ShowAlert(ctx, kTitle, "CheckStatus()");
            return 0;
        }
        const std::uint8_t status = ctx.StatusReport[kStatusByte];
        LogStatusBits(ctx, status);
        // examined starts at 0, so the report read when it reaches kD0ReportLimit ends the wait
        // before its status is compared.
        if (examined == kD0ReportLimit) {
            WriteLog(ctx, " Too many lost status happend when waiting 0xd0\n");
            return BurnUnconfirmed(ctx);
        }
        ctx.clock.sleepMs(kD0PauseMs);
        if (status == kStatusBurnt) return 1;
        if (ctx.clock.nowMs() >= deadline) return BurnUnconfirmed(ctx);
    }
}

}  // namespace

// Builds the frame once and keeps a copy, which every pass writes again before waiting for its
// echo.
int SendBRecord(Context& ctx, BTransfer& transfer, std::uint16_t address,
                std::span<const std::uint8_t, 16> data) {
    std::array<std::uint8_t, 18> payload{};
    // Address low byte first, ahead of the 16 data bytes: address 0x1234 gives payload bytes 0x34,
    // 0x12.
    payload[0] = static_cast<std::uint8_t>(address & 0xFF);
    payload[1] = static_cast<std::uint8_t>(address >> 8);
    std::copy(data.begin(), data.end(), payload.begin() + 2);
    BuildBoardCommand(ctx.OutputReport, kCmdBDataLine, payload);
    Frame frame{};
    std::copy_n(ctx.OutputReport.begin(), frame.size(), frame.begin());

    int overflows = 0;
    int mismatches = 0;
    for (bool first = true;; first = false) {
        if (!WriteDataLine(ctx, transfer, frame, first)) return 0;
        switch (AwaitEcho(ctx, frame)) {
            case Echo::right:
                return 1;
            case Echo::failed:
                return 0;
            case Echo::wrong:
                WriteLog(ctx, " CheckSum Fail! try again ...\n");
                // Post-increment: the check sees 0 on the first wrong echo, so the record is given
                // up on the 11th wrong echo, after 10 rewrites.
                if (mismatches++ == kEchoMismatchLimit) {
                    LogF(ctx, " CheckSum Fail over limit (>%d), give up\n", kEchoMismatchLimit);
                    return GiveUpRecord(ctx, "Too many CheckSum Fail (echo)");
                }
                break;
            case Echo::overflow:
                WriteLog(ctx, "LOST STATUS over limit (>100), retry ...\n");
                // Overflows are counted the same way: the 11th one gives up the record.
                if (overflows++ == kLostOverflowLimit) {
                    return GiveUpRecord(ctx, "Too many lost-Status (when ckSum)");
                }
                break;
        }
    }
}

// Runs only after the last record. 0xC4 must be seen before burn B is sent, and AwaitBurnt's
// answer becomes the result.
int FinishBTransfer(Context& ctx) {
    WriteLog(ctx, "\n<h1>transfered B code, Done</h1>\n");
    WriteLog(ctx, " P3P4 wait C4, X1 wait C4 too\n");
    if (!AwaitImageTaken(ctx)) return 0;
    SendBoardCommand(ctx, ctx.boardDevice.get(), kBurnB);
    WriteLog(ctx, " Sended 5 3 1 42 (burn B), done.\n");
    WriteLog(ctx, " P3P4 wait d0, X1 also wait d0\n");
    return AwaitBurnt(ctx);
}

}  // namespace quorvix
