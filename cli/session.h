// One run of the command line: the context, its host, clock and HID backend, and the
// simulated board when --sim asks for one.
#pragma once

#include <memory>
#include <string>

#include "cli/options.h"
#include "cli/terminal_host.h"
#include "cli/traffic.h"
#include "core/context.h"
#include "firmware/ftp_client.h"
#include "sim/board_model.h"

namespace quorvix::cli {

class Session {
public:
    // Null after printing the reason when the options can't be set up.
    static std::unique_ptr<Session> Create(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Context& ctx() { return *ctx_; }
    const TerminalHost& host() const { return host_; }
    const Options& options() const { return options_; }
    // The simulated board, or null on real USB.
    sim::BoardModel* board() { return board_.get(); }

    // Prints the simulated board's protocol violations (each makes the run a failure) and
    // writes its dumps when asked; gives the exit status.
    int finish(int status);

private:
    explicit Session(Options options);

    Options options_;
    SystemClock clock_;
    TerminalHost host_{clock_};
    std::unique_ptr<sim::BoardModel> board_;
    std::unique_ptr<HidBackend> hid_;
    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<Traffic> traffic_;
    std::unique_ptr<Context> ctx_;
};

}  // namespace quorvix::cli
