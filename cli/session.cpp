#include "cli/session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/command.h"
#include "diag/diag.h"
#include "firmware/system_ftp.h"
#include "sim/sim_hid_backend.h"
#include "usb/system_hid.h"

namespace quorvix::cli {

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() = default;

std::unique_ptr<Session> Session::Create(const Options& options) {
    std::unique_ptr<Session> session(new Session(options));
    // A replayed recording's board takes the place of both backends.
    const bool replay = options.sim && IsReplay(*options.sim);
    if (options.sim && !replay) {
        sim::BoardConfig config = *sim::BoardConfigFor(*options.sim);
        for (const std::string& fault : options.simFaults) {
            std::string error;
            if (!config.faults.add(fault, error)) {
                std::fprintf(stderr, "quorvix-update: %s\n", error.c_str());
                return nullptr;
            }
        }
        session->board_ = std::make_unique<sim::BoardModel>(std::move(config), session->clock_);
        session->hid_ = std::make_unique<sim::SimHidBackend>(session->board_.get(), session->clock_,
                                                             options.simFrameUs);
    } else if (!replay) {
        session->hid_ = MakeSystemHidBackend();
    }
    session->traffic_ = Traffic::Create(options, session->clock_, session->hid_.get());
    if (!session->traffic_) return nullptr;
    session->ctx_ =
        std::make_unique<Context>(session->host_, session->clock_, session->traffic_->backend());
    Context& ctx = *session->ctx_;
    session->ftp_ = MakeSystemFtpClient();
    ctx.ftp = session->ftp_.get();
    ctx.debugToStderr = std::getenv("QUORVIX_DEBUG") != nullptr;
    ctx.betaMode = options.beta ? 1 : 0;
    OpenLog(ctx, options.logPath);
    return session;
}

int Session::finish(int status) {
    status = traffic_->finish(status, *ctx_);
    if (board_ == nullptr) return status;
    // The simulated board checks every report: a host that broke its protocol has not
    // succeeded, whatever it concluded itself.
    for (const sim::Violation& violation : board_->violations()) {
        std::fprintf(stderr, "quorvix-update: simulated board: VIOLATION %s\n",
                     sim::DescribeViolation(violation).c_str());
        status = kExitFailed;
    }
    if (options_.simDump.empty()) return status;
    std::error_code ec;
    std::filesystem::create_directories(options_.simDump, ec);
    std::string error;
    if (ec || !board_->writeDumps(options_.simDump, error)) {
        std::fprintf(stderr, "quorvix-update: --sim-dump: %s\n",
                     ec ? ec.message().c_str() : error.c_str());
        return kExitFailed;
    }
    return status;
}

}  // namespace quorvix::cli
