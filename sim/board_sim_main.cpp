// quorvix-board-sim: the simulated board as HID devices of the kernel (/dev/uhid), so
// that the updater and any other HID program find it as if it were plugged in.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "sim/board_model.h"
#include "sim/board_set.h"
#include "sim/faults.h"
#include "sim/uhid_presenter.h"

namespace {

using namespace quorvix;

// 0 for a normal stop or --help, 1 when serving or dumping failed or the host broke the protocol,
// and 2 for bad arguments.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Written only by the signal handler and read by Serve's loop. It is volatile sig_atomic_t so that
// the write made in the handler is seen by that loop.
volatile sig_atomic_t stopRequested = 0;

void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

// An empty dumpDir means nothing is dumped, and no idleExitSeconds means the program never stops
// for idleness.
struct SimOptions {
    std::string board = "ldrom";
    std::vector<std::string> faults;
    std::string dumpDir;
    std::optional<std::uint32_t> idleExitSeconds;
};

void PrintHelp() {
    // kBoardNames is printed by its size and data, so it needs no terminating NUL.
    std::printf(
        "usage: quorvix-board-sim [--board=BOARDS] [--sim-fault=[N:]NAME[@K]]... [--sim-dump DIR]\n"
        "                         [--exit-when-idle SECONDS]\n\n"
        "Puts simulated QuorvixPadUnit boards on this machine's HID bus through /dev/uhid\n"
        "(Linux, root or write access to /dev/uhid), until it is stopped (Ctrl-C, SIGTERM).\n"
        "Every report of the host's that breaks the board's protocol is printed as a line\n"
        "beginning \"VIOLATION\"; the exit status is then 1.\n\n"
        "  --board=BOARDS           how the board is attached: %.*s (default ldrom);\n"
        "                           BOARD*N or BOARD,BOARD,... for several, on ports sim-1,...\n"
        "  --sim-fault=[N:]NAME[@K] switch a fault on for every board or board N (repeatable)\n"
        "  --sim-dump DIR           write what the board was given into DIR when stopping\n"
        "                           (into DIR/sim-N/ for each of several boards)\n"
        "  --exit-when-idle SECONDS stop once no program has used the board for this long\n\n"
        "Faults:\n%s",
        static_cast<int>(sim::kBoardNames.size()), sim::kBoardNames.data(),
        sim::FaultSet::describe().c_str());
}

int Usage(std::string_view problem) {
    std::fprintf(stderr, "quorvix-board-sim: %.*s\nTry 'quorvix-board-sim --help'.\n",
                 static_cast<int>(problem.size()), problem.data());
    return kExitUsage;
}

// "--name=value" or "--name value".
std::optional<std::string> TakeValue(std::string_view arg, std::string_view name, int& i, int argc,
                                     char** argv) {
    // The separate-value form takes the next argument by advancing i. When the name is the last
    // argument, nothing matches and ParseOptions reports it as incomplete. The '=' test keeps
    // "--boardx" from matching "--board".
    if (arg == name && i + 1 < argc) return std::string(argv[++i]);
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
}

// Gives an exit status when the program must end at once.
std::optional<int> ParseOptions(int argc, char** argv, SimOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // --help only counts if it comes before any bad argument, because an earlier error returns
        // its usage status first.
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return kExitOk;
        }
        if (auto value = TakeValue(arg, "--board", i, argc, argv)) {
            options.board = *value;
        } else if (auto fault = TakeValue(arg, "--sim-fault", i, argc, argv)) {
            options.faults.push_back(*fault);
        } else if (auto dir = TakeValue(arg, "--sim-dump", i, argc, argv)) {
            options.dumpDir = *dir;
        } else if (auto seconds = TakeValue(arg, "--exit-when-idle", i, argc, argv)) {
            std::uint32_t n = 0;
            const auto [end, ec] =
                std::from_chars(seconds->data(), seconds->data() + seconds->size(), n);
            // Rejects empty text, anything but digits, values past uint32 and 0.
            if (ec != std::errc() || end != seconds->data() + seconds->size() || n == 0) {
                return Usage("--exit-when-idle takes a whole number of seconds above 0");
            }
            options.idleExitSeconds = n;
        } else {
            return Usage("unknown or incomplete argument: " + std::string(arg));
        }
    }
    // Nullopt means every argument was taken and main goes on.
    return std::nullopt;
}

std::optional<std::vector<sim::BoardConfig>> ConfigsFor(const SimOptions& options) {
    std::string error;
    // A failed parse leaves configs empty, so the fault loop breaks at once. Faults are applied in
    // command-line order and stop at the first rejected one. Error is written only on failure, so
    // an empty error means everything was accepted.
    auto configs = sim::ParseBoardList(options.board, error);
    for (const std::string& fault : options.faults) {
        if (!configs || !sim::AddBoardFault(*configs, fault, error)) break;
    }
    if (!error.empty()) {
        Usage(error);
        return std::nullopt;
    }
    return configs;
}

