// The one main window on Windows: the dialog of template 102 with its hidden controls. It
// forwards its messages to the wizard's handlers and serves the operations as their Host.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/win/gdiplus_canvas.h"
#include "app/win/wizard_button.h"
#include "app/wizard_window.h"
#include "core/context.h"
#include "core/platform.h"

namespace quorvix::win {

class MainDialog final : public Host, public WizardWindow {
public:
    // Picture names resolve against pictureBase (empty: the working directory).
    explicit MainDialog(HINSTANCE instance, std::filesystem::path pictureBase = {});
    ~MainDialog() override;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // Creates the window from its template, for ctx (whose host is this dialog). False
    // when the window could not be made.
    bool create(Context& ctx);
    // Start-up: the mode flags, the log, the temporary files and the start screen.
    void start(const std::string& programPath, const std::string& logPath);
    // Handles messages until the window has ended, then destroys it.
    void run();

    bool ended() const { return ended_; }
    HWND window() const { return window_; }
    HWND wizardButton() const { return wizardButton_; }
    Context* context() const { return ctx_; }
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
    Canvas& canvas() override { return *canvas_; }
    bool isMinimised() const override;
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

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initDialog();
    void onCommand(int id, HWND control);
    void onPaint();
    // One message from the queue: the window's own keys first, then the dialog's keyboard
    // handling, then the message's window.
    void dispatch(MSG& message);
    bool handleKey(const MSG& message);

    HINSTANCE instance_;
    std::filesystem::path pictureBase_;
    Context* ctx_ = nullptr;
    HWND window_ = nullptr;
    HWND wizardButton_ = nullptr;
    HWND progressBar_ = nullptr;
    HDC windowDC_ = nullptr;
    HBRUSH background_ = nullptr;
    WizardButtonLook buttonLook_;
    std::unique_ptr<GdiplusCanvas> canvas_;
    std::set<std::string> warned_;
    bool ended_ = false;
};

}  // namespace quorvix::win
