// The wizard's decisions: the poll timer, the button by state, the check mark, the end
// of a move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screen.h"
#include "app/update_wrapper.h"
#include "app/wizard.h"
#include "sim/board_model.h"
#include "tests/app/fake_window.h"

namespace quorvix::testing {
namespace {

// Puts the context in the state the start screen polls in: download done, start screen shown, poll
// timer running.
void OnStartScreen(WizardRig& w) {
    w.ctx.downloadDone = 1;
    w.ctx.STATUS_OF_PNG = kScreenStart;
    w.window.timerActive = true;
}

TEST(WizardTimer, ShowsStartOnlyOnceTheBootLoaderArrivesAndThenStops) {
    WizardRig w("ldrom-later");
    OnStartScreen(w);
    OnTimerTick(w.ctx, w.window);
    EXPECT_FALSE(w.window.buttonShown);
    EXPECT_TRUE(w.window.timerActive);
    EXPECT_EQ(w.rig.host.paints, 0);

    // Moves the virtual clock by the boot loader's arrival delay, so the next tick finds it.
    w.rig.clock.advanceMs(sim::kLdromLaterMs);
    OnTimerTick(w.ctx, w.window);
    EXPECT_TRUE(w.window.buttonShown);
    EXPECT_FALSE(w.window.timerActive);
    EXPECT_TRUE(w.ctx.aCodeDevice);
    EXPECT_EQ(w.rig.host.paints, 1);
    // pollBusy is cleared again after the poll.
    EXPECT_EQ(w.ctx.pollBusy, 0);
}

TEST(WizardTimer, TheBoardsApplicationAloneRepaintsOnceAndShowsNoButton) {
    WizardRig w("app");
    OnStartScreen(w);
    // Three ticks against the application interface alone give a single repaint. p3p4Seen records
    // the sighting, and the timer keeps polling.
    for (int tick = 0; tick < 3; ++tick)
        OnTimerTick(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 1);
    EXPECT_EQ(w.ctx.p3p4Seen, 1);
    EXPECT_FALSE(w.window.buttonShown);
    EXPECT_TRUE(w.window.timerActive);
}

TEST(WizardTimer, RepaintsEachNewStateOnceButNeverInsideAPaint) {
    WizardRig w;
    // lastPaintedState starts at 0: the first step-0 screen is not the timer's to paint.
    w.ctx.STATUS_OF_PNG = 0;
    OnTimerTick(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 0);

    w.ctx.STATUS_OF_PNG = 5;
    OnTimerTick(w.ctx, w.window);
    // A second tick in the same state paints nothing more.
    OnTimerTick(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 1);
    EXPECT_EQ(w.ctx.lastPaintedState, 5);
    EXPECT_EQ(w.window.fronts, 1);

    w.ctx.STATUS_OF_PNG = 6;
    // While painting is set, the tick leaves the new state unpainted.
    w.ctx.painting = 1;
    OnTimerTick(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 1);

    w.ctx.painting = 0;
    w.ctx.quietAlerts = 0;  // engineering mode: the tick only refreshes the window
    OnTimerTick(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 1);
    EXPECT_EQ(w.window.refreshes, 1);
}

TEST(WizardTimer, ATickInsideThePollDoesNotPollAgain) {
    WizardRig w("app");
    OnStartScreen(w);
    int nested = 0;
    // Each drain during the poll starts a nested tick, three at most (nested 0, 1, 2).
    w.rig.host.onDrain = [&] {
        if (nested++ < 3) OnTimerTick(w.ctx, w.window);
    };
    OnTimerTick(w.ctx, w.window);
    // The outer poll's one repaint for the application interface; the nested ticks saw
    // pollBusy and left the poll alone.
    EXPECT_EQ(w.rig.host.paints, 1);
    EXPECT_EQ(w.ctx.pollBusy, 0);
}

TEST(WizardButton, StartWithoutABoardFailsAndTheFailedScreensButtonLeadsBackToAPoll) {
    WizardRig w("none");
    OnStartScreen(w);
    // Clears the timer flag, so the later assertion shows the failed screen's button restarting
    // the poll.
    w.window.timerActive = false;  // stopped when the boot loader was seen
    OnWizardButton(w.ctx, w.window);
    ASSERT_EQ(w.rig.host.alerts.size(), 1u);
    EXPECT_EQ(w.rig.host.alerts[0].title, "ERROR (in findUsb)");
    EXPECT_EQ(w.rig.host.alerts[0].text, "VIDPID Uknow");
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenFailed);
    EXPECT_TRUE(w.window.drawn().has("meta/TP5/failed.png"));
    EXPECT_TRUE(w.window.buttonShown);

    OnWizardButton(w.ctx, w.window);
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenStart);
    EXPECT_FALSE(w.window.buttonShown);
    EXPECT_TRUE(w.window.drawn().has("meta/TP1_add_step.png"));

