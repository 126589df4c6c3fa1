#include "app/gui/autopilot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>

#include "app/gui/main_window.h"
#include "app/gui/wizard_button.h"
#include "app/screen.h"
#include "app/update_wrapper.h"

namespace quorvix::gui {

namespace {
constexpr int kLookEveryMs = 100;
// How long a screen with the button stays up before the autopilot presses it, so that a
// person watching can read it.
constexpr int kReadTicks = 15;
constexpr int kSnapshotDelayMs = 450;
}  // namespace

Autopilot::Autopilot(MainWindow& window, Context& ctx, QString screenshotDir)
    : window_(window), ctx_(ctx), screenshotDir_(std::move(screenshotDir)) {
    if (!screenshotDir_.isEmpty()) QDir().mkpath(screenshotDir_);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start(kLookEveryMs);
    running_.start();
}

void Autopilot::look() {
    answerAlerts();
    if (window_.ended()) return;
    if (running_.hasExpired(kAutopilotLimitMs)) {
        std::printf("autopilot: no complete screen after %d s, giving up\n",
                    kAutopilotLimitMs / 1000);
        std::fflush(stdout);
        timer_.stop();
        window_.endDialog();
        return;
    }
    const int state = ctx_.STATUS_OF_PNG;
    const bool buttonShown = window_.wizardButton().isVisible();
    if (seen_.insert({state, buttonShown}).second) snapshot(state, buttonShown);
    if (!buttonShown || ++startVisibleTicks_ < kReadTicks) return;
    startVisibleTicks_ = 0;
    if (state == kScreenStart) {
        std::printf("autopilot: pressing %s\n", qPrintable(window_.wizardButton().caption()));
        // Pressed from the event loop, not from this handler: the update runs inside the
        // press, and this timer must go on ticking under it to take the pictures.
        QTimer::singleShot(0, &window_.wizardButton(), &QAbstractButton::click);
    } else if (state == kScreenComplete || state == kScreenFailed) {
        completed_ = state == kScreenComplete;
        std::printf("autopilot: reached the %s screen\n", completed_ ? "complete" : "failed");
        timer_.stop();
        if (completed_)
            window_.wizardButton().click();
        else
            window_.endDialog();
    }
    std::fflush(stdout);
}

void Autopilot::answerAlerts() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        std::printf("autopilot: alert \"%s\": %s\n", qPrintable(box->windowTitle()),
                    qPrintable(box->text()));
        std::fflush(stdout);
        box->button(QMessageBox::Ok)->click();
    }
}

void Autopilot::snapshot(int state, bool buttonShown) {
    if (screenshotDir_.isEmpty()) return;
    // The timer repaints a new state at its next tick: look a little later.
    QTimer::singleShot(kSnapshotDelayMs, this, [this, state, buttonShown] {
        const QString name = QStringLiteral("%1/screen_%2%3.png")
                                 .arg(screenshotDir_)
                                 .arg(state)
                                 .arg(buttonShown ? "_button" : "");
        window_.grab().save(name, "PNG");
    });
}

}  // namespace quorvix::gui
