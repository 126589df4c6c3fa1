// The window as a user meets it: the wizard from START to FINISH on the simulated board,
// the failed screen, Escape during an update, the check mark, the hidden engineering
// buttons, and the rendered screens at the places that matter.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <vector>

#include "app/dialog_template.h"
#include "app/gui/wizard_button.h"
#include "app/screen.h"
#include "app/update_wrapper.h"
#include "diag/diag.h"
#include "tests/app/window_rig.h"
#include "tools/pictures/pictures.h"

namespace quorvix::testing {
namespace {

// Clips the area to the image first, so a rectangle that reaches past the image's edge counts only
// the pixels that exist. QRect's right() and bottom() are inclusive, hence the <= bounds.
int CountPixels(const QImage& image, QRect area, const std::function<bool(QColor)>& wanted) {
    int count = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (wanted(image.pixelColor(x, y))) ++count;
    return count;
}

// Text is antialiased: its core pixels carry the colour itself.
std::function<bool(QColor)> Near(int r, int g, int b) {
    // Each channel may be off by at most 12. For example, Near(255, 255, 255) accepts (243, 250,
    // 255) but rejects (240, 255, 255), which is 15 away in red.
    return [=](QColor c) {
        return std::abs(c.red() - r) <= 12 && std::abs(c.green() - g) <= 12 &&
               std::abs(c.blue() - b) <= 12;
    };
}

// The smallest rectangle that holds every pixel where the two images differ.
QRect Difference(const QImage& a, const QImage& b) {
    // Starts as a null QRect, and uniting a null rectangle with another gives the other, so an
    // empty result means no pixel differs. Loops over a's size, so b must be at least as large.
    // Raw pixel values are compared, so both images need the same format.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Sets the state and paints at once, bypassing the timer, so the returned screen is that state's
// picture without any tick.
QImage ScreenAt(WindowRig& rig, std::int32_t state) {
    rig.ctx->STATUS_OF_PNG = state;
    rig.window.paint();
    return rig.screen();
}

void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton);
}

// Ticks until the wizard button shows, at most a few seconds of virtual time.
bool TickUntilButtonShows(WindowRig& rig) {
    // At most 20 ticks; each moves the clock by the timer's 300 ms period, so this waits about 6 s
    // of virtual time.
    for (int tick = 0; tick < 20 && !rig.window.wizardButton().isVisible(); ++tick)
        rig.tick();
    return rig.window.wizardButton().isVisible();
}

TEST(Window, StartsAsTheFixedWizardWindowWithEverythingHidden) {
    WindowRig rig("none");
    EXPECT_EQ(rig.window.windowTitle(), "QuorvixPadUnit");
    EXPECT_EQ(rig.window.frameGeometry().size(), QSize(kWindowWidth, kWindowHeight));
    EXPECT_EQ(rig.window.pos(), QPoint(0, 0));
    EXPECT_FALSE(rig.window.windowIcon().isNull());
    EXPECT_EQ(rig.window.wizardButton().geometry(), QRect(511, 415, 119, 53));
    EXPECT_FALSE(rig.window.wizardButton().isVisible());
    EXPECT_EQ(QFontMetrics(rig.window.wizardButton().font()).height(), 21);
    auto* bar = rig.window.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(100, 390, 440, 8));
    EXPECT_FALSE(bar->isVisible());
    // All 18 command buttons must exist from the start, even though none is visible.
    for (int id = 1; id <= 18; ++id) {
        QPushButton* button = rig.window.commandButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->isVisible()) << id;
    }
    // rfind with start position 0 can only match at the very beginning, so this checks that the
    // log starts with the pre tag.
    EXPECT_EQ(rig.logText().rfind("<pre>\n", 0), 0u);
}

