// What each screen draws, where, and how the paint routine shares its flags.
#include <gtest/gtest.h>

#include <cstring>

#include "app/screen.h"
#include "app/update_wrapper.h"
#include "tests/app/fake_window.h"

namespace quorvix::testing {
namespace {

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        // The update index was read already: the start screen takes its version as it is.
        ctx.downloadDone = 1;
        std::strcpy(ctx.latestVersion.data(), "V2.31");
    }
    void paintAt(std::int32_t state) {
        ctx.STATUS_OF_PNG = state;
        ctx.host.paint();
    }
    RecordingCanvas& drawn() { return w.window.drawn(); }

    WizardRig w;
    Context& ctx = w.ctx;
};

TEST_F(ScreenTest, StartScreenDrawsTheStepsAndTheLatestVersionAndMarksItShown) {
    paintAt(kScreenStart);
    const Drawn* overlay = drawn().find("meta/TP1_add_step.png");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(drawn().sizes.front(), (std::pair{642, 483}));
    const Drawn* version = drawn().find("The lastest version\nV2.31");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->x, 15);
    EXPECT_EQ(version->y, 105);
    EXPECT_EQ(version->points, 11);
    const Drawn* steps = drawn().find(
        "Step1. Press PS and SHARE/SELECT at the same time.\n"
        "Step2. While pressing connect USB to PC.");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->y, 415);
    EXPECT_TRUE(drawn().has("Firmware\nUpdate"));
    EXPECT_TRUE(drawn().has("meta/bar.png"));
    EXPECT_EQ(ctx.onlineVersionShown, 1);
    EXPECT_EQ(ctx.versionLookup, 0);
    EXPECT_EQ(ctx.painting, 0);
    EXPECT_NE(w.rig.logText().find("<font color=#e1e1e1>OnPaint(), STATUS_OF_PNG:-2</font>\n"),
              std::string::npos);
}

TEST_F(ScreenTest, EachStateShowsItsStepPicture) {
    struct Case {
        std::int32_t state;
        const char* picture;
    };
    for (const Case& c : {Case{0, "meta/TP5/0.png"}, Case{7, "meta/TP5/7.png"},
                          Case{18, "meta/TP5/18.png"}, Case{19, "meta/TP5/20.png"},
                          Case{20, "meta/TP5/0.png"}, Case{-1, "meta/TP5/failed.png"}}) {
        paintAt(c.state);
        const Drawn* picture = drawn().find(c.picture);
        ASSERT_NE(picture, nullptr) << c.state;
        EXPECT_EQ(picture->x, 188);
        EXPECT_EQ(picture->y, 90);
        EXPECT_FALSE(drawn().has("meta/TP5/19.png"));
    }
}

TEST_F(ScreenTest, ProgressCompleteAndFailedTextsAndTheButton) {
    paintAt(5);
    EXPECT_TRUE(drawn().has("Updating"));
    const Drawn* green = drawn().find("DO NOT");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->colour.green, 255);
    EXPECT_EQ(green->colour.red, 0);
    // The green words lie over the white line's first two.
    EXPECT_EQ(green->y, drawn().find("DO NOT remove the QuorvixUnit")->y);
    EXPECT_FALSE(w.window.buttonShown);

    paintAt(kScreenComplete);
    EXPECT_TRUE(drawn().has("meta/TP5/complete.png"));
    EXPECT_TRUE(drawn().has("Complete"));
    EXPECT_TRUE(drawn().has("Firmware successfully updated."));
    EXPECT_TRUE(w.window.buttonShown);

    paintAt(kScreenFailed);
    EXPECT_TRUE(drawn().has("  Failed "));
    EXPECT_TRUE(w.window.buttonShown);
}

TEST_F(ScreenTest, StepZeroAfterCmd30HasNoUpdatingCaption) {
    ctx.cmd30Sent = 1;
    paintAt(0);
    EXPECT_FALSE(drawn().has("Updating"));
    EXPECT_TRUE(drawn().has("DO NOT remove the QuorvixUnit"));
    paintAt(1);
    EXPECT_TRUE(drawn().has("Updating"));
}

TEST_F(ScreenTest, EngineeringModeDrawsPicturesWithoutTexts) {
    ctx.quietAlerts = 0;
    for (std::int32_t state : {kScreenStart, kScreenFailed, 3, kScreenComplete}) {
        paintAt(state);
        for (const Drawn& d : drawn().drawn)
            EXPECT_TRUE(d.what.rfind("background", 0) == 0 || d.what.rfind("meta/", 0) == 0)
                << state << ": " << d.what;
    }
}

TEST_F(ScreenTest, TextsFollowAStateThatChangesWhileThePaintLetsHandlersRun) {
    w.rig.host.onDrain = [this] {
        EXPECT_EQ(ctx.painting, 1);
        ctx.STATUS_OF_PNG = kScreenComplete;
    };
    paintAt(19);
    EXPECT_TRUE(drawn().has("meta/TP5/20.png"));
    EXPECT_TRUE(drawn().has("Complete"));
    EXPECT_FALSE(drawn().has("Updating"));

    w.rig.host.onDrain = [this] { ctx.STATUS_OF_PNG = kScreenStart; };
    paintAt(4);
    EXPECT_FALSE(drawn().has("Updating"));
    EXPECT_FALSE(drawn().has("Complete"));
}

TEST_F(ScreenTest, MinimisedWindowOnlyLogsThePaint) {
    w.window.minimised = true;
    paintAt(kScreenStart);
    EXPECT_TRUE(drawn().drawn.empty());
    EXPECT_EQ(ctx.onlineVersionShown, 0);
    EXPECT_EQ(ctx.painting, 0);
}

TEST(WizardButtonCaption, ByStateAndMode) {
    Rig rig;
    Context& ctx = *rig.ctx;
    struct Case {
        std::int32_t state;
        int mp;
        const char* caption;
    };
    for (const Case& c : {Case{-2, 0, "START"}, Case{-1, 0, "START"}, Case{20, 0, "FINISH"},
                          Case{-2, 1, "MPTool"}, Case{-1, 1, "MPTool"}, Case{20, 1, "FINISH"}}) {
        ctx.STATUS_OF_PNG = c.state;
        ctx.mpMode = c.mp;
        EXPECT_EQ(WizardButtonCaption(ctx), c.caption) << c.state << " mp " << c.mp;
    }
}

}  // namespace
}  // namespace quorvix::testing
