/*
 * Turns the command-line arguments into WizardOptions in one left-to-right pass and builds the
 * usage text. An option that takes a value consumes the next argument, so a value option with
 * nothing after it falls through to the unknown-option error. The first unknown argument or bad
 * number stops parsing with a one-line reason and no result. The simulated board's name is checked
 * once, after every argument has been read.
 */
#include "app/wizard_options.h"

#include <charconv>

#include "app/work_folders.h"
#include "sim/board_model.h"

namespace quorvix {

namespace {

// std::from_chars into an unsigned type takes decimal digits only, with no sign, space or prefix:
// "1000" gives 1000, "10x" stops at the x and fails, and "4294967296" overflows and fails.
bool ParseMicroseconds(const std::string& text, std::uint32_t& out) {
    const char* end = text.data() + text.size();
    const auto [at, fault] = std::from_chars(text.data(), end, out);
    // Every character must be consumed, so trailing text fails even when a number was read.
    return fault == std::errc() && at == end && !text.empty();
}

}  // namespace

std::optional<WizardOptions> ParseWizardOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    WizardOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // With args {"--record"}, i is 0 and 0 + 1 < 1 is false, so the result is "unknown option:
        // --record".
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--simulate") {
            options.simulate = kDefaultSimBoard;
        } else if (arg.starts_with("--simulate=")) {
            // 11 is the length of "--simulate=", so "--simulate=app" selects "app".
            options.simulate = arg.substr(11);
        } else if (arg == "--sim-frame-us" && hasValue) {
            // The ++i consumes the value so that the loop does not read it again as an option.
            if (!ParseMicroseconds(args[++i], options.simFrameUs)) {
                error = "--sim-frame-us takes microseconds";
                return std::nullopt;
            }
        } else if (arg == "--autopilot") {
            options.autopilot = true;
        } else if (arg == "--screenshots" && hasValue) {
            options.screenshotDir = args[++i];
        } else if (arg == "--record" && hasValue) {
            options.traffic.record = args[++i];
        } else if (arg == "--pcap" && hasValue) {
            options.traffic.pcap = args[++i];
        } else if (arg == "--state-folder") {
            options.stateFolder = true;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    // A later --simulate replaces an earlier one, so only the last name given is checked.
    if (options.simulate && !sim::BoardConfigFor(*options.simulate)) {
        error = "unknown simulated board: " + *options.simulate;
        return std::nullopt;
    }
    return options;
}

std::string WizardHelpText() {
    // The layout is fixed when the program is built, so the help names the state folder of this
    // build's system only.
    const std::string stateFolder = kThisInstallLayout == InstallLayout::windows
                                        ? "%LOCALAPPDATA%\\quorvix-update"
                                        : "~/.local/state/quorvix-update";
    return std::string(
               "usage: quorvix-update-gui [--simulate[=BOARD]] [--sim-frame-us N] [--autopilot]\n"
               "                          [--screenshots DIR] [--record FILE] [--pcap FILE]\n"
               "                          [--state-folder]\n\n"
               "The QuorvixPadUnit firmware update wizard. Pictures are read from the folder "
               "\"meta\"\n"
               "in the working directory, else from the installed one; the debug log "
               "\"log.htm\" and\n"
               "the downloads are written to the working directory.\n\n"
               "  --simulate[=BOARD]  a simulated board instead of USB (default ") +
           kDefaultSimBoard + "); BOARD one of\n                      " +
           std::string(sim::kBoardNames) +
           "\n"
           "  --sim-frame-us N    pace the simulated board's reports to N-microsecond frames\n"
           "  --autopilot         press START when it shows and end on the complete screen\n"
           "                      (exit status 0) or the failed screen (1)\n"
           "  --screenshots DIR   with --autopilot, save a picture of each screen into DIR\n"
           "  --record FILE       record every HID call into FILE, one JSON object a line\n"
           "  --pcap FILE         capture the reports into FILE for Wireshark (pcap, Linux USB)\n"
           "  --state-folder      work in the user's own folder (" +
           stateFolder +
           ")\n"
           "                      instead of the working directory\n"
           "  Ctrl+Shift+E        in the window: show or hide the engineering buttons\n";
}

}  // namespace quorvix