TEST(Window, ControlShiftEShowsTheEngineeringButtonsAtTheirTemplatePlaces) {
    WindowRig rig("none");
    QTest::keyClick(&rig.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QPushButton* updateAll = rig.window.commandButton(7);
    EXPECT_TRUE(updateAll->isVisible());
    EXPECT_EQ(updateAll->text(), "U  P D A T E    A L L");
    // 267,125 and 92x34 dialog units in the template's font.
    EXPECT_EQ(updateAll->geometry(), QRect(401, 203, 138, 55));
    // The same key combination hides the buttons again.
    QTest::keyClick(&rig.window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(updateAll->isVisible());
}

TEST(Window, StartScreenShowsStartOnceTheBootLoaderIsPluggedIn) {
    WindowRig rig("ldrom-later");
    const QImage start = rig.screen();
    // The title, the latest version and the two steps, in their colours and rows.
    EXPECT_GT(CountPixels(start, QRect(10, 10, 150, 80), Near(180, 220, 255)), 100);
    EXPECT_GT(CountPixels(start, QRect(15, 105, 200, 45), Near(75, 170, 243)), 40);
    EXPECT_GT(CountPixels(start, QRect(10, 415, 460, 45), Near(255, 255, 255)), 300);
    // Fewer than 400 near-white pixels across the top band.
    EXPECT_EQ(CountPixels(start, QRect(0, 0, 642, 100), Near(255, 255, 255)) < 400, true);

    // The boot loader of "ldrom-later" arrives only after a delay, so the first tick still finds
    // no button.
    rig.tick();
    EXPECT_FALSE(rig.window.wizardButton().isVisible());
    ASSERT_TRUE(TickUntilButtonShows(rig));
    EXPECT_EQ(rig.window.wizardButton().caption(), "START");
    // The poll timer stops once the boot loader has been seen.
    EXPECT_FALSE(rig.window.pollTimerActive());
    // The caption is drawn in white in the middle of the red face.
    const QImage button = rig.window.wizardButton().grab().toImage();
    EXPECT_GT(CountPixels(button, QRect(20, 15, 80, 25), Near(255, 255, 255)), 40);
}

TEST(Window, TheWizardRunsFromStartToFinish) {
    WindowRig rig("ldrom-later");
    EXPECT_STREQ(rig.ctx->latestVersion.data(), "V1.07");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    // The whole update runs inside this click, so the state is already final when it returns.
    Click(rig.window.wizardButton());
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenComplete);
    // The streamed front() is evaluated only when the expectation fails, that is, when the list is
    // not empty.
    EXPECT_TRUE(rig.alerts.seen.empty()) << rig.alerts.seen.front().title;
    rig.tick();  // the complete screen is the timer's to paint
    EXPECT_TRUE(rig.window.wizardButton().isVisible());
    EXPECT_EQ(rig.window.wizardButton().caption(), "FINISH");
    const QImage complete = rig.screen();
    EXPECT_GT(CountPixels(complete, QRect(265, 340, 120, 30), Near(255, 255, 255)), 60);
    EXPECT_GT(CountPixels(complete, QRect(10, 430, 300, 25), Near(255, 255, 255)), 150);
    EXPECT_NE(rig.logText().find("<h1>Final-ckSum 0xaf25 SUCCESS</h1>"), std::string::npos);
    EXPECT_EQ(rig.board->aprom.size(), 30000u);

    // Writes a leftover tmp.hex into the rig's working directory so the test can see that FINISH
    // removes it.
    std::ofstream("tmp.hex") << "left over";
    Click(rig.window.wizardButton());
    EXPECT_TRUE(rig.window.ended());
    EXPECT_FALSE(std::filesystem::exists("tmp.hex"));
}

TEST(Window, AFailedStartLeadsThroughTheFailedScreenBackToTheStart) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    // With the boot loader gone, findUsb fails and raises the single alert checked below.
    rig.board->leaveBus(sim::Identity::ldrom);  // unplugged before START
    Click(rig.window.wizardButton());
    ASSERT_EQ(rig.alerts.seen.size(), 1u);
    EXPECT_EQ(rig.alerts.seen[0].title, "ERROR (in findUsb)");
    EXPECT_EQ(rig.alerts.seen[0].text, "VIDPID Uknow");
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenFailed);
    EXPECT_TRUE(rig.window.wizardButton().isVisible());
    EXPECT_EQ(rig.window.wizardButton().caption(), "START");
    const QImage failed = rig.screen();
    EXPECT_GT(CountPixels(failed, QRect(188, 90, 264, 242), Near(255, 70, 80)), 200);
    EXPECT_GT(CountPixels(failed, QRect(265, 340, 120, 30), Near(255, 255, 255)), 40);

    // The failed screen's button leads back to the start screen, where the button hides until the
    // poll finds the boot loader again.
    Click(rig.window.wizardButton());
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenStart);
    EXPECT_FALSE(rig.window.wizardButton().isVisible());

    // The start screen polls again: plugged back in, the boot loader brings START back.
    rig.tick();
    EXPECT_FALSE(rig.window.wizardButton().isVisible());
    // With a delay of 0, the boot loader is back on the bus at once, so the next poll finds it.
    rig.board->arriveAfter(sim::Identity::ldrom, 0);
    ASSERT_TRUE(TickUntilButtonShows(rig));
    EXPECT_EQ(rig.window.wizardButton().caption(), "START");
}

