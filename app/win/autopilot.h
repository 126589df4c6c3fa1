// Drives the Windows window for unattended demos and tests, on the shared plan: answers
// alert boxes, presses START once it shows, saves a picture of each new screen, and ends
// the run on the complete or the failed screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/autopilot_plan.h"

namespace quorvix::win {

class MainDialog;

class Autopilot {
public:
    // screenshotDir may be empty: then no pictures are saved.
    Autopilot(MainDialog& dialog, std::wstring screenshotDir);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Starts looking; the dialog's window must exist.
    void start();
    int result() const { return plan_.result(); }

private:
    struct PendingPicture {
        std::uint64_t dueMs;
        std::wstring name;
    };

    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD now);
    void look();
    void answerAlerts();
    void takeDuePictures(std::uint64_t nowMs);
    void press();

    MainDialog& dialog_;
    std::wstring screenshotDir_;
    AutopilotPlan plan_;
    std::uint64_t startedMs_ = 0;
    std::vector<PendingPicture> pictures_;
    bool running_ = false;
};

}  // namespace quorvix::win
