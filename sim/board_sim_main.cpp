// quorvix-board-sim: the simulated board as HID devices of the kernel (/dev/uhid), so
// that the updater and any other HID program find it as if it were plugged in.
#include <poll.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "sim/board_model.h"
#include "sim/faults.h"
#include "sim/uhid_presenter.h"

namespace {

using namespace quorvix;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

struct SimOptions {
    std::string board = "ldrom";
    std::vector<std::string> faults;
    std::string dumpDir;
    std::optional<std::uint32_t> idleExitSeconds;
};

void PrintHelp() {
    std::printf(
        "usage: quorvix-board-sim [--board=BOARD] [--sim-fault=NAME[@K]]... [--sim-dump DIR]\n"
        "                         [--exit-when-idle SECONDS]\n\n"
        "Puts the simulated QuorvixPadUnit board on this machine's HID bus through /dev/uhid\n"
        "(Linux, root or write access to /dev/uhid), until it is stopped (Ctrl-C, SIGTERM).\n"
        "Every report of the host's that breaks the board's protocol is printed as a line\n"
        "beginning \"VIOLATION\"; the exit status is then 1.\n\n"
        "  --board=BOARD            how the board is attached: %.*s (default ldrom)\n"
        "  --sim-fault=NAME[@K]     switch a fault of the board on (repeatable)\n"
        "  --sim-dump DIR           write what the board was given into DIR when stopping\n"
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
            if (ec != std::errc() || end != seconds->data() + seconds->size() || n == 0) {
                return Usage("--exit-when-idle takes a whole number of seconds above 0");
            }
            options.idleExitSeconds = n;
        } else {
            return Usage("unknown or incomplete argument: " + std::string(arg));
        }
    }
    return std::nullopt;
}

std::optional<sim::BoardConfig> ConfigFor(const SimOptions& options) {
    auto config = sim::BoardConfigFor(options.board);
    if (!config) {
        Usage("unknown board: " + options.board);
        return std::nullopt;
    }
    for (const std::string& fault : options.faults) {
        std::string error;
        if (!config->faults.add(fault, error)) {
            Usage(error);
            return std::nullopt;
        }
    }
    return config;
}

void PrintNotes(sim::UhidPresenter& presenter) {
    for (const std::string& note : presenter.takeNotes())
        std::printf("quorvix-board-sim: %s\n", note.c_str());
    std::fflush(stdout);
}

// Serves the host until a stop is asked for or the board has been idle long enough.
bool Serve(sim::UhidPresenter& presenter, const SimOptions& options) {
    const std::uint64_t idleUs =
        options.idleExitSeconds ? std::uint64_t{*options.idleExitSeconds} * 1'000'000 : 0;
    const int waitMs = static_cast<int>(sim::UhidPresenter::kPollIntervalUs / 1000);
    while (stopRequested == 0) {
        std::string error;
        const bool ok = presenter.step(error);
        PrintNotes(presenter);
        if (!ok) {
            std::fprintf(stderr, "quorvix-board-sim: %s\n", error.c_str());
            return false;
        }
        if (idleUs != 0 && presenter.idleForUs(idleUs)) {
            std::printf("quorvix-board-sim: idle for %u s, stopping\n", *options.idleExitSeconds);
            return true;
        }
        std::vector<pollfd> fds;
        for (int fd : presenter.pollFds())
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), waitMs);
    }
    return true;
}

bool WriteDumps(const sim::BoardModel& board, const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (ec || !board.writeDumps(dir, error)) {
        std::fprintf(stderr, "quorvix-board-sim: --sim-dump: %s\n",
                     ec ? ec.message().c_str() : error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    if (const auto status = ParseOptions(argc, argv, options)) return *status;
    auto config = ConfigFor(options);
    if (!config) return kExitUsage;

    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    SystemClock clock;
    sim::BoardModel board(std::move(*config), clock);
    bool served = false;
    std::size_t violations = 0;
    {
        // Its devices leave the bus with the presenter.
        sim::UhidPresenter presenter(board, sim::CreateUhidDevice);
        served = Serve(presenter, options);
        PrintNotes(presenter);
        violations = presenter.violations();
    }
    if (violations > 0) {
        std::printf("quorvix-board-sim: the host broke the protocol %zu times\n", violations);
    }
    if (!WriteDumps(board, options.dumpDir) || !served || violations > 0) return kExitFailed;
    std::printf("quorvix-board-sim: stopped\n");
    return kExitOk;
}