    // The start screen polls again: START shows once the boot loader is back.
    EXPECT_TRUE(w.window.timerActive);
    OnTimerTick(w.ctx, w.window);
    EXPECT_FALSE(w.window.buttonShown);
    w.rig.board->arriveAfter(sim::Identity::ldrom, 0);
    OnTimerTick(w.ctx, w.window);
    EXPECT_TRUE(w.window.buttonShown);
    EXPECT_FALSE(w.window.timerActive);
}

TEST(WizardButton, DoesNothingWhileAnUpdateRuns) {
    WizardRig w("ldrom");
    // States 0, 1 and 19 are inside an update. The button neither changes the state nor paints or
    // alerts.
    for (std::int32_t state : {0, 1, 19}) {
        w.ctx.STATUS_OF_PNG = state;
        OnWizardButton(w.ctx, w.window);
        EXPECT_EQ(w.ctx.STATUS_OF_PNG, state);
    }
    EXPECT_EQ(w.rig.host.paints, 0);
    EXPECT_TRUE(w.rig.host.alerts.empty());
}

TEST(WizardButton, FinishEndsTheWindowAndStartsANewInstanceOnlyInMpMode) {
    for (int mp : {0, 1}) {
        WizardRig w;
        w.ctx.STATUS_OF_PNG = kScreenComplete;
        w.ctx.mpMode = mp;
        OnWizardButton(w.ctx, w.window);
        EXPECT_TRUE(w.window.ended);
        // A new instance starts only when mpMode is 1.
        EXPECT_EQ(w.window.newInstances, mp);
    }
}

TEST(CheckMark, HitTestIsInclusiveOnAllFourEdges) {
    struct Case {
        int x, y;
        bool hit;
    };
    // The box spans x 10..40 and y 444..470, edges included. Each false case lies one pixel
    // outside a different edge.
    for (const Case& c :
         {Case{10, 444, true}, Case{40, 470, true}, Case{25, 457, true}, Case{41, 450, false},
          Case{9, 450, false}, Case{20, 443, false}, Case{20, 471, false}}) {
        EXPECT_EQ(IsOnCheckMark(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
}

TEST(CheckMark, ClicksToggleTheMarkOnTheStartScreenOnly) {
    WizardRig w;
    w.ctx.STATUS_OF_PNG = kScreenStart;
    const std::string label = "Controller Compatibility Update";
    // A click at the box's top-left corner turns the mark on. Only the mark picture and the white
    // label are redrawn.
    OnLeftButtonDown(w.ctx, w.window, 10, 444);
    EXPECT_EQ(w.ctx.compatChecked, 1);
    EXPECT_EQ(w.window.drawn().drawn,
              (std::vector<Drawn>{Picture("meta/sel2.png", 15, 445, 25, 19),
                                  Text(label, 42, 443, {255, 255, 255}, 12)}));

    w.window.drawn().drawn.clear();
    // The bottom-right corner toggles it off; the label turns grey (136).
    OnLeftButtonDown(w.ctx, w.window, 40, 470);
    EXPECT_EQ(w.ctx.compatChecked, 0);
    EXPECT_EQ(w.window.drawn().drawn,
              (std::vector<Drawn>{Picture("meta/sel0.png", 15, 445, 25, 19),
                                  Text(label, 42, 443, {136, 136, 136}, 12)}));

    w.window.drawn().drawn.clear();
    // A click just outside the box, and clicks on the failed, in-update and complete screens,
    // change nothing and draw nothing.
    OnLeftButtonDown(w.ctx, w.window, 41, 450);
    for (std::int32_t state : {kScreenFailed, 0, 7, kScreenComplete}) {
        w.ctx.STATUS_OF_PNG = state;
        OnLeftButtonDown(w.ctx, w.window, 20, 450);
    }
    EXPECT_EQ(w.ctx.compatChecked, 0);
    EXPECT_TRUE(w.window.drawn().drawn.empty());
}

TEST(EndOfMove, ShowsTheButtonOnceTheBootLoaderIsHeld) {
    WizardRig w("ldrom");
    OnStartScreen(w);
    OnExitSizeMove(w.ctx, w.window);
    EXPECT_FALSE(w.window.buttonShown);
    OnTimerTick(w.ctx, w.window);  // the poll takes the boot loader into aCodeDevice
    // The flag is cleared by hand so the next call's effect can be seen.
    w.window.buttonShown = false;
    OnExitSizeMove(w.ctx, w.window);
    EXPECT_TRUE(w.window.buttonShown);
    // Outside engineering mode the end of a move redraws nothing; with quietAlerts == 0 it redraws
    // once.
    EXPECT_EQ(w.window.redraws, 0);

    w.ctx.quietAlerts = 0;
    OnExitSizeMove(w.ctx, w.window);
    EXPECT_EQ(w.window.redraws, 1);
}

}  // namespace
}  // namespace quorvix::testing
