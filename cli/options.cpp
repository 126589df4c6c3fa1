/*
 * Parses the command line in two passes. Before the command every option is accepted; after it
 * only the board options are taken, and every other word becomes a command argument. Each option's
 * value is checked as it is read, and the combinations are checked once the whole line is read.
 * Help, version and every usage error print their text here, and ParseOutcome tells the caller
 * whether to stop with success, stop with a usage error, or run.
 */
#include "cli/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "cli/command.h"
#include "cli/traffic.h"
#include "sim/board_model.h"
#include "sim/board_set.h"
#include "sim/faults.h"

namespace quorvix::cli {

namespace {

// The simulated board names are printed with %.*s and their size, so they need no terminating
// null.
void PrintHelp() {
    std::printf(
        "usage: quorvix-update [OPTIONS] COMMAND [ARGUMENTS]\n\n"
        "Updates the firmware of a QuorvixPadUnit board over USB HID.\n\n"
        "Options:\n"
        "  --sim=BOARDS        simulated boards instead of USB: BOARD, BOARD*N or a list\n"
        "                      BOARD,BOARD,...; BOARD one of %.*s\n"
        "  --sim-dump DIR      write what the simulated boards hold into DIR afterwards\n"
        "                      (into DIR/ID/ for each of several boards)\n"
        "  --sim-fault=[N:]NAME[@K]  switch a fault on for every simulated board, or for\n"
        "                      board N (repeatable)\n"
        "  --sim-frame-us N    pace the simulated board's reports to N-microsecond frames\n"
        "  --sim=replay:FILE   a board that answers from a recording made with --record\n"
        "  --replay-timing     let each replayed call take as long as it did when recorded\n"
        "  --record FILE       record every HID call into FILE, one JSON object a line\n"
        "  --pcap FILE         capture the reports into FILE for Wireshark (pcap, Linux USB)\n"
        "  --log FILE          the debug log (default log.htm)\n"
        "  --beta              read the beta update index\n"
        "  --device ID         work on this board: its id or serial number (see list)\n"
        "  --all               update-a, update-b, update: every attached board at once\n"
        "  --log-dir DIR       with --all, the boards' logs log-ID.htm go into DIR\n"
        "  --json              one JSON object per line on standard output, no prompts\n"
        "  --help, --version\n\nCommands:\n",
        static_cast<int>(sim::kBoardNames.size()), sim::kBoardNames.data());
    for (const Command& c : Commands()) {
        // Each command's name and arguments are padded together to 34 columns, with the help after
        // them.
        const std::string head = std::string(c.name) + " " + std::string(c.arguments);
        std::printf("  %-34s %.*s\n", head.c_str(), static_cast<int>(c.help.size()), c.help.data());
    }
    std::printf("\nFaults of the simulated board:\n%s", sim::FaultSet::describe().c_str());
    std::printf(
        "\nExit status: 0 success, 1 the operation failed, 2 usage error or several boards\n"
        "attached and none chosen for a command that writes.\n"
        "Set QUORVIX_DEBUG to copy the debug log to standard error.\n");
}

// problem is printed as a C string and what is appended by its length; callers pass "" for what
// when problem is the whole message.
void Usage(const char* problem, std::string_view what) {
    std::fprintf(stderr, "quorvix-update: %s%.*s\nTry 'quorvix-update --help'.\n", problem,
                 static_cast<int>(what.size()), what.data());
}

// "--name=value" or "--name value".
bool TakeValue(std::string_view arg, std::string_view name, int& i, int argc, char** argv,
               std::optional<std::string>& value) {
    // The bare form takes the next argv entry and moves i past it. With nothing left it returns
    // false, and the option counts as not taken.
    if (arg == name) {
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
    // The name must match exactly up to '='. So "--sim-dump=x" does not match "--sim", because the
    // character after "--sim" is '-', not '='.
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

// The whole text must be digits. An empty text fails in from_chars, "10ms" fails the end test, and
// a value above the uint32 range fails with result_out_of_range.
bool ParseFrame(const std::string& text, std::uint32_t& frameUs) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frameUs);
    return ec == std::errc() && end == text.data() + text.size();
}

enum class Taken { no, yes, badly };

// --device, --all, --json, --log-dir.
Taken TakeBoardOption(std::string_view arg, int& i, int argc, char** argv, Options& options) {
    std::optional<std::string> value;
    if (arg == "--all") {
        options.all = true;
    } else if (arg == "--json") {
        options.json = true;
    } else if (TakeValue(arg, "--device", i, argc, argv, value)) {
        options.device = *value;
    } else if (TakeValue(arg, "--log-dir", i, argc, argv, value)) {
        options.logDir = *value;
    } else if (arg == "--device" || arg == "--log-dir") {
        Usage("option needs a value: ", arg);
        return Taken::badly;
    } else {
        return Taken::no;
    }
    // Checked after each board option, so the conflict is found whichever of --all and --device
    // comes first, including when one follows the command.
    if (options.all && !options.device.empty()) {
        Usage("--all and --device exclude each other", "");
        return Taken::badly;
    }
    return Taken::yes;
}

}  // namespace

ParseOutcome ParseOptions(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::string> value;
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return ParseOutcome::exitOk;
        }
        if (arg == "--version") {
            std::printf("quorvix-update %s\n", QUORVIX_VERSION);
            return ParseOutcome::exitOk;
        }
        const Taken taken = TakeBoardOption(arg, i, argc, argv, options);
        if (taken == Taken::badly) return ParseOutcome::usageError;
        // Board options are tried first, so they are never taken for one of the options below.
        if (taken == Taken::yes) continue;
        if (arg == "--beta") {
            options.beta = true;
        } else if (TakeValue(arg, "--sim", i, argc, argv, value)) {
            std::string error;
            // A replay value is kept without parsing; any other value must parse as a board list,
            // and the parser's error text goes into the message.
            if (!IsReplay(*value) && !sim::ParseBoardList(*value, error)) {
                Usage("--sim: ", error);
                return ParseOutcome::usageError;
            }
            options.sim = *value;
        } else if (TakeValue(arg, "--sim-dump", i, argc, argv, value)) {
            options.simDump = *value;
        } else if (TakeValue(arg, "--sim-fault", i, argc, argv, value)) {
            // Repeatable: each occurrence is kept, in order.
            options.simFaults.push_back(*value);
        } else if (TakeValue(arg, "--sim-frame-us", i, argc, argv, value)) {
            if (!ParseFrame(*value, options.simFrameUs)) {
                Usage("--sim-frame-us takes a whole number of microseconds: ", *value);
                return ParseOutcome::usageError;
            }
        } else if (arg == "--replay-timing") {
            options.replayTiming = true;
        } else if (TakeValue(arg, "--record", i, argc, argv, value)) {
            options.record = *value;
        } else if (TakeValue(arg, "--pcap", i, argc, argv, value)) {
            options.pcap = *value;
        } else if (TakeValue(arg, "--log", i, argc, argv, value)) {
            options.logPath = *value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Usage("unknown or incomplete option: ", arg);
            return ParseOutcome::usageError;
        } else {
            // The first word that is not an option is the command.
            break;
        }
    }
    if (i >= argc) {
        Usage("no command given", "");
        return ParseOutcome::usageError;
    }
    options.command = argv[i];
    // The board options may also follow the command ("update-a --all").
    for (++i; i < argc; ++i) {
        // TakeBoardOption may move i past a value, so "--device ID" after the command is taken as
        // one option, not two arguments.
        const Taken taken = TakeBoardOption(argv[i], i, argc, argv, options);
        if (taken == Taken::badly) return ParseOutcome::usageError;
        // Anything else after the command, dashes included, goes to the command unchanged:
        // "update-a --image x.hex" gives the arguments "--image" and "x.hex".
        if (taken == Taken::no) options.args.emplace_back(argv[i]);
    }
    // The combinations are checked only after both passes, so they hold whatever order the options
    // came in.
    if (!options.logDir.empty() && !options.all) {
        Usage("--log-dir goes with --all", "");
        return ParseOutcome::usageError;
    }
    // The frame option counts only when non-zero, so "--sim-frame-us 0" passes this check as if it
    // were absent.
    const bool simOnly =
        !options.simDump.empty() || !options.simFaults.empty() || options.simFrameUs != 0;
    const bool replay = options.sim && IsReplay(*options.sim);
    // A replay counts the same as no --sim here: these options are refused with either.
    if (simOnly && (!options.sim || replay)) {
        Usage("--sim-dump, --sim-fault and --sim-frame-us need --sim=BOARD", "");
        return ParseOutcome::usageError;
    }
    if (options.replayTiming && !replay) {
        Usage("--replay-timing needs --sim=replay:FILE", "");
        return ParseOutcome::usageError;
    }
    return ParseOutcome::run;
}

}  // namespace quorvix::cli
