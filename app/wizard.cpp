/*
 * The wizard's handlers for the window's events, all working on the Context: the button, the poll
 * timer, the end of the firmware fetch, the end of a move and a click on the check mark.
 * ctx.STATUS_OF_PNG is the screen on show and picks what each handler does; a handler that changes
 * it repaints through the host. While the start screen shows, the timer polls for the boot loader;
 * the button starts the update, finishes, or returns from the failure screen to the start.
 */
#include "app/wizard.h"

#include "app/screen.h"
#include "app/shell.h"
#include "app/update_all.h"
#include "app/update_wrapper.h"
#include "diag/diag.h"
#include "firmware/temp_files.h"
#include "usb/identify.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix {

namespace {

constexpr Rgb kLabelChecked{255, 255, 255};
constexpr Rgb kLabelClear{136, 136, 136};

void StartPressed(Context& ctx, WizardWindow& window) {
    ctx.STATUS_OF_PNG = kScreenFirstStep;
    // -1 means no known product was found, which ends on the failure screen.
    if (findUsbProduct(ctx) == -1) {
        ctx.STATUS_OF_PNG = kScreenFailed;
        ctx.host.paint();
        return;
    }
    ctx.STATUS_OF_PNG = kScreenFirstStep;
    ctx.host.paint();
    RunUpdateAll(ctx, window);
}

void FinishPressed(Context& ctx, WizardWindow& window) {
    // In this mode a fresh copy of the program starts before this one exits.
    if (ctx.mpMode != 0) window.startNewInstance();
    DeleteTemporaryFiles();
    OnExitRequest(ctx, window);
}

void PollForBoard(Context& ctx, WizardWindow& window) {
    // Guards against re-entry: the message drains below can dispatch timer ticks, and OnTimerTick
    // polls only while this is 0.
    ctx.pollBusy = 1;
    ctx.aCodeDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
    // Once the boot loader opens, the button shows and polling stops until something restarts the
    // timer.
    if (ctx.aCodeDevice) {
        ctx.p3p4Seen = 0;
        ctx.host.paint();
        DrainMessageQueue(ctx);
        window.showWizardButton();
        window.stopPollTimer();
    }
    // The P3P4 device triggers one repaint; p3p4Seen stays 1 until the boot loader is found.
    if (ctx.p3p4Seen == 0 && IsDevicePresent(ctx, VIDPID_P3P4)) {
        ctx.p3p4Seen = 1;
        ctx.host.paint();
        DrainMessageQueue(ctx);
    }
    ctx.pollBusy = 0;
}

}  // namespace

void OnWizardButton(Context& ctx, WizardWindow& window) {
    switch (ctx.STATUS_OF_PNG) {
        case kScreenStart:
            StartPressed(ctx, window);
            break;
        case kScreenComplete:
            FinishPressed(ctx, window);
            break;
        case kScreenFailed:
            window.hideWizardButton();
            ctx.STATUS_OF_PNG = kScreenStart;
            ctx.host.paint();
            // The poll stopped when the boot loader was seen; the start screen waits for
            // it anew.
            window.startPollTimer();
            break;
        default:
            break;
    }
}

int RunUpdateAll(Context& ctx, WizardWindow& window) {
    window.startPollTimer();
    // A fetch that has not delivered the update ends on the failure screen with an alert, before
    // any update starts.
    if (!window.latestFirmware().await(ctx)) {
        ShowAlert(ctx, "ERROR (update server)",
                  "The update server has not finished sending the update.");
        ctx.STATUS_OF_PNG = kScreenFailed;
        ctx.host.paint();
        return 0;
    }
    return UpdateAll(ctx);
}

void OnLatestFirmwareFetched(Context& ctx, WizardWindow& window) {
    // Nothing to do when take reports no result; the start screen repaints only when no paint is
    // under way.
    if (!window.latestFirmware().take(ctx)) return;
    if (ctx.STATUS_OF_PNG == kScreenStart && ctx.painting == 0) ctx.host.paint();
}

void OnTimerTick(Context& ctx, WizardWindow& window) {
    DrainMessageQueue(ctx);
    // Without quiet alerts a tick only repaints what is pending.
    if (ctx.quietAlerts == 0) {
        window.refreshPending();
        return;
    }
    const std::int32_t state = ctx.STATUS_OF_PNG;
    // A screen at or after the failure screen is brought forward and painted once, when it differs
    // from the last one painted this way.
    if (state >= kScreenFailed && state != ctx.lastPaintedState && ctx.painting == 0) {
        ctx.lastPaintedState = state;
        window.bringToFront();
        ctx.host.paint();
        return;
    }
    if (state == kScreenStart && ctx.pollBusy == 0) PollForBoard(ctx, window);
}

void OnExitSizeMove(Context& ctx, WizardWindow& window) {
    const std::int32_t state = ctx.STATUS_OF_PNG;
    if ((state == kScreenStart || state == kScreenComplete) && ctx.aCodeDevice)
        window.showWizardButton();
    if (ctx.quietAlerts == 0) window.redrawAll();
}

// Inclusive bounds: (25, 450) hits, (41, 450) misses.
bool IsOnCheckMark(int x, int y) {
    return x >= 10 && x <= 40 && y >= 444 && y <= 470;
}

void OnLeftButtonDown(Context& ctx, WizardWindow& window, int x, int y) {
    if (ctx.STATUS_OF_PNG != kScreenStart || !IsOnCheckMark(x, y)) return;
    // Toggles between 0 and 1, then redraws only the mark and its label, white when checked and
    // grey when clear.
    ctx.compatChecked = ctx.compatChecked == 0 ? 1 : 0;
    const bool checked = ctx.compatChecked != 0;
    Canvas& canvas = window.canvas();
    canvas.drawPicture(checked ? kCheckCheckedFile : kCheckClearFile, kCheckMarkPlace.x,
                       kCheckMarkPlace.y, kCheckMarkPlace.width, kCheckMarkPlace.height);
    DrawScreenText(ctx, canvas, "Controller Compatibility Update", 42, 443,
                   checked ? kLabelChecked : kLabelClear, 12);
}

}  // namespace quorvix
