// The session's HID traffic: a board that answers from a recording (--sim=replay:FILE,
// --replay-timing), and the recording (--record FILE) and capture (--pcap FILE) of every
// call that crosses the HID interface.
#pragma once

#include <memory>
#include <string_view>

#include "cli/options.h"
#include "core/context.h"
#include "sim/replay_backend.h"
#include "usb/traffic_files.h"

namespace quorvix::cli {

inline constexpr std::string_view kReplayPrefix = "replay:";

// "replay:FILE" as the value of --sim.
bool IsReplay(std::string_view simBoard);

class Traffic {
public:
    // backend: the simulated board's or the system's, or null when the options replay a
    // recording. Null after printing the reason when a file can't be read or created.
    static std::unique_ptr<Traffic> Create(const Options& options, Clock& clock,
                                           HidBackend* backend);
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;
    ~Traffic();

    // The backend the session uses.
    HidBackend& backend() { return files_->backend(); }
    // Closes the context's devices and the files; a difference from the replayed recording,
    // or a file that lost a line, fails the run.
    int finish(int status, Context& ctx);

private:
    Traffic() = default;

    std::unique_ptr<sim::ReplayBackend> replay_;
    std::unique_ptr<TrafficFiles> files_;
};

}  // namespace quorvix::cli
