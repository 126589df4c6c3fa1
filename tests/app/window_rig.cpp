/*
 * Drives the real Qt window for tests: WindowRig moves into a fresh directory, builds a simulated
 * board, its HID backend and a context on one clock, then starts and shows the window. Qt events
 * are handled only when settle() runs. tick() advances the simulated clock by one timer period and
 * fires the poll timer itself. AlertAnswerer records each visible message box and presses its OK
 * button, so the update's boxes never block a test.
 */
#include "tests/app/window_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/shell.h"
#include "app/wizard.h"
#include "diag/diag.h"
#include "tests/support/environment.h"
#include "tests/support/rig.h"

namespace quorvix::testing {

// Every 5 ms each visible top-level message box is recorded by title and text, then its OK button
// is clicked.
AlertAnswerer::AlertAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            seen.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer_.start(5);
}

WindowRig::WindowRig(const std::string& boardName, Options options)
    : dir(FreshDir()), previous_(std::filesystem::current_path()) {
    // The directory is entered before window.start, so the log and temporary files land in dir.
    std::filesystem::current_path(dir);
    if (options.meta) std::filesystem::create_directory_symlink(QUORVIX_META_DIR, dir / "meta");
    // No settings of the machine's own reach the test.
    SetEnvironment("XDG_CONFIG_HOME", (dir / "no-config").string());
    ClearEnvironment("QUORVIX_UPDATE_SERVER");
    ClearEnvironment("QUORVIX_UPDATE_FOLDER");
    server.reachable = options.serverReachable;
    server.answer = options.serverAnswer;
    // The board comes before the HID backend and the backend before the context, since each is
    // built on the one before; all share clock.
    board = std::make_unique<sim::BoardModel>(*sim::BoardConfigFor(boardName), clock);
    hid = std::make_unique<sim::SimHidBackend>(board.get(), clock);
    ctx = std::make_unique<Context>(window, clock, *hid);
    ctx->ftp = &server;
    window.start(*ctx, options.programPath, kLogFileName);
    window.show();
    settle();
    // Waiting for the fetch is optional, so tests can act while it still runs.
    if (options.waitForFetch) settleUntilFetched();
}

WindowRig::~WindowRig() {
    window.hide();
    // The clean-up runs before the directory is restored, so the temporary files it removes are
    // the ones in dir.
    CleanUpAtExit(*ctx, window);
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void WindowRig::tick() {
    clock.advanceMs(kWizardTimerPeriodMs);
    window.tickPollTimer();
    settle();
}

void WindowRig::settle() {
    QCoreApplication::processEvents();
}

bool WindowRig::settleUntilFetched() {
    // At most 500 rounds of 10 ms, about five seconds, with events handled in each round so the
    // end of the fetch is delivered.
    for (int i = 0; i < 500 && window.latestFirmware().pending(); ++i) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    settle();
    return !window.latestFirmware().pending();
}

std::string WindowRig::logText() const {
    // Read from dir, so the result does not depend on the current directory.
    std::ifstream file(dir / kLogFileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace quorvix::testing
