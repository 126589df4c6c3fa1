// The command line's global options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvix::cli {

struct Options {
    std::optional<std::string> sim;  // a simulated board instead of USB, or "replay:FILE"
    bool replayTiming = false;
    std::string record;  // the HID traffic's recording
    std::string pcap;    // and its capture for Wireshark
    std::string simDump;
    std::vector<std::string> simFaults;
    std::uint32_t simFrameUs = 0;
    std::string logPath = "log.htm";
    bool beta = false;
    std::string device;  // --device: a board's id or serial number
    bool all = false;    // --all: every attached board at once
    bool json = false;   // --json: one JSON object per line on standard output
    std::string logDir;  // --log-dir: the folder of the boards' logs with --all
    std::string command;
    std::vector<std::string> args;  // the command's own
};

enum class ParseOutcome { run, exitOk, usageError };

// Parses argv; --help and --version are answered here (exitOk).
ParseOutcome ParseOptions(int argc, char** argv, Options& options);

}  // namespace quorvix::cli
