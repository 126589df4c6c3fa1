// The real window on the simulated board and a virtual clock, with an update server in
// memory, in a working directory of its own that holds the "meta" pictures; alert boxes
// are answered as a user would.
#pragma once

#include <QImage>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/main_window.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "tests/app/local_update_server.h"
#include "tests/support/virtual_clock.h"

namespace quorvix::testing {

struct SeenAlert {
    std::string title;
    std::string text;
};

// Presses OK on every message box that opens, and remembers what it said.
class AlertAnswerer {
public:
    AlertAnswerer();
    std::vector<SeenAlert> seen;

private:
    QTimer timer_;
};

class WindowRig {
public:
    // board: as --simulate names it; meta: whether the working directory has the pictures.
    struct Options {
        bool meta = true;
        std::string programPath = "/opt/quorvix/quorvix-update-gui";
        bool serverReachable = true;
        // Whether the rig waits for the update's fetch (and its boxes) before the test.
        bool waitForFetch = true;
        Gate* serverAnswer = nullptr;  // see LocalUpdateServer::answer
    };
    explicit WindowRig(const std::string& board) : WindowRig(board, Options{}) {}
    WindowRig(const std::string& board, Options options);
    ~WindowRig();

    // One tick of the 300 ms timer, after the clock has moved on by its period.
    void tick();
    // Lets the window handle what is pending.
    void settle();
    // Lets the window handle its messages until the fetch's result is taken; false if
    // that has not happened within a few seconds.
    bool settleUntilFetched();
    std::string logText() const;
    QImage screen() const { return window.screen(); }

    std::filesystem::path dir;
    LocalUpdateServer server;
    VirtualClock clock;
    std::unique_ptr<sim::BoardModel> board;
    std::unique_ptr<sim::SimHidBackend> hid;
    gui::MainWindow window{gui::WindowOptions{.manualTimer = true}};
    std::unique_ptr<Context> ctx;
    AlertAnswerer alerts;

private:
    std::filesystem::path previous_;
};

}  // namespace quorvix::testing
