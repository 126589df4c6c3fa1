/*
 * Drives the dialog unattended from a timer on the dialog's window, which finds this object
 * through a window property. Each tick saves the pictures that are due and answers open alert
 * boxes. While the run lasts, it also asks the plan for a step from the state, the button's
 * visibility and the elapsed time. A step can queue a delayed screenshot and press the button or
 * end the dialog. The destructor removes the timer and the property, so a later tick finds no
 * object.
 */
#include "app/win/autopilot.h"

#include <cstdio>

#include "app/screen.h"
#include "app/win/alert_answerer.h"
#include "app/win/main_dialog.h"
#include "app/win/screenshot.h"
#include "core/windows_text.h"
#include "resources/windows/resource_ids.h"

namespace quorvix::win {

namespace {

constexpr UINT_PTR kAutopilotTimerId = 2;
constexpr const wchar_t* kSelfProperty = L"QuorvixAutopilot";

void Say(const std::string& line) {
    std::printf("autopilot: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

Autopilot::Autopilot(MainDialog& dialog, std::wstring screenshotDir)
    : dialog_(dialog), screenshotDir_(std::move(screenshotDir)) {
    // An existing folder makes the call fail; the result is ignored and pictures go into that
    // folder.
    if (!screenshotDir_.empty()) CreateDirectoryW(screenshotDir_.c_str(), nullptr);
}

Autopilot::~Autopilot() {
    // With the window already gone, there is no timer or property left to remove.
    if (dialog_.window() == nullptr) return;
    KillTimer(dialog_.window(), kAutopilotTimerId);
    RemovePropW(dialog_.window(), kSelfProperty);
}

void Autopilot::start() {
    startedMs_ = GetTickCount64();
    running_ = true;
    // Set before the timer, so that the first tick finds the object.
    SetPropW(dialog_.window(), kSelfProperty, this);
    SetTimer(dialog_.window(), kAutopilotTimerId, kAutopilotLookEveryMs, OnTimer);
}

void CALLBACK Autopilot::OnTimer(HWND window, UINT, UINT_PTR, DWORD) {
    // After the destructor removes the property, a pending tick does nothing.
    if (auto* self = static_cast<Autopilot*>(GetPropW(window, kSelfProperty))) self->look();
}

void Autopilot::look() {
    const std::uint64_t nowMs = GetTickCount64();
    // Pictures and alerts are handled even after the run has stopped; only the plan below is
    // skipped.
    takeDuePictures(nowMs);
    answerAlerts();
    if (!running_ || dialog_.ended()) return;
    const Context& ctx = *dialog_.context();
    const int state = ctx.STATUS_OF_PNG;
    const bool buttonShown = IsWindowVisible(dialog_.wizardButton()) != FALSE;
    const AutopilotStep step =
        plan_.look(state, buttonShown, static_cast<std::int64_t>(nowMs - startedMs_));
    if (step.snapshot && !screenshotDir_.empty()) {
        // State 20 with the button shown gives "<dir>/screen_20_button.png"; a repeat of the same
        // state overwrites it.
        const std::wstring name = screenshotDir_ + L"/screen_" + std::to_wstring(state) +
                                  (buttonShown ? L"_button" : L"") + L".png";
        // Taken later, so that the new screen has been painted first.
        pictures_.push_back({nowMs + kAutopilotSnapshotDelayMs, name});
    }
    switch (step.action) {
        case AutopilotAction::none:
            return;
        case AutopilotAction::pressStart:
            Say("pressing " + std::string(WizardButtonCaption(ctx)));
            press();
            return;
        case AutopilotAction::pressFinish:
            Say("reached the complete screen");
            // Cleared before the press, so later ticks stop asking the plan while the press runs.
            running_ = false;
            press();
            return;
        case AutopilotAction::endFailed:
            Say("reached the failed screen");
            running_ = false;
            dialog_.endDialog();
            return;
        case AutopilotAction::giveUp:
            // Integer division: the limit is shown in whole seconds.
            Say("no complete screen after " + std::to_string(kAutopilotLimitMs / 1000) +
                " s, giving up");
            running_ = false;
            dialog_.endDialog();
            return;
    }
}

// Pressed from the message loop, not from this timer: the update runs inside the press,
// and the timer must go on ticking under it to take the pictures.
void Autopilot::press() {
    // The button's handle goes in lParam, as a BN_CLICKED from the button itself would carry it.
    PostMessageW(dialog_.window(), WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog_.wizardButton()));
}

void Autopilot::answerAlerts() {
    for (const AnsweredAlert& alert : AnswerOpenAlerts(dialog_.window()))
        Say("alert \"" + alert.title + "\": " + alert.text);
}

void Autopilot::takeDuePictures(std::uint64_t nowMs) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        // Once the dialog has ended, pending pictures stay queued and are never saved.
        if (it->dueMs > nowMs || dialog_.ended()) {
            ++it;
            continue;
        }
        if (!SaveClientAreaPng(dialog_.window(), it->name))
            Say("could not save " + Utf8FromWide(it->name));
        it = pictures_.erase(it);
    }
}

}  // namespace quorvix::win