TEST(Window, WithoutADownloadTheWizardEndsOnTheFailedScreen) {
    WindowRig rig("ldrom", {.serverReachable = false});
    ASSERT_FALSE(rig.alerts.seen.empty());  // start-up could not reach the server
    // Start-up already produced alerts, so the transfer's own alert is counted from this mark.
    const std::size_t atStart = rig.alerts.seen.size();
    ASSERT_TRUE(TickUntilButtonShows(rig));
    Click(rig.window.wizardButton());
    EXPECT_GT(rig.alerts.seen.size(), atStart);  // the transfer could not open the image
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenFailed);
    EXPECT_TRUE(rig.window.wizardButton().isVisible());
    // Nothing was written to the board's application flash.
    EXPECT_TRUE(rig.board->aprom.empty());
}

TEST(Window, EscapeAndTheCloseBoxAreRefusedDuringAnUpdateOnly) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    bool triedMidway = false;
    bool endedMidway = false;
    QTimer watcher;
    // A 0 ms timer fires from the event loop that runs during the update. It acts once, at the
    // first state from 1 to 19, and tries both Escape and the close box.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const std::int32_t state = rig.ctx->STATUS_OF_PNG;
        if (triedMidway || state < 1 || state > 19) return;
        triedMidway = true;
        QTest::keyClick(&rig.window, Qt::Key_Escape);
        rig.window.close();
        endedMidway = rig.window.ended();
    });
    watcher.start(0);
    Click(rig.window.wizardButton());
    watcher.stop();
    ASSERT_TRUE(triedMidway);
    EXPECT_FALSE(endedMidway);
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenComplete);
    EXPECT_TRUE(rig.window.isVisible());

    // Once the update is complete, Escape ends the window.
    QTest::keyClick(&rig.window, Qt::Key_Escape);
    EXPECT_TRUE(rig.window.ended());
}

TEST(Window, AClickOnTheCheckMarkTogglesItUntilTheNextRepaint) {
    WindowRig rig("none");
    const QImage before = rig.screen();
    // The point (20, 450) lies inside the check mark's box, so the click toggles the mark on.
    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(20, 450));
    const QImage checked = rig.screen();
    EXPECT_TRUE(Difference(before, checked).intersects(QRect(15, 445, 25, 19)));
    EXPECT_GT(CountPixels(checked, QRect(42, 443, 300, 22), Near(255, 255, 255)), 100);

    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(20, 450));
    EXPECT_GT(CountPixels(rig.screen(), QRect(42, 443, 300, 22), Near(136, 136, 136)), 100);

    // x = 41 is one pixel past the box's right edge, so this click changes nothing. After two
    // toggles the mark is off again.
    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(41, 450));
    EXPECT_EQ(rig.ctx->compatChecked, 0);
    rig.window.paint();
    EXPECT_EQ(Difference(before, rig.screen()), QRect());
}

