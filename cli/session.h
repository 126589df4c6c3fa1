// One run of the command line: the context, its host, clock and HID backend, and the
// simulated boards when --sim asks for them.
#pragma once

#include <memory>
#include <string>

#include "cli/json_events.h"
#include "cli/options.h"
#include "cli/terminal_host.h"
#include "cli/traffic.h"
#include "cli/worker_host.h"
#include "core/context.h"
#include "firmware/ftp_client.h"
#include "sim/board_set.h"
#include "usb/shared_hid_backend.h"

namespace quorvix::cli {

class Session {
public:
    // Null after printing the reason when the options can't be set up.
    static std::unique_ptr<Session> Create(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Context& ctx() { return *ctx_; }
    // The terminal's host, or null with --json.
    const TerminalHost* terminalHost() const { return terminalHost_.get(); }
    Clock& clock() { return clock_; }
    const Options& options() const { return options_; }
    bool stderrIsTerminal() const { return StderrIsTerminal(); }
    // With --json: the events that stand for the terminal, and the host that tells them.
    BoardEvents* jsonEvents() { return jsonEvents_.get(); }
    WorkerHost* jsonHost() { return jsonHost_.get(); }
    // The simulated boards, or null on real USB.
    sim::BoardSet* boards() { return boards_.get(); }
    // The bus as a worker that updates the board of this id sees it, on a thread of its
    // own: a simulated board alone, or the system's HID shared with the other workers.
    HidBackend& workerBus(const std::string& boardId);

    // Prints the simulated boards' protocol violations (each makes the run a failure) and
    // writes their dumps when asked; gives the exit status.
    int finish(int status);

private:
    explicit Session(Options options);
    bool finishBoard(std::size_t index);

    Options options_;
    SystemClock clock_;
    std::unique_ptr<JsonEvents> jsonEvents_;
    std::unique_ptr<WorkerHost> jsonHost_;
    std::unique_ptr<TerminalHost> terminalHost_;
    std::unique_ptr<sim::BoardSet> boards_;
    std::unique_ptr<HidBackend> systemHid_;
    std::unique_ptr<SharedHidBackend> sharedHid_;
    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<Traffic> traffic_;
    std::unique_ptr<Context> ctx_;
};

}  // namespace quorvix::cli
