/*
 * Builds a WindowSetup from the options in a fixed order: enter the state folder if asked, find
 * the picture base, make the HID backend, either a simulated board on the clock or the system's,
 * then open the traffic files over it. The first failure fills failure and returns nothing: status
 * 1 for the state folder, 2 for the traffic files.
 */
#include "app/window_setup.h"

#include <system_error>

#include "sim/sim_hid_backend.h"
#include "usb/system_hid.h"

namespace quorvix {

std::optional<WindowSetup> SetUpWindow(const WizardOptions& options, Clock& clock,
                                       const std::filesystem::path& programPath,
                                       const EnvironmentLookup& env, WindowSetupFailure& failure) {
    std::string error;
    if (options.stateFolder && !EnterWorkFolder(UserStateFolder(env), error)) {
        failure = {"can't work in the state folder: " + error, 1};
        return std::nullopt;
    }
    WindowSetup setup;
    std::error_code ec;
    // On failure current_path gives an empty path, which PictureBaseFolder receives as is.
    setup.pictureBase = PictureBaseFolder(std::filesystem::current_path(ec), programPath);
    if (options.simulate) {
        setup.board =
            std::make_unique<sim::BoardModel>(*sim::BoardConfigFor(*options.simulate), clock);
        setup.hid =
            std::make_unique<sim::SimHidBackend>(setup.board.get(), clock, options.simFrameUs);
    } else {
        setup.hid = MakeSystemHidBackend();
    }
    setup.traffic = TrafficFiles::Open(
        options.traffic, *setup.hid, clock, "quorvix-update-gui " QUORVIX_VERSION,
        options.simulate ? "sim:" + *options.simulate : std::string(kSystemHidBackendName), error);
    if (!setup.traffic) {
        failure = {error, 2};
        return std::nullopt;
    }
    return setup;
}

}  // namespace quorvix
