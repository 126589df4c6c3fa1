// Reports shorter than the protocol's: none of their missing bytes may come from an
// earlier report, and none may confirm a step the board did not confirm.
#include <gtest/gtest.h>

#include <array>

#include "board/b_transfer.h"
#include "board/board_reports.h"
#include "isp/isp_commands.h"
#include "tests/board/scripted_board.h"
#include "usb/open_device.h"

namespace quorvix {
namespace {

using testing::Report;
using testing::ScriptedBoard;
using testing::ScriptedRig;

ScriptedBoard::Read Ok(Report report) {
    return {HidStatus::ok, std::move(report)};
}

// An earlier ready status must not make a short report ready.
TEST(ShortReport, AStatusByteBeyondTheReportIsNotTheBoards) {
    ScriptedRig rig;
    rig.ctx.StatusReport[kStatusByte] = 0xC4;
    rig.board.idle = [](ScriptedBoard& board) {
        return board.reads <= 3 ? Ok({0x01, 0x00}) : ScriptedBoard::Read{};
    };

    EXPECT_FALSE(OpenBoardAndAwaitReady(rig.ctx, "qb"));
    ASSERT_EQ(rig.host.alerts.size(), 1U);
    EXPECT_EQ(rig.host.alerts[0].title, "ERROR (qb)");
}

// The record ends in zeros, so a cut echo cleared to its length would match the line:
// a board that sends only cut echoes has sent no echo at all.
TEST(ShortReport, ACutEchoIsNotTheEcho) {
    ScriptedRig rig;
    rig.board.ids = X1_UPGB_VIDPID;
    rig.ctx.boardDevice.store(OpenDeviceUsb(rig.ctx, X1_UPGB_VIDPID));
    const std::array<std::uint8_t, 16> data{0x11, 0x22, 0x33};
    rig.board.idle = [](ScriptedBoard&) {
        return Ok({0x01, 0x02, 0x12, 0x20, 0x01, 0x11, 0x22, 0x33});
    };

    BTransfer transfer;
    EXPECT_EQ(SendBRecord(rig.ctx, transfer, 0x0120, data), 0);
    ASSERT_FALSE(rig.host.alerts.empty());
    EXPECT_EQ(rig.host.alerts.back().text, "Readfile = time-out, no report within 5000 ms");
}

TEST(ShortReport, AShortBootLoaderReplyIsNoReply) {
    ScriptedRig rig;
    rig.board.ids = VIDPID_LDROM;
    rig.ctx.aCodeDevice.store(OpenDeviceUsb(rig.ctx, VIDPID_LDROM));
    // Packet number 5 in bytes 5 and 6, and nothing after them.
    rig.board.idle = [&](ScriptedBoard&) {
        rig.clock.advanceMs(1);
        return Ok({0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00});
    };

    EXPECT_EQ(READ_PKNO_FROM_FW(rig.ctx, 5), 0);
    ASSERT_EQ(rig.host.alerts.size(), 1U);
    EXPECT_EQ(rig.host.alerts[0].title, "ERROR (READ_PKNO)");
}

}  // namespace
}  // namespace quorvix