using Presenters = std::vector<std::unique_ptr<sim::UhidPresenter>>;

// Notes of several boards' presenters say which board they are about.
void PrintNotes(const Presenters& presenters) {
    for (std::size_t i = 0; i < presenters.size(); ++i) {
        // The prefix is added only when there are several boards, using the same "sim-N" numbering
        // BoardSet gives its ports.
        const std::string who = presenters.size() > 1 ? "sim-" + std::to_string(i + 1) + ": " : "";
        for (const std::string& note : presenters[i]->takeNotes())
            std::printf("quorvix-board-sim: %s%s\n", who.c_str(), note.c_str());
    }
    // Flushed so that the notes appear at once even when stdout is a pipe or file.
    std::fflush(stdout);
}

bool AllIdle(const Presenters& presenters, std::uint64_t idleUs) {
    return std::all_of(presenters.begin(), presenters.end(),
                       [&](const auto& presenter) { return presenter->idleForUs(idleUs); });
}

// Serves the host until a stop is asked for or the boards have been idle long enough.
bool Serve(const Presenters& presenters, const SimOptions& options) {
    // Zero turns the idle check off. The seconds are widened to 64 bits before multiplying, so
    // even 4294967295 s does not overflow.
    const std::uint64_t idleUs =
        options.idleExitSeconds ? std::uint64_t{*options.idleExitSeconds} * 1'000'000 : 0;
    // The poll timeout is kPollIntervalUs in whole milliseconds, with any remainder dropped.
    const int waitMs = static_cast<int>(sim::UhidPresenter::kPollIntervalUs / 1000);
    // Each round steps every presenter, gathers their descriptors, prints notes and checks
    // idleness, then waits in poll until input arrives or the interval passes. A signal during
    // poll cuts the wait short, so the stop flag is seen on the next test.
    while (stopRequested == 0) {
        std::vector<pollfd> fds;
        for (const auto& presenter : presenters) {
            std::string error;
            const bool ok = presenter->step(error);
            // One failing presenter ends serving at once. Pending notes are printed first, so the
            // error is the last line shown.
            if (!ok) {
                PrintNotes(presenters);
                std::fprintf(stderr, "quorvix-board-sim: %s\n", error.c_str());
                return false;
            }
            for (int fd : presenter->pollFds())
                fds.push_back({fd, POLLIN, 0});
        }
        PrintNotes(presenters);
        if (idleUs != 0 && AllIdle(presenters, idleUs)) {
            std::printf("quorvix-board-sim: idle for %u s, stopping\n", *options.idleExitSeconds);
            return true;
        }
        ::poll(fds.data(), fds.size(), waitMs);
    }
    return true;
}

bool WriteDumps(const sim::BoardModel& board, const std::string& dir) {
    // No dump directory means dumping is skipped and counts as success.
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (ec || !board.writeDumps(dir, error)) {
        // A failure to create the directory is reported before any error from writeDumps.
        std::fprintf(stderr, "quorvix-board-sim: --sim-dump: %s\n",
                     ec ? ec.message().c_str() : error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    // Set only for --help or a usage error, both of which end the program at once.
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    auto configs = ConfigsFor(options);
    if (!configs) return kExitUsage;

    // SIGINT and SIGTERM only raise the flag, and Serve ends at its next test of it.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    SystemClock clock;
    // The boards live outside the presenters' block, so they can still be dumped after the
    // presenters are gone.
    sim::BoardSet boards(std::move(*configs), clock, 0);
    bool served = false;
    std::size_t violations = 0;
    {
        // Their devices leave the bus with the presenters.
        Presenters presenters;
        // One presenter per board, each given its board's port name.
        for (std::size_t i = 0; i < boards.size(); ++i) {
            presenters.push_back(std::make_unique<sim::UhidPresenter>(
                boards.board(i), sim::CreateUhidDevice, boards.port(i)));
        }
        served = Serve(presenters, options);
        PrintNotes(presenters);
        // Violations are counted while the presenters still exist, just before the block ends and
        // destroys them.
        for (const auto& presenter : presenters)
            violations += presenter->violations();
    }
    if (violations > 0) {
        std::printf("quorvix-board-sim: the host broke the protocol %zu times\n", violations);
    }
    bool dumped = true;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // With several boards and a dump directory each board writes into DIR/sim-N. A single
        // board writes into DIR itself.
        const bool several = boards.size() > 1 && !options.dumpDir.empty();
        const std::string dir = several ? options.dumpDir + "/" + boards.port(i) : options.dumpDir;
        // WriteDumps comes first in the expression, so every board is still dumped after an
        // earlier one has failed.
        dumped = WriteDumps(boards.board(i), dir) && dumped;
    }
    // Any failure gives status 1, and "stopped" is printed only on a fully clean run.
    if (!dumped || !served || violations > 0) return kExitFailed;
    std::printf("quorvix-board-sim: stopped\n");
    return kExitOk;
}
