// The wizard window's command-line options, the same on every system: Qt's window and the
// Windows window both take them, with one help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "usb/traffic_files.h"

namespace quorvix {

inline constexpr const char* kDefaultSimBoard = "ldrom-later";

struct WizardOptions {
    std::optional<std::string> simulate;  // the simulated board's name
    std::uint32_t simFrameUs = 0;
    bool autopilot = false;
    std::string screenshotDir;  // empty: no pictures
    TrafficFileNames traffic;
    bool stateFolder = false;  // work in the user's state folder, not the working directory
    bool help = false;
};

// args without the program's name. On a fault, error holds a one-line reason and the
// result is empty.
std::optional<WizardOptions> ParseWizardOptions(const std::vector<std::string>& args,
                                                std::string& error);

std::string WizardHelpText();

}  // namespace quorvix
