// What both wizard windows set up from their options before the window opens: the folder
// they work in, where their pictures are, the board (simulated, or the system's HID) and
// the recording and capture of its traffic.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/wizard_options.h"
#include "app/work_folders.h"
#include "core/platform.h"
#include "sim/board_model.h"
#include "usb/hid.h"
#include "usb/traffic_files.h"

namespace quorvix {

struct WindowSetup {
    std::filesystem::path pictureBase;
    std::unique_ptr<sim::BoardModel> board;  // none without --simulate
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<TrafficFiles> traffic;  // its backend() is the one to use

    // The board's HID as the session sees it (through the traffic files' tap).
    HidBackend& backend() { return traffic->backend(); }
};

struct WindowSetupFailure {
    std::string text;  // one line for the user, without the program's name
    int exitStatus;
};

// programPath: the program's own path, for the installed pictures. env: the environment,
// for the state folder.
std::optional<WindowSetup> SetUpWindow(const WizardOptions& options, Clock& clock,
                                       const std::filesystem::path& programPath,
                                       const EnvironmentLookup& env, WindowSetupFailure& failure);

}  // namespace quorvix
