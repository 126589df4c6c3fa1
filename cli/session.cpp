/*
 * Builds a command-line run's objects in an order where each needs the one before. First comes the
 * HID backend: simulated boards from --sim, the system's HID wrapped for sharing, or none for a
 * replay. Then come the Traffic that records or replays over it, the host, and the Context on
 * Traffic's backend, with its FTP client and log. finish closes the traffic first, then checks
 * each simulated board's violations and writes its dumps. Any violation or dump error turns the
 * exit status into kExitFailed.
 */
#include "cli/session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/command.h"
#include "diag/diag.h"
#include "firmware/system_ftp.h"
#include "usb/system_hid.h"

namespace quorvix::cli {

namespace {

std::unique_ptr<sim::BoardSet> MakeBoards(const Options& options, Clock& clock) {
    std::string error;
    // Faults are added one by one, and the loop stops at the first one that fails.
    auto configs = sim::ParseBoardList(*options.sim, error);
    for (const std::string& fault : options.simFaults) {
        if (!configs || !sim::AddBoardFault(*configs, fault, error)) break;
    }
    // Failure of either the list or a fault is detected by the error text, not by configs.
    if (!error.empty()) {
        std::fprintf(stderr, "quorvix-update: %s\n", error.c_str());
        return nullptr;
    }
    return std::make_unique<sim::BoardSet>(std::move(*configs), clock, options.simFrameUs);
}

}  // namespace

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() = default;

std::unique_ptr<Session> Session::Create(const Options& options) {
    // new is used because the constructor is private.
    std::unique_ptr<Session> session(new Session(options));
    // A replayed recording's board takes the place of both backends.
    const bool replay = options.sim && IsReplay(*options.sim);
    // bus stays null for a replay, which makes Traffic::Create load the recording instead.
    HidBackend* bus = nullptr;
    if (options.sim && !replay) {
        session->boards_ = MakeBoards(options, session->clock_);
        if (!session->boards_) return nullptr;
        bus = &session->boards_->bus();
    } else if (!replay) {
        session->systemHid_ = MakeSystemHidBackend();
        // systemHid_ is declared before sharedHid_, so it is destroyed after the wrapper that
        // refers to it.
        session->sharedHid_ = std::make_unique<SharedHidBackend>(*session->systemHid_);
        bus = session->sharedHid_.get();
    }
    session->traffic_ = Traffic::Create(options, session->clock_, bus);
    if (!session->traffic_) return nullptr;
    Host* host = nullptr;
    if (options.json) {
        session->jsonEvents_ = std::make_unique<JsonEvents>(session->clock_);
        session->jsonHost_ = std::make_unique<WorkerHost>(*session->jsonEvents_, "");
        host = session->jsonHost_.get();
    } else {
        session->terminalHost_ = std::make_unique<TerminalHost>(session->clock_);
        host = session->terminalHost_.get();
    }
    // ctx_ is the last member, so it is destroyed first while the host, clock and backend it
    // refers to still exist.
    session->ctx_ = std::make_unique<Context>(*host, session->clock_, session->traffic_->backend());
    Context& ctx = *session->ctx_;
    session->ftp_ = MakeSystemFtpClient();
    ctx.ftp = session->ftp_.get();
    // Any value of QUORVIX_DEBUG, even an empty one, turns this on.
    ctx.debugToStderr = std::getenv("QUORVIX_DEBUG") != nullptr;
    ctx.betaMode = options.beta ? 1 : 0;
    OpenLog(ctx, options.logPath);
    return session;
}

HidBackend& Session::workerBus(const std::string& boardId) {
    if (!boards_) return *sharedHid_;
    const auto index = boards_->find(boardId);
    // An id that names no simulated board falls back to the boards' common bus.
    return index ? boards_->backend(*index) : boards_->bus();
}

int Session::finish(int status) {
    // Traffic finishes first, so the context's devices are closed before the boards are checked.
    status = traffic_->finish(status, *ctx_);
    if (!boards_) return status;
    for (std::size_t i = 0; i < boards_->size(); ++i) {
        // Every board is checked even after one fails, so all violations are printed.
        if (!finishBoard(i)) status = kExitFailed;
    }
    return status;
}

bool Session::finishBoard(std::size_t index) {
    sim::BoardModel& board = boards_->board(index);
    const bool several = boards_->size() > 1;
    const std::string& port = boards_->port(index);
    // The port is named only when there are several boards.
    const std::string who = several ? "simulated board " + port : "simulated board";
    // The simulated board checks every report: a host that broke its protocol has not
    // succeeded, whatever it concluded itself.
    bool ok = true;
    for (const sim::Violation& violation : board.violations()) {
        std::fprintf(stderr, "quorvix-update: %s: VIOLATION %s\n", who.c_str(),
                     sim::DescribeViolation(violation).c_str());
        ok = false;
    }
    if (options_.simDump.empty()) return ok;
    // With several boards, each gets a subfolder, for example dump "out" and port "3" give
    // "out/3".
    const std::string dir = several ? options_.simDump + "/" + port : options_.simDump;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    // A failed dump fails the board even when it had no violations.
    if (ec || !board.writeDumps(dir, error)) {
        std::fprintf(stderr, "quorvix-update: --sim-dump: %s\n",
                     ec ? ec.message().c_str() : error.c_str());
        return false;
    }
    return ok;
}

}  // namespace quorvix::cli
