// The hidden engineering buttons reach their operations.
#include <gtest/gtest.h>

#include <functional>

#include "app/engineering_commands.h"
#include "app/update_wrapper.h"
#include "tests/app/fake_window.h"

namespace quorvix::testing {
namespace {

// Searches the rig's whole log text for a fragment.
bool LogHas(const WizardRig& w, const std::string& text) {
    return w.rig.logText().find(text) != std::string::npos;
}

TEST(EngineeringCommands, UpdateAWritesTheEmbeddedImageAndPaintsTheCompleteScreen) {
    WizardRig w("ldrom");
    w.ctx.onlineVersionShown = 1;  // the wizard would take the download; UPDATE A does not
    RunEngineeringCommand(w.ctx, w.window, 12);
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenComplete);
    // A non-empty aprom shows the embedded image reached the board.
    EXPECT_FALSE(w.rig.board->aprom.empty());
    EXPECT_TRUE(w.window.drawn().has("Complete"));
    EXPECT_TRUE(w.window.buttonShown);
    EXPECT_FALSE(w.window.timerActive);  // neither wrapper starts the timer
}

TEST(EngineeringCommands, UpdateBIsTheRouteToTheBTransfer) {
    WizardRig w("app");
    RunEngineeringCommand(w.ctx, w.window, 3);
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenComplete);
    // Checks what the B transfer left in bflash, not only the screen.
    EXPECT_EQ(w.rig.board->bflash.size(), 8192u);
}

TEST(EngineeringCommands, AFailedUpdateLeavesTheStateWhereTheTransferLeftIt) {
    // With no board the transfer fails: the state stays 0, nothing is painted, and the last alert
    // carries the error icon.
    WizardRig w("none");
    RunEngineeringCommand(w.ctx, w.window, 12);
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, 0);
    EXPECT_EQ(w.rig.host.paints, 0);
    ASSERT_FALSE(w.rig.host.alerts.empty());
    EXPECT_EQ(w.rig.host.alerts.back().icon, AlertIcon::error);
}

// Each case pairs a command id and board with a check that shows the operation ran, mostly by an
// exact alert title and text.
TEST(EngineeringCommands, EachSingleCommandReachesItsOperation) {
    struct Case {
        int id;
        const char* board;
        std::function<bool(const WizardRig&)> reached;
    };
    // Builds a check that matches any alert, not only the last, with title and text both equal.
    const auto alerted = [](const char* title, const char* text) {
        return [=](const WizardRig& w) {
            for (const Alert& a : w.rig.host.alerts)
                if (a.title == title && a.text == text) return true;
            return false;
        };
    };
    // Without a board, each operation names in its own alert what it looked for.
    const Case cases[] = {
        {1, "none", alerted("NOTICE (sb)", "VIDPID (0c12,1cf?) Not Found.")},
        {2, "none", [](const WizardRig& w) { return w.window.ended; }},
        {8, "none", alerted("ERROR (sa)", "VIDPID_P3P4 not found, no status")},
        {9, "none", alerted("ERROR (qb)", "VIDPID (0c12,1cf?) NOT FOUND")},
        {10, "none", alerted("ERROR (qa)", "LDROM NOT FOUND")},
        {11, "none", alerted("ERROR (K10)", "aCodeDevice = NULL")},
        {14, "none", alerted("ERROR (x1q4220)", "X1_UPGB_VIDPID not found")},
        {15, "none", alerted("LDROM (VID_0416&PID_A316) not found ", "it is already ApRom now")},
        {16, "none", alerted("ERROR (x1 q41)", "X1_UPGB_VIDPID not found")},
        {4, "none", alerted("NOTICE", "Driver is unnecessary")},
        {5, "app",
         [](const WizardRig& w) {
             // Command 5 is checked by the last alert's title alone.
             return !w.rig.host.alerts.empty() &&
                    w.rig.host.alerts.back().title == "Device Info (no EP0)";
         }},
        {6, "none", alerted("NOTICE", "NO driver is needed of this version.")},
        {13, "x1", [](const WizardRig& w) { return w.ctx.cmd30Sent == 1; }},
        {17, "none", alerted("ERROR (in findUsb)", "VIDPID Uknow")},
        {18, "ldrom", [](const WizardRig& w) { return LogHas(w, " syncPackno(0001) success.\n"); }},
    };
    // A fresh rig for each case, so alerts and state don't carry over.
    for (const Case& c : cases) {
        WizardRig w(c.board);
        // Each case runs with quietAlerts 0, the mode command 5 leaves behind.
        w.ctx.quietAlerts = 0;
        RunEngineeringCommand(w.ctx, w.window, c.id);
        // The message names the failing command's id.
        EXPECT_TRUE(c.reached(w)) << "command " << c.id;
    }
}

// After command 5, painting the complete screen draws the image file instead of the "Complete"
// text that command 12 leaves.
TEST(EngineeringCommands, DeviceInfoLeavesTheWizardModeForGood) {
    WizardRig w("app");
    RunEngineeringCommand(w.ctx, w.window, 5);
    EXPECT_EQ(w.ctx.quietAlerts, 0);
    w.ctx.STATUS_OF_PNG = kScreenComplete;
    w.ctx.host.paint();
    EXPECT_TRUE(w.window.drawn().has("meta/TP5/complete.png"));
    EXPECT_FALSE(w.window.drawn().has("Complete"));
}

TEST(EngineeringCommands, DriverNoticesWarnWhateverTheMode) {
    // Both values of quietAlerts must give the same two warnings, from commands 4 and 6 in that
    // order.
    for (int quiet : {1, 0}) {
        WizardRig w;
        w.ctx.quietAlerts = quiet;
        RunEngineeringCommand(w.ctx, w.window, 4);
        RunEngineeringCommand(w.ctx, w.window, 6);
        ASSERT_EQ(w.rig.host.alerts.size(), 2u);
        EXPECT_EQ(w.rig.host.alerts[0].icon, AlertIcon::warning);
        EXPECT_EQ(w.rig.host.alerts[1].icon, AlertIcon::warning);
    }
}

TEST(EngineeringCommands, IdsOutsideTheTableDoNothing) {
    WizardRig w("ldrom");
    // The tested ids run from 1 to 18; 0 and 19 lie just outside, 1007 far beyond, and none alerts
    // or ends the window.
    for (int id : {0, 19, 1007})
        RunEngineeringCommand(w.ctx, w.window, id);
    EXPECT_TRUE(w.rig.host.alerts.empty());
    EXPECT_FALSE(w.window.ended);
}

}  // namespace
}  // namespace quorvix::testing
