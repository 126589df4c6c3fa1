// What each screen draws, where, and how the paint routine shares its flags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/screen.h"
#include "app/update_wrapper.h"
#include "tests/app/fake_window.h"

namespace quorvix::testing {
namespace {

// The WizardRig's onPaint clears the recorded drawing before it calls PaintScreen, so after each
// paint drawn() holds that paint alone.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        // The update index was read already: the start screen takes its version as it is.
        ctx.downloadDone = 1;
        // With downloadDone at 1 the start screen draws this version as it stands: "The lastest
        // version\nV2.31".
        std::strcpy(ctx.latestVersion.data(), "V2.31");
    }
    // The state is set before the paint because the screen chosen follows STATUS_OF_PNG at the
    // moment of painting.
    void paintAt(std::int32_t state) {
        ctx.STATUS_OF_PNG = state;
        ctx.host.paint();
    }
    RecordingCanvas& drawn() { return w.window.drawn(); }

    WizardRig w;
    // Bound after w, since members are set up in declaration order and w must exist first.
    Context& ctx = w.ctx;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};

const Drawn kBackground{"background"};
const Drawn kBackgroundScaled{"background scaled"};
// The band lies across the foot of the 642-wide window, from y 401, 83 high.
const Drawn kBand = Picture("meta/bar.png", 0, 401, 642, 83);

Drawn StepPicture(const std::string& name) {
    // Every step picture lands at 188,90 at 264x242; only the file changes.
    return Picture("meta/TP5/" + name + ".png", 188, 90, 264, 242);
}

// Progress screens end with a white warning line and then "DO NOT" in green at the same place, so
// the green words lie over the white ones. Pass false where "Updating" must be left out.
std::vector<Drawn> ProgressScreen(const std::string& picture, bool updatingCaption = true) {
    std::vector<Drawn> screen{kBackground, kBackgroundScaled, StepPicture(picture)};
    if (updatingCaption) screen.push_back(Text("Updating", 265, 340, kWhite, 17));
    screen.insert(screen.end(), {kBand, Text("DO NOT remove the QuorvixUnit", 10, 430, kWhite, 12),
                                 Text("DO NOT", 10, 430, kGreen, 12)});
    return screen;
}

// Every picture with its file, place and size and every text with its place, size and
// colour, in the order drawn (later ones lie over earlier ones).
TEST_F(ScreenTest, EveryScreenDrawsItsPicturesAndTextsInOrder) {
    // cmd30Sent is set before each paint because it changes what state 0 draws.
    struct Case {
        std::int32_t state;
        int cmd30Sent;
        std::vector<Drawn> screen;
    };
    // State 0 with cmd30Sent 1 loses its "Updating" caption, while state 1 keeps it. State 19
    // draws picture "20", not "19".
    const std::vector<Case> cases{
        {kScreenStart,
         0,
         {kBackground, kBackgroundScaled, Picture("meta/TP1_add_step.png", 0, 0, 642, 483),
          Text("Firmware\nUpdate", 10, 10, {180, 220, 255}, 23),
          Text("The lastest version\nV2.31", 15, 105, {75, 170, 243}, 11), kBand,
          Text("Step1. Press PS and SHARE/SELECT at the same time.\n"
               "Step2. While pressing connect USB to PC.",
               10, 415, kWhite, 12)}},
        {kScreenFailed,
         0,
         {kBackground, kBackgroundScaled, StepPicture("failed"),
          Text("  Failed ", 265, 340, kWhite, 17), kBand,
          Text("The setup didn't finish and will restart.\n(We suggest removing converter now)", 10,
               415, kWhite, 12)}},
        {0, 0, ProgressScreen("0")},
        {0, 1, ProgressScreen("0", false)},
        {1, 1, ProgressScreen("1")},
        {7, 0, ProgressScreen("7")},
        {18, 0, ProgressScreen("18")},
        {19, 0, ProgressScreen("20")},
        {kScreenComplete,
         0,
         {kBackground, kBackgroundScaled, StepPicture("0"), StepPicture("complete"),
          Text("Complete", 265, 340, kWhite, 17), kBand,
          Text("Firmware successfully updated.", 10, 430, kWhite, 12)}},
    };
    // Each paint clears the record first, so each comparison sees only the screen of its own case.
    for (const Case& c : cases) {
        ctx.cmd30Sent = c.cmd30Sent;
        paintAt(c.state);
        EXPECT_EQ(drawn().drawn, c.screen) << "state " << c.state << ", cmd30Sent " << c.cmd30Sent;
    }
}

