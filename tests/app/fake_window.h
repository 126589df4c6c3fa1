// A window that records what the wizard asks of it, and a canvas that records what is
// drawn, for the wizard's tests without a display.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/screen.h"
#include "app/wizard_window.h"
#include "tests/support/rig.h"

namespace quorvix::testing {

struct Drawn {
    std::string what;  // "background", "background scaled", a picture file or a text
    double x = 0;
    double y = 0;
    int width = 0;  // pictures
    int height = 0;
    Rgb colour{};  // texts
    int points = 0;

    friend bool operator==(const Drawn& a, const Drawn& b) {
        return a.what == b.what && a.x == b.x && a.y == b.y && a.width == b.width &&
               a.height == b.height && a.colour.red == b.colour.red &&
               a.colour.green == b.colour.green && a.colour.blue == b.colour.blue &&
               a.points == b.points;
    }
    // How a failing comparison names it.
    friend void PrintTo(const Drawn& d, std::ostream* out) {
        *out << '"' << d.what << "\" at " << d.x << ',' << d.y;
        if (d.width != 0) *out << ' ' << d.width << 'x' << d.height;
        if (d.points != 0)
            *out << ' ' << d.points << "pt rgb(" << d.colour.red << ',' << d.colour.green << ','
                 << d.colour.blue << ')';
    }
};

inline Drawn Picture(std::string file, int x, int y, int width, int height) {
    return {std::move(file), double(x), double(y), width, height};
}
inline Drawn Text(std::string text, double x, double y, Rgb colour, int points) {
    return {std::move(text), x, y, 0, 0, colour, points};
}

class RecordingCanvas final : public Canvas {
public:
    void drawBackground(bool scaled) override {
        drawn.push_back({scaled ? "background scaled" : "background"});
    }
    void drawPicture(std::string_view file, int x, int y, int width, int height) override {
        drawn.push_back(Picture(std::string(file), x, y, width, height));
    }
    void drawText(std::string_view text, double x, double y, Rgb colour, int points) override {
        drawn.push_back(Text(std::string(text), x, y, colour, points));
    }
    // Whether something with exactly this name or text was drawn.
    bool has(const std::string& what) const { return find(what) != nullptr; }
    const Drawn* find(const std::string& what) const {
        for (const Drawn& d : drawn)
            if (d.what == what) return &d;
        return nullptr;
    }

    std::vector<Drawn> drawn;
};

class FakeWindow final : public WizardWindow {
public:
    Canvas& canvas() override { return canvas_; }
    bool isMinimised() const override { return minimised; }
    void showWizardButton() override { buttonShown = true; }
    void hideWizardButton() override { buttonShown = false; }
    void startPollTimer() override { timerActive = true; }
    void stopPollTimer() override { timerActive = false; }
    void bringToFront() override { ++fronts; }
    void refreshPending() override { ++refreshes; }
    void redrawAll() override { ++redraws; }
    void endDialog() override { ended = true; }
    void startNewInstance() override { ++newInstances; }
    void postFetchEnded() override { fetchEnded = true; }

    RecordingCanvas& drawn() { return canvas_; }

    bool minimised = false;
    bool buttonShown = false;
    bool timerActive = false;
    bool ended = false;
    std::atomic<bool> fetchEnded = false;
    int fronts = 0;
    int refreshes = 0;
    int redraws = 0;
    int newInstances = 0;

private:
    RecordingCanvas canvas_;
};

// A rig whose host paints the screens on a fake window, as the real window does.
struct WizardRig {
    explicit WizardRig(const std::string& board = "none") : rig(board), ctx(*rig.ctx) {
        rig.host.onPaint = [this] {
            window.drawn().drawn.clear();
            PaintScreen(ctx, window);
        };
    }
    Rig rig;
    Context& ctx;
    FakeWindow window;
};

}  // namespace quorvix::testing