// Opens the gate when the test ends, before the rig waits for the fetch behind it.
struct OpenAtEnd {
    // Holds a reference, so the gate must outlive this object.
    Gate& gate;
    // Declared after the rig, so this is destroyed first and opens the gate before the rig's
    // destructor waits on the fetch.
    ~OpenAtEnd() { gate.open(); }
};

TEST(Window, ShowsAtOnceWhileTheUpdateServerIsSilentAndTheVersionFollows) {
    Gate serverAnswer;
    WindowRig rig("ldrom", {.waitForFetch = false, .serverAnswer = &serverAnswer});
    const OpenAtEnd openAtEnd{serverAnswer};
    EXPECT_TRUE(rig.window.isVisible());
    const QImage start = rig.screen();
    EXPECT_GT(CountPixels(start, QRect(10, 10, 150, 80), Near(180, 220, 255)), 100);
    EXPECT_GT(CountPixels(start, QRect(10, 415, 460, 45), Near(255, 255, 255)), 300);
    // While the server is silent, the version row shows almost none of its blue.
    EXPECT_LT(CountPixels(start, QRect(15, 105, 200, 45), Near(75, 170, 243)), 10);
    // The window goes on meanwhile: the poll finds the boot loader.
    ASSERT_TRUE(TickUntilButtonShows(rig));

    serverAnswer.open();
    // Fails if the fetch's result is not taken within a few seconds.
    ASSERT_TRUE(rig.settleUntilFetched());
    EXPECT_STREQ(rig.ctx->latestVersion.data(), "V1.07");
    EXPECT_GT(CountPixels(rig.screen(), QRect(15, 105, 200, 45), Near(75, 170, 243)), 40);
    EXPECT_TRUE(rig.alerts.seen.empty());
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Searching again from at + 1 counts overlapping matches; for example, "aa" occurs twice in
    // "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(Window, RepaintsItDidNotDrawForRunThePaintRoutine) {
    WindowRig rig("none");
    // The wizard's own paint is shown as drawn, not painted a second time.
    ScreenAt(rig, 5);
    rig.settle();
    // The wizard's paint of state 5 must be logged once; settle must not paint it a second time.
    EXPECT_EQ(Occurrences(rig.logText(), "OnPaint(), STATUS_OF_PNG:5<"), 1u);
    ScreenAt(rig, kScreenStart);
    rig.settle();

    const QImage before = rig.screen();
    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, QPoint(20, 450));
    rig.settle();
    ASSERT_NE(Difference(before, rig.screen()), QRect());
    // A repaint that the platform asks for draws the start screen anew, without the mark.
    rig.window.repaint();
    EXPECT_EQ(Difference(before, rig.screen()), QRect());

    // In engineering mode the timer draws nothing itself; a state set meanwhile shows at
    // the repaint after an alert box.
    rig.ctx->quietAlerts = 0;
    rig.ctx->STATUS_OF_PNG = kScreenFailed;
    rig.tick();
    // No red step picture yet: the failed state has been set but not painted.
    EXPECT_EQ(CountPixels(rig.screen(), QRect(188, 90, 264, 242), Near(255, 70, 80)), 0);
    ShowAlert(*rig.ctx, "ERROR (test)", "a box over the window");
    rig.tick();
    EXPECT_GT(CountPixels(rig.screen(), QRect(188, 90, 264, 242), Near(255, 70, 80)), 200);
}

TEST(Window, ThePressedButtonShowsTheBackgroundsTopLeftCorner) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    gui::WizardButton& button = rig.window.wizardButton();
    button.setDown(true);
    // Both images are converted to RGB32 because Difference compares raw pixel values.
    const QImage pressed = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    button.setDown(false);
    const QImage corner =
        pictures::Background().copy(0, 0, 119, 53).convertToFormat(QImage::Format_RGB32);
    // Above the caption the face is the background's corner, pixel for pixel.
    const QRect aboveCaption(0, 0, 119, 12);
    EXPECT_EQ(Difference(pressed.copy(aboveCaption), corner.copy(aboveCaption)), QRect());
    const QImage normal = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The unpressed face differs from the background's corner.
    EXPECT_NE(Difference(normal.copy(aboveCaption), corner.copy(aboveCaption)), QRect());
}

