/*
 * Sets up the session's HID traffic. When the session passes no backend, it loads a recording and
 * replays it. It then wraps the backend in TrafficFiles, which records and captures calls as the
 * options ask. finish closes the context's devices and then the files, and a failed close or a
 * replay that differs from its recording makes the run fail.
 */
#include "cli/traffic.h"

#include <cstdio>
#include <string>

#include "cli/command.h"
#include "usb/system_hid.h"

namespace quorvix::cli {

namespace {

std::string BackendName(const Options& options) {
    // The name passed with the files is "replay", "sim:" with the board list, or the system
    // backend's name.
    if (options.sim && IsReplay(*options.sim)) return "replay";
    if (options.sim) return "sim:" + *options.sim;
    return std::string(kSystemHidBackendName);
}

}  // namespace

bool IsReplay(std::string_view simBoard) {
    // At least one char must follow the prefix, so a bare "replay:" is not a replay and goes to
    // the board list instead.
    return simBoard.size() > kReplayPrefix.size() && simBoard.starts_with(kReplayPrefix);
}

Traffic::~Traffic() = default;

std::unique_ptr<Traffic> Traffic::Create(const Options& options, Clock& clock,
                                         HidBackend* backend) {
    std::unique_ptr<Traffic> traffic(new Traffic());
    std::string error;
    if (backend == nullptr) {
        // A null backend is passed only when options.sim holds a replay, so the dereference has a
        // value.
        const std::string path = options.sim->substr(kReplayPrefix.size());
        auto calls = sim::LoadRecording(path, error);
        if (!calls) {
            std::fprintf(stderr, "quorvix-update: --sim=replay: %s\n", error.c_str());
            return nullptr;
        }
        traffic->replay_ = std::make_unique<sim::ReplayBackend>(std::move(*calls), path, clock,
                                                                options.replayTiming);
        backend = traffic->replay_.get();
    }
    traffic->files_ =
        TrafficFiles::Open({options.record, options.pcap}, *backend, clock,
                           "quorvix-update " QUORVIX_VERSION, BackendName(options), error);
    if (!traffic->files_) {
        std::fprintf(stderr, "quorvix-update: %s\n", error.c_str());
        return nullptr;
    }
    return traffic;
}

int Traffic::finish(int status, Context& ctx) {
    ctx.aCodeDevice.close();
    ctx.boardDevice.close();
    std::string error;
    // A file that fails to close fails the run, but the replay is still compared after it.
    if (!files_->close(error)) {
        std::fprintf(stderr, "quorvix-update: %s\n", error.c_str());
        status = kExitFailed;
    }
    if (replay_ == nullptr) return status;
    replay_->finish();
    // Any difference fails the run even when the status was 0 before.
    if (replay_->difference().empty()) return status;
    std::fprintf(stderr, "%s\n", replay_->difference().c_str());
    return kExitFailed;
}

}  // namespace quorvix::cli
