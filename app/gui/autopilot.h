// Drives the Qt window by the autopilot's plan for unattended demos: answers alert boxes,
// presses START once it shows, saves a picture of each new screen, and ends the run on the
// complete or the failed screen, or when the complete screen has not come in time.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/autopilot_plan.h"
#include "core/context.h"

namespace quorvix::gui {

class MainWindow;

class Autopilot final : public QObject {
public:
    // screenshotDir may be empty: then no pictures are saved.
    Autopilot(MainWindow& window, Context& ctx, QString screenshotDir);

    // 0 when the complete screen was reached, 1 otherwise.
    int result() const { return plan_.result(); }

private:
    void look();
    // Presses OK on an open alert box, after printing what it says.
    void answerAlerts();
    void snapshot(int state, bool buttonShown);

    MainWindow& window_;
    Context& ctx_;
    QString screenshotDir_;
    QTimer timer_;
    QElapsedTimer running_;
    AutopilotPlan plan_;
};

}  // namespace quorvix::gui
