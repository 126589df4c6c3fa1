/*
 * Each timer tick answers any open alert box, then reads the screen state from ctx_.STATUS_OF_PNG
 * and whether the wizard button shows. It hands both to the plan and carries out the step the plan
 * returns on the window. A picture is taken only when the plan reports a state and button pair it
 * has not seen before. The timer stops on each of the three ending actions, so no look follows
 * them.
 */
#include "app/gui/autopilot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>

#include "app/gui/main_window.h"
#include "app/gui/wizard_button.h"

namespace quorvix::gui {

namespace {

void Say(const QString& line) {
    std::printf("autopilot: %s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

// main constructs this before window.start, so the timer already ticks during start-up and can
// answer its alerts. mkpath also creates any missing parent folders.
Autopilot::Autopilot(MainWindow& window, Context& ctx, QString screenshotDir)
    : window_(window), ctx_(ctx), screenshotDir_(std::move(screenshotDir)) {
    if (!screenshotDir_.isEmpty()) QDir().mkpath(screenshotDir_);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start(kAutopilotLookEveryMs);
    running_.start();
}

void Autopilot::look() {
    // This runs before the ended check, so a box that is still open after the window ends is
    // closed too. Timers keep firing inside a box's modal exec loop, which is what lets this reach
    // it.
    answerAlerts();
    if (window_.ended()) return;
    const int state = ctx_.STATUS_OF_PNG;
    const bool buttonShown = window_.wizardButton().isVisible();
    // The elapsed time is counted from the constructor's running_.start(), and the plan gives up
    // once it reaches the limit.
    const AutopilotStep step = plan_.look(state, buttonShown, running_.elapsed());
    if (step.snapshot) snapshot(state, buttonShown);
    switch (step.action) {
        case AutopilotAction::none:
            return;
        case AutopilotAction::pressStart:
            Say("pressing " + window_.wizardButton().caption());
            // Pressed from the event loop, not from this handler: the update runs inside
            // the press, and this timer must go on ticking under it to take the pictures.
            QTimer::singleShot(0, &window_.wizardButton(), &QAbstractButton::click);
            return;
        case AutopilotAction::pressFinish:
            Say("reached the complete screen");
            timer_.stop();
            window_.wizardButton().click();
            return;
        case AutopilotAction::endFailed:
            Say("reached the failed screen");
            timer_.stop();
            window_.endDialog();
            return;
        case AutopilotAction::giveUp:
            Say(QStringLiteral("no complete screen after %1 s, giving up")
                    .arg(kAutopilotLimitMs / 1000));
            timer_.stop();
            window_.endDialog();
            return;
    }
}

void Autopilot::answerAlerts() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        Say(QStringLiteral("alert \"%1\": %2").arg(box->windowTitle(), box->text()));
        // Pressing OK ends the box's exec, so MainWindow::messageBox returns 1.
        box->button(QMessageBox::Ok)->click();
    }
}

void Autopilot::snapshot(int state, bool buttonShown) {
    if (screenshotDir_.isEmpty()) return;
    // The state and the flag are captured by value, because the screen may have changed by the
    // time the delay ends. For example, state 3 with the button showing is saved as
    // dir/screen_3_button.png.
    QTimer::singleShot(kAutopilotSnapshotDelayMs, this, [this, state, buttonShown] {
        const QString name = QStringLiteral("%1/screen_%2%3.png")
                                 .arg(screenshotDir_)
                                 .arg(state)
                                 .arg(buttonShown ? "_button" : "");
        window_.grab().save(name, "PNG");
    });
}

}  // namespace quorvix::gui
