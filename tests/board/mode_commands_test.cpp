/*
 * Runs each board mode command on either a Rig, whose simulated board tracks which interfaces are
 * present and records what each one received, or a ScriptedRig, whose reports the test supplies.
 * Each test checks the return value, the commands received, the alerts as "title|text" in the
 * order raised, the log text and the time slept on the virtual clock. Retry loops and delays are
 * measured that way without real waiting. Many cases flip quietAlerts to show which alerts depend
 * on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/mode_commands.h"
#include "tests/board/scripted_board.h"
#include "tests/board/sim_commands.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

using sim::Identity;
using testing::Received;
using testing::Rig;
using Names = std::vector<std::string>;

// Dereferences the lookup without a check, so the name must be one that BoardConfigFor knows.
sim::BoardConfig Board(std::string_view name) {
    return *sim::BoardConfigFor(name);
}

// Joins title and text with '|' so that each whole alert compares as one string, in the order it
// was raised.
Names Alerts(const testing::RecordingHost& host) {
    Names alerts;
    for (const auto& a : host.alerts)
        alerts.push_back(a.title + "|" + a.text);
    return alerts;
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(StartB, SearchesTwentyOneTimesASecondApartThenGivesUp) {
    for (int quiet : {1, 0}) {
        SCOPED_TRACE(quiet);
        Rig rig("none");
        rig.ctx->quietAlerts = quiet;
        // With no board at all, the search runs 21 times with a one-second sleep after each try,
        // then returns 0.
        EXPECT_EQ(startB(*rig.ctx), 0);
        EXPECT_EQ(rig.hid->enumerations(), 21u);
        EXPECT_EQ(rig.clock.sleptUs(), 21'000'000u);
        Names expected = {"NOTICE (sb)|VIDPID (0c12,1cf?) Not Found."};
        // The not-found notice shows even when quiet; the no-confirm alert shows only when
        // quietAlerts is 0.
        if (quiet == 0) {
            expected.push_back(
                "startB (no confirm)|Already Sended \"21 09 70 01 ... KRTXXXX\" to VIDPID_P3P4");
        }
        EXPECT_EQ(Alerts(rig.host), expected);
    }
}

TEST(StartB, FindsABoardThatArrivesLateAndSendsTheProductCode) {
    sim::BoardConfig config;
    // The application appears 5.5 s in, so the searches at 0 to 5 s miss and the one after the
    // sixth one-second sleep finds it, hence 6,000,000 µs slept.
    config.initial = {{Identity::application, 5500}};
    Rig rig(config);
    EXPECT_EQ(startB(*rig.ctx), 1);
    EXPECT_EQ(rig.clock.sleptUs(), 6'000'000u);
    EXPECT_TRUE(rig.ctx->boardDevice);
    EXPECT_EQ(Received(*rig.board), Names{"application: product code"});
    EXPECT_TRUE(rig.host.alerts.empty());
}

TEST(StartA, RestartsIntoTheBootLoaderAndWaitsAtMostThirtySeconds) {
    struct Case {
        std::uint32_t delayMs;
        int result;
    };
    // The limit is inclusive: a boot loader that takes 30000 ms still counts, while 31000 ms times
    // out.
    for (const Case c : {Case{1000, 1}, Case{30000, 1}, Case{31000, 0}}) {
        SCOPED_TRACE(c.delayMs);
        sim::BoardConfig config = Board("app");
        config.ldromDelayMs = c.delayMs;
        Rig rig(config);
        EXPECT_EQ(startA(*rig.ctx), c.result);
        EXPECT_EQ(Received(*rig.board),
                  (Names{"application: product code", "application: start A"}));
        const std::string log = rig.logText();
        EXPECT_TRUE(Holds(log, " Sended StartA, wait VIDPID_LDROM\n"));
        EXPECT_EQ(Holds(log, " Success startA (found LDROM)\n"), c.result == 1);
        // On success the boot loader device is open and STATUS_OF_PNG is -2; on timeout it is -1
        // with a single restart alert.
        if (c.result == 1) {
            EXPECT_TRUE(rig.ctx->aCodeDevice);
            EXPECT_TRUE(rig.host.alerts.empty());
            EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -2);
        } else {
            EXPECT_EQ(Alerts(rig.host),
                      Names{"ERROR (sa/LDROM not found)|Program will restart since timeout."});
            EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -1);
        }
    }
}

TEST(StartA, TheDelayFaultOverridesTheBoardsDelay) {
    sim::BoardConfig config = Board("app");
    std::string error;
    // The fault sets a 31000 ms delay, past the 30 s limit, whatever ldromDelayMs the board config
    // holds.
    ASSERT_TRUE(config.faults.add("ldrom-delay@31000", error));
    Rig rig(config);
    EXPECT_EQ(startA(*rig.ctx), 0);
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -1);
}

TEST(StartA, WithTheBootLoaderAlreadyFoundSendsNoStartA) {
    Rig rig("app");
    // With ldromFound set, startA still sends the product code but skips start A, so the
    // application interface stays present.
    rig.ctx->ldromFound = 1;
    EXPECT_EQ(startA(*rig.ctx), 1);
    EXPECT_EQ(Received(*rig.board), Names{"application: product code"});
    EXPECT_TRUE(Holds(rig.logText(),
                      "<h1>FOUND LDROM, Skip Sending startA</h1>\n"
                      " Success startA (found LDROM)\n"));
    EXPECT_TRUE(rig.board->isPresent(Identity::application));
}

TEST(StartA, ABoardThatNeverGetsReadySendsNoStartA) {
    testing::ScriptedRig rig;
    rig.board.idle = [](testing::ScriptedBoard&) {
        // 0x80 never has top bits 110, so the ready wait fails after the product code and start A
        // is never written.
        return testing::ScriptedBoard::Read{HidStatus::ok, testing::StatusReportOf(0x80)};
    };
    EXPECT_EQ(startA(rig.ctx), 0);
    ASSERT_EQ(rig.board.writes.size(), 1u);  // the product code only
    EXPECT_EQ(rig.host.alerts.back().title, "ERROR (sa)");
}

TEST(QuitB, SendsQuit42ThenQuit20ATenthOfASecondLater) {
    Rig rig("app");
    // quietAlerts 0 lets the no-confirm alert through.
    rig.ctx->quietAlerts = 0;
    EXPECT_EQ(QuitB(*rig.ctx), 1);
    EXPECT_EQ(Received(*rig.board), (Names{"application: quit 42", "application: quit 20"}));
    const auto& received = rig.board->app().received();
    EXPECT_EQ(received[1].atUs - received[0].atUs, 100'000u);
    EXPECT_TRUE(Holds(rig.logText(), " Sended (Quit42) (Quit20)\n"));
    EXPECT_EQ(Alerts(rig.host), Names{"sended (no confirm)|sended (Quit42) (Quit20)"});
}

TEST(X1Cmd30, QuitsTheX1InterfaceAndWaitsForTheApplication) {
    Rig rig("x1");
    EXPECT_EQ(X1Cmd30(*rig.ctx), 1);
    // cmd30Sent is set once quit 0x30 is written, and it stays set even when the application never
    // returns, as GivesUpWhenTheApplicationDoesNotComeBack shows.
    EXPECT_EQ(rig.ctx->cmd30Sent, 1);
    EXPECT_EQ(Received(*rig.board), Names{"x1: quit 30"});
    EXPECT_FALSE(rig.board->isPresent(Identity::x1));
    EXPECT_TRUE(rig.board->isPresent(Identity::application));
    // The application comes back, but X1Cmd30 does not open it.
    EXPECT_FALSE(rig.ctx->boardDevice);
    EXPECT_GE(rig.clock.sleptUs(), 1'000'000u);  // the board's return delay
}

TEST(X1Cmd30, WithoutTheX1InterfaceAlertsAndSetsNothing) {
    Rig rig("app");
    EXPECT_EQ(X1Cmd30(*rig.ctx), 0);
    EXPECT_EQ(rig.ctx->cmd30Sent, 0);
    EXPECT_EQ(Alerts(rig.host), Names{"ERROR (cmd30)|X1_UPGB_VIDPID (0c12,1cf?) NOT FOUND"});
    EXPECT_TRUE(Received(*rig.board).empty());
}

TEST(X1Cmd30, GivesUpWhenTheApplicationDoesNotComeBack) {
    sim::BoardConfig config = Board("x1");
    config.appDelayMs = 60000;
    Rig rig(config);
    EXPECT_EQ(X1Cmd30(*rig.ctx), 0);
    EXPECT_EQ(rig.ctx->cmd30Sent, 1);
    EXPECT_EQ(Alerts(rig.host),
              Names{"ERROR (cmd30)|VIDPID_P3P4 did not come back after quit 0x30"});
    // With the application 60 s away, the wait gives up before 31 s of virtual time.
    EXPECT_LT(rig.clock.sleptUs(), 31'000'000u);
}

TEST(X1Quits, SendTheirCommandsOrStaySilentWhileQuiet) {
    struct Case {
        const char* name;
        int (*run)(Context&);
        const char* board;
        int quiet;
        int result;
        Names received;
        Names alerts;
        std::uint64_t sleptUs;
    };
    // The time slept after the quits is 10 ms for 42 and 20, and 100 ms for 41. An absent x1
    // interface costs no sleep, and its alert shows only when quietAlerts is 0.
    const Case cases[] = {
        {"4220", X1Quit4220, "x1", 1, 1, {"x1: quit 42", "x1: quit 20"}, {}, 10'000},
        {"41", X1Quit41, "x1", 1, 1, {"x1: quit 41"}, {}, 100'000},
        {"4220 absent, quiet", X1Quit4220, "app", 1, 0, {}, {}, 0},
        {"41 absent, quiet", X1Quit41, "app", 1, 0, {}, {}, 0},
        {"4220 absent",
         X1Quit4220,
         "app",
         0,
         0,
         {},
         {"ERROR (x1q4220)|X1_UPGB_VIDPID not found"},
         0},
        {"41 absent", X1Quit41, "app", 0, 0, {}, {"ERROR (x1 q41)|X1_UPGB_VIDPID not found"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.board);
        rig.ctx->quietAlerts = c.quiet;
        EXPECT_EQ(c.run(*rig.ctx), c.result);
        EXPECT_EQ(Received(*rig.board), c.received);
        EXPECT_EQ(Alerts(rig.host), c.alerts);
        EXPECT_EQ(rig.clock.sleptUs(), c.sleptUs);
        EXPECT_FALSE(rig.ctx->boardDevice);
    }
}

TEST(DeviceInfo, ShowsTheReportAsTextAndEndsTheQuietMode) {
    testing::ScriptedRig rig;
    rig.board.idle = [](testing::ScriptedBoard&) {
        // Sixty-four zero bytes come out as 63 spaces: the text holds the report's first 63 bytes,
        // with each zero byte shown as a space.
        return testing::ScriptedBoard::Read{HidStatus::ok, testing::Report(64, 0)};
    };
    EXPECT_EQ(DeviceInfo(rig.ctx), 1);
    // DeviceInfo leaves quietAlerts at 0 afterwards.
    EXPECT_EQ(rig.ctx.quietAlerts, 0);
    EXPECT_EQ(Alerts(rig.host), Names{"Device Info (no EP0)|" + std::string(63, ' ')});
}

TEST(DeviceInfo, ShowsTheSimulatedStatusReport) {
    Rig rig("app");
    rig.ctx->quietAlerts = 0;
    EXPECT_EQ(DeviceInfo(*rig.ctx), 1);
    // The first report after the product code: the board is busy with it.
    std::string text = "\x01   \x80" + std::string(58, ' ');
    EXPECT_EQ(Alerts(rig.host), Names{"Device Info (no EP0)|" + text});
}

TEST(DeviceInfo, WithoutAReportShowsNoStaleText) {
    Rig rig("none");
    // Filled with 'x' so that any stale text would show up in the alert; when no report is read,
    // only a read error appears.
    rig.ctx->StatusReport.fill('x');
    EXPECT_EQ(DeviceInfo(*rig.ctx), 0);
    EXPECT_EQ(rig.ctx->quietAlerts, 0);
    // The first alert is the same not-found notice that startB raises.
    EXPECT_EQ(Alerts(rig.host), (Names{"NOTICE (sb)|VIDPID (0c12,1cf?) Not Found.",
                                       "ERROR (Device Info)|Reading the board's report failed"}));
}

}  // namespace
}  // namespace quorvix

namespace quorvix {
namespace {

TEST(QuitA, SendsTheBootLoaderBackAndQuitsTheBoardSideUnlessTheWizardEndsIt) {
    struct Case {
        const char* name;
        const char* board;
        int followUp;
        int quiet;
        int result;
        Names received;
        Names alerts;
    };
    const std::string notFound = "ERROR (qa)|LDROM NOT FOUND";
    const std::string sent = "Sended (no confirm)|Sended (Quit41) (Quit20)";
    const std::string startBAlert =
        "startB (no confirm)|Already Sended \"21 09 70 01 ... KRTXXXX\" to VIDPID_P3P4";
    // A QuitA that goes on sends the product code, then quit 41 and quit 20, to the application.
    const Names quits = {"application: product code", "application: quit 41",
                         "application: quit 20"};
    // QuitA stops after RunApRom only when quitAFollowUp is 0 and quietAlerts is 1. Otherwise it
    // sends the quits even without a boot loader, and in that case it returns 0 after the
    // not-found alert.
    const Case cases[] = {
        {"wizard's end: RunApRom only", "ldrom", 0, 1, 1, {}, {}},
        {"wizard's end without the boot loader", "app", 0, 1, 0, {}, {notFound}},
        {"first call goes on", "ldrom", 1, 1, 1, quits, {}},
        {"engineering mode goes on", "ldrom", 0, 0, 1, quits, {startBAlert, sent}},
        {"no boot loader, still quits", "app", 1, 1, 0, quits, {notFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.board);
        rig.ctx->quitAFollowUp = c.followUp;
        rig.ctx->quietAlerts = c.quiet;
        EXPECT_EQ(QuitA(*rig.ctx), c.result);
        EXPECT_EQ(Received(*rig.board), c.received);
        EXPECT_EQ(Alerts(rig.host), c.alerts);
        // RunApRom's log line appears only when a boot loader was there to run.
        const bool ranApRom = std::string(c.board) == "ldrom";
        EXPECT_EQ(Holds(rig.logText(), " RunApRom(), send CMD_GET_VERSION"), ranApRom);
        // In every case the boot loader is gone afterwards.
        EXPECT_EQ(rig.board->isPresent(Identity::ldrom), false);
        if (c.received.empty()) {
            // No search for the application, which would sleep a second per attempt.
            EXPECT_LT(rig.clock.sleptUs(), kStartBRetryMs * 1000u);
        }
    }
}

}  // namespace
}  // namespace quorvix
