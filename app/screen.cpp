/*
 * Paints the wizard screen that ctx.STATUS_OF_PNG selects and picks the wizard button's caption
 * from the same state. PaintScreen sends the start state (-2) to PaintStart, the failed state (-1)
 * to PaintFailed, and states 0 to 20 to PaintProgress. Each screen draws the scaled background, a
 * picture, the message band and its texts, and all texts go through DrawScreenText. PaintProgress
 * drains the message queue between its picture and its texts, so handlers can move the state in
 * the middle of a paint. The screens also show or hide the window's wizard button.
 */
#include "app/screen.h"

#include <cstring>
#include <string>

#include "app/update_wrapper.h"
#include "diag/diag.h"

namespace quorvix {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kTitleBlue{180, 220, 255};
constexpr Rgb kVersionBlue{75, 170, 243};

void Draw(Canvas& canvas, const char* file, PixelRect place) {
    canvas.drawPicture(file, place.x, place.y, place.width, place.height);
}

void DrawMessageBand(Canvas& canvas) {
    Draw(canvas, kMessageBandFile, kMessageBandPlace);
}

void PaintStart(Context& ctx, Canvas& canvas) {
    canvas.drawBackground(true);
    Draw(canvas, kStartOverlayFile, kStartOverlayPlace);
    DrawScreenText(ctx, canvas, "Firmware\nUpdate", 10, 10, kTitleBlue, 23);

    // The version is looked up beside the window (versionLookup set): its line follows
    // once it is known. The wizard writes the downloaded image from the first paint on.
    if (ctx.versionLookup == 0) {
        // strnlen stops at the array's end, so an unterminated buffer still gives a bounded
        // string; a buffer holding "1.2" and zeros gives "1.2".
        const std::string version(ctx.latestVersion.data(),
                                  strnlen(ctx.latestVersion.data(), ctx.latestVersion.size()));
        DrawScreenText(ctx, canvas, "The lastest version\n" + version, 15, 105, kVersionBlue, 11);
    }
    // Set on every start paint, even before the version line shows; UpdateAll reads it to write
    // the downloaded image ("file") instead of "rc".
    ctx.onlineVersionShown = 1;

    DrawMessageBand(canvas);
    DrawScreenText(ctx, canvas,
                   "Step1. Press PS and SHARE/SELECT at the same time.\n"
                   "Step2. While pressing connect USB to PC.",
                   10, 415, kWhite, 12);
}

void PaintFailed(Context& ctx, WizardWindow& window) {
    Canvas& canvas = window.canvas();
    canvas.drawBackground(true);
    Draw(canvas, kFailedPictureFile, kStepPicturePlace);
    DrawScreenText(ctx, canvas, "  Failed ", 265, 340, kWhite, 17);
    DrawMessageBand(canvas);
    DrawScreenText(ctx, canvas,
                   "The setup didn't finish and will restart.\n"
                   "(We suggest removing converter now)",
                   10, 415, kWhite, 12);
    window.showWizardButton();
}

// State 19 shows the last picture of the sequence (20); the complete screen lays its
// picture over picture 0.
int StepPictureFor(std::int32_t state) {
    if (state == kScreenLastStep) return kScreenComplete;
    if (state == kScreenComplete) return 0;
    // Steps 0 to 18 keep their own picture; state 7, for example, draws "meta/TP5/7.png".
    return state;
}

void PaintProgress(Context& ctx, WizardWindow& window) {
    Canvas& canvas = window.canvas();
    const std::int32_t state = ctx.STATUS_OF_PNG;
    // Every state but the complete one hides the button; the complete branch below shows it again.
    if (state != kScreenComplete) window.hideWizardButton();
    canvas.drawBackground(true);
    // State 19 gives "meta/TP5/20.png", and state 20 gives "meta/TP5/0.png", with complete.png
    // drawn over it below.
    const std::string step = "meta/TP5/" + std::to_string(StepPictureFor(state)) + ".png";
    canvas.drawPicture(step, kStepPicturePlace.x, kStepPicturePlace.y, kStepPicturePlace.width,
                       kStepPicturePlace.height);

    // Handlers run here and may move the state on; the texts follow the new one.
    DrainMessageQueue(ctx);
    // Read again after the drain: if a handler set the failed state (-1), neither branch matches
    // and only the old picture stays.
    const std::int32_t now = ctx.STATUS_OF_PNG;
    if (now >= kScreenFirstStep && now <= kScreenLastStep) {
        // Only step 0 omits "Updating", and only once cmd30Sent is set.
        if (!(now == kScreenFirstStep && ctx.cmd30Sent != 0))
            DrawScreenText(ctx, canvas, "Updating", 265, 340, kWhite, 17);
        DrawMessageBand(canvas);
        DrawScreenText(ctx, canvas, "DO NOT remove the QuorvixUnit", 10, 430, kWhite, 12);
        // Drawn over the white line at the same spot, so its first words show green.
        DrawScreenText(ctx, canvas, "DO NOT", 10, 430, kGreen, 12);
    } else if (now == kScreenComplete) {
        Draw(canvas, kCompletePictureFile, kStepPicturePlace);
        DrawScreenText(ctx, canvas, "Complete", 265, 340, kWhite, 17);
        DrawMessageBand(canvas);
        DrawScreenText(ctx, canvas, "Firmware successfully updated.", 10, 430, kWhite, 12);
        window.showWizardButton();
    }
    // Handlers queued while drawing run before PaintScreen clears the painting flag.
    DrainMessageQueue(ctx);
}

}  // namespace

void DrawScreenText(Context& ctx, Canvas& canvas, std::string_view text, double x, double y,
                    Rgb colour, int points) {
    // Texts show only while quietAlerts is nonzero; StartUp sets it to 1.
    if (ctx.quietAlerts == 0) return;
    canvas.drawText(text, x, y, colour, points);
}

void PaintScreen(Context& ctx, WizardWindow& window) {
    // Stays 1 through the nested queue drains of PaintProgress.
    ctx.painting = 1;
    LogF(ctx, "<font color=#e1e1e1>OnPaint(), STATUS_OF_PNG:%d</font>\n", ctx.STATUS_OF_PNG);
    // A minimised window draws nothing, but the state is still logged.
    if (!window.isMinimised()) {
        Canvas& canvas = window.canvas();
        canvas.drawBackground(false);
        const std::int32_t state = ctx.STATUS_OF_PNG;
        if (state == kScreenStart)
            PaintStart(ctx, canvas);
        else if (state == kScreenFailed)
            PaintFailed(ctx, window);
        else if (state >= kScreenFirstStep && state <= kScreenComplete)
            PaintProgress(ctx, window);
    }
    ctx.painting = 0;
}

std::string_view WizardButtonCaption(const Context& ctx) {
    if (ctx.STATUS_OF_PNG == kScreenComplete) return "FINISH";
    // FINISH wins over the mode: at state 20 even mpMode shows FINISH.
    return ctx.mpMode != 0 ? "MPTool" : "START";
}

}  // namespace quorvix