TEST(Window, EnterPressesStartAndSpacePressesFinish) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    gui::WizardButton& button = rig.window.wizardButton();
    // The wizard button holds the keyboard focus, so the key clicks below reach it.
    EXPECT_EQ(rig.window.focusWidget(), &button);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenComplete);
    rig.tick();
    ASSERT_EQ(button.caption(), "FINISH");
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_TRUE(rig.window.ended());
}

TEST(Window, TheTimerAdvancesTheProgressPicturesDuringATransferWithStartHidden) {
    WindowRig rig("ldrom");
    ASSERT_TRUE(TickUntilButtonShows(rig));
    const QRect stepPlace(188, 90, 264, 242);
    std::vector<int> paintedStates;
    std::vector<QImage> stepPictures;
    bool buttonShownDuringUpdate = false;
    QTimer timer;
    // The rig's window runs on a manual timer, so this 0 ms timer drives the poll tick itself
    // during the update. It records each newly painted state together with the step area's
    // picture.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        rig.window.tickPollTimer();
        const std::int32_t state = rig.ctx->STATUS_OF_PNG;
        // From the first step the transfer reports (the button hides with step 0's paint).
        if (state >= 1 && state <= 19 && rig.window.wizardButton().isVisible())
            buttonShownDuringUpdate = true;
        if (paintedStates.empty() || rig.ctx->lastPaintedState != paintedStates.back()) {
            paintedStates.push_back(rig.ctx->lastPaintedState);
            stepPictures.push_back(rig.screen().copy(stepPlace));
        }
    });
    timer.start(0);
    Click(rig.window.wizardButton());
    timer.stop();

    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, kScreenComplete);
    EXPECT_FALSE(buttonShownDuringUpdate);
    // At least 10 distinct painted states. Each must be higher than the one before and show a
    // different picture.
    ASSERT_GE(paintedStates.size(), 10u);
    for (std::size_t i = 1; i < paintedStates.size(); ++i) {
        EXPECT_GT(paintedStates[i], paintedStates[i - 1]);
        EXPECT_NE(stepPictures[i], stepPictures[i - 1]) << "state " << paintedStates[i];
    }
}

TEST(Window, StepPicturesLieAt188x90AndAdvance) {
    WindowRig rig("none");
    const QImage five = ScreenAt(rig, 5);
    const QImage ten = ScreenAt(rig, 10);
    const QRect changed = Difference(five, ten);
    EXPECT_FALSE(changed.isEmpty());
    // Everything that differs between the two step screens lies inside the step picture's place.
    EXPECT_TRUE(QRect(188, 90, 264, 242).contains(changed)) << changed.x() << "," << changed.y();
    // "DO NOT" in green at the start of the warning line.
    EXPECT_GT(CountPixels(five, QRect(10, 430, 70, 25), Near(0, 255, 0)), 40);
    // Green stops before x = 90, so only the opening words of the warning are green.
    EXPECT_EQ(CountPixels(five, QRect(90, 430, 200, 25), Near(0, 255, 0)), 0);
}

TEST(Window, WithoutTheMetaFolderOnlyTheBackgroundAndTextsShow) {
    WindowRig rig("none", {.meta = false});
    // Without pictures, two different steps render identically.
    EXPECT_EQ(Difference(ScreenAt(rig, 5), ScreenAt(rig, 10)), QRect());
    EXPECT_GT(
        CountPixels(ScreenAt(rig, kScreenComplete), QRect(265, 340, 120, 30), Near(255, 255, 255)),
        60);
}

TEST(Window, MpModeFromTheProgramsFolderNamesTheButtonMPTool) {
    // The program path's folder name alone switches the button caption to MPTool.
    WindowRig rig("ldrom", {.programPath = "/opt/factory_MP/quorvix-update-gui"});
    ASSERT_TRUE(TickUntilButtonShows(rig));
    EXPECT_EQ(rig.window.wizardButton().caption(), "MPTool");
}

}  // namespace
}  // namespace quorvix::testing
