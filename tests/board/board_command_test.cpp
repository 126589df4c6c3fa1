/*
 * Checks the bytes that BuildBoardCommand writes and how OpenBoardAndAwaitReady judges the board's
 * status reports. The command tests compare the first kBoardCommandSize bytes with an expected
 * head padded with zeros to that size. The status tests run on a ScriptedRig, whose board answers
 * each read with a queued report or, once the queue is empty, with its idle reply. They count
 * reads, alerts and log lines.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "board/board_command.h"
#include "board/board_reports.h"
#include "tests/board/scripted_board.h"

namespace quorvix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame as written: the first 32 bytes of OutputReport, built over leftovers.
Bytes Frame(std::uint8_t command, std::span<const std::uint8_t> payload) {
    std::array<std::uint8_t, 65> report;
    // Filled with 0xAA rather than zeroed: Padded expects zeros after the head, so the comparison
    // passes only if BuildBoardCommand clears every byte it does not fill itself.
    report.fill(0xAA);
    BuildBoardCommand(report, command, payload);
    return {report.begin(), report.begin() + kBoardCommandSize};
}

Bytes Padded(Bytes head) {
    head.resize(kBoardCommandSize, 0);
    return head;
}

TEST(BoardCommand, FixedCommandsCarryTheSumOfTheirFirstFourBytes) {
    struct Case {
        const char* name;
        SelectorCommand command;
        Bytes bytes;
    };
    // Each sum covers bytes 0 to 3 and is written low byte first into bytes 4 and 5: for start A,
    // 05+03+01+41 = 0x4A, and byte 5 stays 0x00 because no sum here passes 0xFF.
    const Case cases[] = {
        {"start A", kStartA, {0x05, 0x03, 0x01, 0x41, 0x4A, 0x00}},
        {"burn B", kBurnB, {0x05, 0x03, 0x01, 0x42, 0x4B, 0x00}},
        {"quit 0x41", kQuit41, {0x05, 0x04, 0x01, 0x41, 0x4B, 0x00}},
        {"quit 0x42", kQuit42, {0x05, 0x04, 0x01, 0x42, 0x4C, 0x00}},
        {"quit 0x20", kQuit20, {0x05, 0x04, 0x01, 0x20, 0x2A, 0x00}},
        {"quit 0x30", kQuit30, {0x05, 0x04, 0x01, 0x30, 0x3A, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint8_t selector[] = {c.command.selector};
        EXPECT_EQ(Frame(c.command.command, selector), Padded(c.bytes));
    }
}

TEST(BoardCommand, ProductCodeSumsItsFirstTenBytesIntoBytesTenAndEleven) {
    const auto* code = reinterpret_cast<const std::uint8_t*>(kProductCode.data());
    // 05+01+07 + "KRT117J" (4B 52 54 31 31 37 4A) = 0x01E1
    EXPECT_EQ(Frame(kCmdProductCode, std::span(code, kProductCode.size())),
              Padded({0x05, 0x01, 0x07, 'K', 'R', 'T', '1', '1', '7', 'J', 0xE1, 0x01}));
}

TEST(BoardCommand, DataLineCarriesAddressDataAndASumPastOneByte) {
    Bytes payload = {0xF0, 0x1F};
    for (int i = 0; i < 16; ++i)
        payload.push_back(static_cast<std::uint8_t>(0xF0 + i));
    std::array<std::uint8_t, 65> report{};
    // BuildBoardCommand also returns the sum it wrote, so the value that carries into the second
    // byte can be checked directly.
    const std::uint32_t sum = BuildBoardCommand(report, kCmdBDataLine, payload);
    Bytes expected = {0x05, 0x02, 0x12};
    expected.insert(expected.end(), payload.begin(), payload.end());
    // 05+02+12 + F0+1F + (F0..FF) = 0x19 + 0x10F + 0xF78 = 0x10A0
    EXPECT_EQ(sum, 0x10A0u);
    // Low byte first: 0x10A0 goes in as A0, then 10.
    expected.push_back(0xA0);
    expected.push_back(0x10);
    EXPECT_EQ(Bytes(report.begin(), report.begin() + kBoardCommandSize), Padded(expected));
}

TEST(StatusClass, OnlyTheTopBitsOneOneZeroAreReady) {
    struct Case {
        std::uint8_t status;
        bool ready;
    };
    // Only the top three bits decide: 0xDF is 110 11111 and ready, while 0xE0 (111 00000) and 0xBF
    // (101 11111) are not.
    for (const Case c : {Case{0xC0, true}, Case{0xDF, true}, Case{0xC4, true}, Case{0xBF, false},
                         Case{0xE0, false}, Case{0x00, false}}) {
        SCOPED_TRACE(c.status);
        testing::ScriptedRig rig;
        rig.board.idle = [&](testing::ScriptedBoard&) {
            return testing::ScriptedBoard::Read{HidStatus::ok, testing::StatusReportOf(c.status)};
        };
        EXPECT_EQ(OpenBoardAndAwaitReady(rig.ctx, "t"), c.ready);
        // A ready report ends the wait at the first read; otherwise the wait gives up after
        // kStatusClassReportLimit reports and raises one alert.
        EXPECT_EQ(rig.board.reads, c.ready ? 1 : kStatusClassReportLimit);
        EXPECT_EQ(rig.host.alerts.size(), c.ready ? 0u : 1u);
    }
}

// A read shorter than a report would leave an older report's status byte in the buffer:
// it is no report, and the wait reads on.
TEST(StatusClass, AShortReadIsNoReport) {
    testing::ScriptedRig rig;
    rig.ctx.StatusReport.fill(0);
    rig.ctx.StatusReport[4] = 0xC0;  // what the buffer held before
    rig.board.queued.push_back({0x01, 0x00, 0x00});
    rig.board.queued.push_back(testing::StatusReportOf(0xC4));
    rig.board.idle = [](testing::ScriptedBoard&) {
        return testing::ScriptedBoard::Read{HidStatus::ok, testing::StatusReportOf(0x80)};
    };
    EXPECT_TRUE(OpenBoardAndAwaitReady(rig.ctx, "t"));
    // Two reads, the short one and the 0xC4 report; the idle 0x80 reply is never reached, so a
    // wait that accepted the stale 0xC0 would show one read.
    EXPECT_EQ(rig.board.reads, 2);
    EXPECT_EQ(rig.ctx.StatusReport[4], 0xC4);
}

TEST(StatusClass, AnAbsentBoardOrAFailedReadEndsTheWait) {
    struct Case {
        const char* name;
        bool present;
        HidStatus read;
        std::string text;
    };
    // Each text also goes to the log after " Wait for ready status: "; the 0x1f in the failed-read
    // text is ScriptedBoard's default errorCode, as lastError returns it.
    const Case cases[] = {
        {"absent", false, HidStatus::ok, "VIDPID (0c12,1cf?) NOT FOUND"},
        {"read fails", true, HidStatus::failed, "status read failed (Err:0x1f)"},
        {"no report", true, HidStatus::timeout, "no status report within 5000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptedRig rig;
        rig.board.present = c.present;
        rig.board.idle = [&](testing::ScriptedBoard&) {
            return testing::ScriptedBoard::Read{c.read, {}};
        };
        EXPECT_FALSE(OpenBoardAndAwaitReady(rig.ctx, "qb"));
        ASSERT_EQ(rig.host.alerts.size(), 1u);
        EXPECT_EQ(rig.host.alerts[0].title, "ERROR (qb)");
        EXPECT_EQ(rig.host.alerts[0].text, c.text);
        EXPECT_NE(rig.logText().find(" Wait for ready status: " + c.text + "\n"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace quorvix