// The log line shows kScreenStart as -2. painting returns to 0 once the paint ends.
TEST_F(ScreenTest, TheStartScreenMarksItselfShownAndLogsThePaint) {
    paintAt(kScreenStart);
    EXPECT_EQ(ctx.onlineVersionShown, 1);
    EXPECT_EQ(ctx.painting, 0);
    EXPECT_NE(w.rig.logText().find("<font color=#e1e1e1>OnPaint(), STATUS_OF_PNG:-2</font>\n"),
              std::string::npos);
}

// While versionLookup is 1 the version line is left out, but the rest of the screen is drawn and
// onlineVersionShown is still set.
TEST_F(ScreenTest, TheVersionLineWaitsForTheLookupToEnd) {
    ctx.versionLookup = 1;
    paintAt(kScreenStart);
    EXPECT_FALSE(drawn().has("The lastest version\nV2.31"));
    EXPECT_TRUE(drawn().has("meta/bar.png"));
    EXPECT_EQ(ctx.onlineVersionShown, 1);  // the wizard writes the download all the same
}

// buttonShown is set against the expected result before each paint, so the paint must change it
// where a change is expected.
TEST_F(ScreenTest, TheButtonShowsOnTheFailedAndCompleteScreensOnly) {
    for (std::int32_t state : {0, 5, 19}) {
        w.window.buttonShown = true;
        paintAt(state);
        EXPECT_FALSE(w.window.buttonShown) << state;
    }
    for (std::int32_t state : {kScreenFailed, kScreenComplete}) {
        w.window.buttonShown = false;
        paintAt(state);
        EXPECT_TRUE(w.window.buttonShown) << state;
    }
    // The start screen leaves the button to the poll.
    for (bool shown : {false, true}) {
        w.window.buttonShown = shown;
        paintAt(kScreenStart);
        EXPECT_EQ(w.window.buttonShown, shown);
    }
}

// rfind(prefix, 0) == 0 tests whether a name starts with the prefix. With quietAlerts at 0, every
// item must be a background or a meta/ picture.
TEST_F(ScreenTest, EngineeringModeDrawsPicturesWithoutTexts) {
    ctx.quietAlerts = 0;
    for (std::int32_t state : {kScreenStart, kScreenFailed, 3, kScreenComplete}) {
        paintAt(state);
        for (const Drawn& d : drawn().drawn)
            EXPECT_TRUE(d.what.rfind("background", 0) == 0 || d.what.rfind("meta/", 0) == 0)
                << state << ": " << d.what;
    }
}

// onDrain runs inside the paint (painting is 1) and changes the state there. The picture follows
// state 19 at the start of the paint (20.png), but the caption follows the new state: "Complete",
// not "Updating".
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

// A minimised window draws nothing and leaves both flags as they were.
TEST_F(ScreenTest, MinimisedWindowOnlyLogsThePaint) {
    w.window.minimised = true;
    paintAt(kScreenStart);
    EXPECT_TRUE(drawn().drawn.empty());
    EXPECT_EQ(ctx.onlineVersionShown, 0);
    EXPECT_EQ(ctx.painting, 0);
}

// -2 and -1 read START, or MPTool in mpMode; 20 reads FINISH in either mode.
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
