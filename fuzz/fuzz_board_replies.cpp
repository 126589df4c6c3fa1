// The board's replies and statuses as the host parses them: the packet-number wait and the
// final checksum of the boot loader, its version reply, the wait for a ready status, the
// echo of a B data line, the 0xC4 and 0xD0 waits and the device information, each fed
// reports of any length and content. Every operation must end, must not depend on the
// bytes beyond a report (each input runs twice, with different bytes there) and may only
// succeed on a report that says so.
#include <unistd.h>
#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "board/b_transfer.h"
#include "board/board_reports.h"
#include "board/mode_commands.h"
#include "diag/diag.h"
#include "fuzz/fuzz_context.h"
#include "fuzz/scripted_replies.h"
#include "isp/isp_commands.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "usb/open_device.h"

namespace quorvix::fuzz {
namespace {

enum class Operation : std::uint8_t {
    packetNumber,
    finalChecksum,
    version,
    readyStatus,
    echo,
    burn,
    deviceInfo,
    count
};

// What a run did, everything that could show a difference.
struct Outcome {
    int result = 0;
    std::vector<std::string> alerts;
    std::string log;
    std::vector<std::vector<std::uint8_t>> writes;
    std::int32_t screen = 0;
    std::int32_t packNo = 0;
    std::size_t reads = 0;
    bool operator==(const Outcome&) const = default;
};

const std::string& LogPath() {
    static const std::string path = RemovedAtExit(ScratchFolder() + "/quorvix-fuzz-replies-" +
                                                  std::to_string(getpid()) + ".htm");
    return path;
}

std::string ReadLog(Context& ctx) {
    ctx.logFile.close();
    std::ifstream file(LogPath(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Whole(const ScriptedRead& read, std::size_t bytes) {
    return read.status == HidStatus::ok && read.report.size() >= bytes;
}

// A success must rest on the last report the host read.
void CheckConfirmed(Operation operation, const ScriptedReplies& board, std::uint16_t expected,
                    std::uint16_t finalSum) {
    const ScriptedRead& last = board.lastRead();
    const auto& r = last.report;
    switch (operation) {
        case Operation::packetNumber:
            FUZZ_CHECK(Whole(last, IspReply::kReportBytes) &&
                       Le16(&r[IspReply::kPackNo]) == expected);
            break;
        case Operation::finalChecksum:
            FUZZ_CHECK(Whole(last, IspReply::kReportBytes) &&
                       Le16(&r[IspReply::kPackNo]) == expected &&
                       Le16(&r[IspReply::kFinalChecksum]) == finalSum);
            break;
        case Operation::readyStatus:
            FUZZ_CHECK(Whole(last, kStatusByte + 1) && InStatusClass(r[kStatusByte]));
            break;
        case Operation::echo: {
            const auto& sent = board.writes().back();
            FUZZ_CHECK(Whole(last, 21) && r[0] == 0x01 &&
                       std::equal(sent.begin() + 1, sent.begin() + 21, r.begin() + 1));
            break;
        }
        case Operation::burn:
            FUZZ_CHECK(Whole(last, kStatusByte + 1) && r[kStatusByte] == kStatusBurnt);
            break;
        case Operation::version:
        case Operation::deviceInfo:
            FUZZ_CHECK(last.status == HidStatus::ok);
            break;
        case Operation::count:
            break;
    }
}

int Perform(Operation operation, Context& ctx, std::uint16_t expected) {
    switch (operation) {
        case Operation::packetNumber:
            ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
            return READ_PKNO_FROM_FW(ctx, expected);
        case Operation::finalChecksum:
            ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
            return checkFinalCkSum(ctx, expected);
        case Operation::version:
            return DisplayIspVersion(ctx);
        case Operation::readyStatus:
            return OpenBoardAndAwaitReady(ctx, "fz") ? 1 : 0;
        case Operation::echo: {
            ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
            BTransfer transfer;
            const std::array<std::uint8_t, 16> data{0x02, 0x40, 0x00, 0x80, 0xFF, 0x12, 0x00, 0x00,
                                                    0xC4, 0xD0, 0x01, 0x02, 0x12, 0x05, 0x00, 0x00};
            return SendBRecord(ctx, transfer, 0x0120, data);
        }
        case Operation::burn:
            ctx.boardDevice.store(OpenDeviceUsb(ctx, X1_UPGB_VIDPID));
            return FinishBTransfer(ctx);
        case Operation::deviceInfo:
            return DeviceInfo(ctx);
        case Operation::count:
            break;
    }
    return 0;
}

struct Input {
    Operation operation;
    std::uint16_t expected;
    std::uint16_t finalSum;
    std::span<const std::uint8_t> script;
};

Outcome Run(const Input& input, std::uint8_t filler) {
    testing::VirtualClock clock;
    testing::RecordingHost host;
    ScriptedReplies board(input.script, filler, clock);
    Context ctx{host, clock, board};
    ctx.expectedFinalCkSum = input.finalSum;
    OpenLog(ctx, LogPath());

    Outcome outcome;
    outcome.result = Perform(input.operation, ctx, input.expected);
    if (outcome.result != 0) CheckConfirmed(input.operation, board, input.expected, input.finalSum);
    for (const auto& alert : host.alerts)
        outcome.alerts.push_back(alert.title + "\n" + alert.text);
    outcome.log = ReadLog(ctx);
    outcome.writes = board.writes();
    outcome.screen = ctx.STATUS_OF_PNG;
    outcome.packNo = ctx.packNo;
    outcome.reads = board.reads();
    return outcome;
}

}  // namespace
}  // namespace quorvix::fuzz

// Bytes 0-4: the operation, the expected packet number, the expected final checksum; the
// rest is the script of reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvix::fuzz;
    if (size < 5) return 0;
    const Input input{static_cast<Operation>(data[0] % static_cast<unsigned>(Operation::count)),
                      static_cast<std::uint16_t>(data[1] | (data[2] << 8)),
                      static_cast<std::uint16_t>(data[3] | (data[4] << 8)),
                      {data + 5, size - 5}};
    FUZZ_CHECK(Run(input, 0x00) == Run(input, 0xA5));
    return 0;
}
