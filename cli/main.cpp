/*
 * Parses the options, looks up the named command, creates the session and selects the board, then
 * runs the command and lets the session finish it. A failed run with a terminal host gets a hint
 * line built from what that host saw. In JSON mode an exit event closes the output.
 */
#include <algorithm>
#include <cstdio>

#include "cli/board_selection.h"
#include "cli/command.h"
#include "cli/hints.h"
#include "cli/json_line.h"
#include "cli/options.h"
#include "cli/session.h"

int main(int argc, char** argv) {
    using namespace quorvix::cli;
    Options options;
    // --help and --version end here with success, before any command is looked up.
    switch (ParseOptions(argc, argv, options)) {
        case ParseOutcome::exitOk:
            return kExitOk;
        case ParseOutcome::usageError:
            return kExitUsage;
        case ParseOutcome::run:
            break;
    }
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& c) { return c.name == options.command; });
    if (command == commands.end()) {
        std::fprintf(stderr,
                     "quorvix-update: unknown command \"%s\"\nTry 'quorvix-update --help'.\n",
                     options.command.c_str());
        return kExitUsage;
    }
    auto session = Session::Create(options);
    // A session that can't be created counts as a usage error.
    if (!session) return kExitUsage;
    const Selection selection = SelectBoard(*session, command->name);
    // A selection problem returns its own status, and the command never runs.
    if (selection.status != kExitOk) return selection.status;
    const int status = session->finish(command->run(*session, options.args));
    // Only a failed status gets a hint, not a usage error, and only when a terminal host has
    // collected evidence.
    if (status == kExitFailed && session->terminalHost() != nullptr)
        PrintHint(session->terminalHost()->evidence(), session->ctx(), options.command);
    // Scripts read the run's end and its status from the last line.
    if (options.json) JsonLine().add("event", "exit").add("status", status).print();
    return status;
}
