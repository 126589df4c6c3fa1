// The one main window: it renders the screens, forwards its events to the wizard and
// serves the operations as their Host.
#pragma once

#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/gui/image_canvas.h"
#include "app/wizard_window.h"
#include "core/context.h"
#include "core/platform.h"

class QProgressBar;
class QPushButton;

namespace quorvix::gui {

class WizardButton;

// Posted by the update's fetch from its worker thread when it has ended.
inline const QEvent::Type kFetchEndedEvent = static_cast<QEvent::Type>(QEvent::User + 1);

struct WindowOptions {
    // Tests tick the poll timer themselves (tickPollTimer) instead of a 300 ms timer.
    bool manualTimer = false;
    // Where the "meta" pictures are found (empty: the working directory).
    std::filesystem::path pictureBase{};
};

class MainWindow final : public QWidget, public Host, public WizardWindow {
public:
    explicit MainWindow(WindowOptions options = {});
    ~MainWindow() override;

    // Runs start-up against ctx (whose host is this window): the start screen is painted
    // and the update is fetched beside the window; show it right after.
    void start(Context& ctx, const std::string& programPath, const std::string& logPath);

    // The window has ended (exit, Escape, close box or FINISH).
    bool ended() const { return ended_; }

    // For tests and the demo's autopilot.
    const QImage& screen() const { return screen_; }
    WizardButton& wizardButton() { return *wizardButton_; }
    QPushButton* commandButton(int id) const;
    bool pollTimerActive() const;
    void tickPollTimer();
    void setEngineeringButtonsVisible(bool visible);

    // Host.
    void drainMessageQueue() override;
    int messageBox(std::string_view title, std::string_view text, AlertIcon icon) override;
    void showProgressBar() override;
    void setProgressBar(int position) override;
    void paint() override;
    void transferProgress(const TransferProgress& progress) override;
    void warning(std::string_view line) override;

    // WizardWindow.
    Canvas& canvas() override { return canvas_; }
    bool isMinimised() const override { return isMinimized(); }
    void showWizardButton() override;
    void hideWizardButton() override;
    void startPollTimer() override;
    void stopPollTimer() override;
    void bringToFront() override;
    void refreshPending() override;
    void redrawAll() override;
    void endDialog() override;
    void startNewInstance() override;
    void postFetchEnded() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // Shows what the wizard has just drawn, without running the paint routine again.
    void showDrawn();

    WindowOptions options_;
    Context* ctx_ = nullptr;
    QImage background_;  // drawn once: the screens' and the pressed button's
    QImage screen_;
    ImageCanvas canvas_;
    WizardButton* wizardButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    std::map<int, QPushButton*> commandButtons_;
    QTimer pollTimer_;
    bool manualTimerActive_ = false;
    QTimer moveEnded_;
    std::set<std::string> warned_;
    bool ended_ = false;
    // The next paint event only shows what the wizard drew; others run the paint routine.
    bool drawnPending_ = false;
    bool inPaintEvent_ = false;
};

}  // namespace quorvix::gui
