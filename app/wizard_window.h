// What the wizard asks of its window beyond the Host services: the wizard button, the
// poll timer, the drawing surface, the window's own life and the fetch of the update
// that runs beside it. The Qt and the Windows windows implement it; the tests record it.
#pragma once

#include <string_view>

#include "app/latest_firmware_fetch.h"

namespace quorvix {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The window's drawing surface: what is drawn on it reaches the window at once.
class Canvas {
public:
    virtual ~Canvas() = default;
    // The background picture: a plain 640x480 copy, or scaled to 642x483 at 0,0.
    virtual void drawBackground(bool scaled) = 0;
    // A picture file (relative to the working directory) scaled into the rectangle; a
    // missing or unreadable file draws nothing.
    virtual void drawPicture(std::string_view file, int x, int y, int width, int height) = 0;
    // UTF-8 text in Arial (regular, points), left-aligned in the 640x480 rectangle that
    // starts at x,y; "\n" starts a new line.
    virtual void drawText(std::string_view text, double x, double y, Rgb colour, int points) = 0;
};

class WizardWindow {
public:
    virtual ~WizardWindow() = default;
    virtual Canvas& canvas() = 0;
    virtual bool isMinimised() const = 0;

    // Shows the wizard button and redraws it at once.
    virtual void showWizardButton() = 0;
    virtual void hideWizardButton() = 0;

    // Timer 1, the wizard's 300 ms poll and repaint tick.
    virtual void startPollTimer() = 0;
    virtual void stopPollTimer() = 0;

    virtual void bringToFront() = 0;
    // Handles the window's pending repaint, if any.
    virtual void refreshPending() = 0;
    // Redraws the whole window and its controls at once.
    virtual void redrawAll() = 0;

    // Ends the window (the program ends with it); the clean-up follows when the handler
    // that asked has returned.
    virtual void endDialog() = 0;
    // Starts the program's own file again, as a new process.
    virtual void startNewInstance() = 0;

    // Called on the fetch's worker thread once it has ended: post the window thread a
    // message whose handler calls OnLatestFirmwareFetched (app/latest_firmware_fetch.h).
    virtual void postFetchEnded() = 0;
    LatestFirmwareFetch& latestFirmware() { return latestFirmware_; }

private:
    LatestFirmwareFetch latestFirmware_;
};

}  // namespace quorvix
