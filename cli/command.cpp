/*
 * Holds the table of command-line commands, which static CommandRegistration objects fill and
 * which is kept sorted by name, and prints usage errors from it.
 */
#include "cli/command.h"

#include <algorithm>
#include <cstdio>

namespace quorvix::cli {

namespace {
// A function-local static, so the vector exists before any registration made during another file's
// static initialisation uses it.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

const std::vector<Command>& Commands() {
    return Registry();
}

// Inserting at the lower bound keeps the vector sorted by name; a duplicate name goes in front of
// the existing entry.
CommandRegistration::CommandRegistration(Command command) {
    auto& commands = Registry();
    const auto at =
        std::lower_bound(commands.begin(), commands.end(), command,
                         [](const Command& a, const Command& b) { return a.name < b.name; });
    commands.insert(at, command);
}

int UsageError(std::string_view commandName, std::string_view problem) {
    const auto& commands = Registry();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& c) { return c.name == commandName; });
    // A name that is not registered prints an empty argument list in the usage line.
    const std::string_view arguments = found == commands.end() ? "" : found->arguments;
    std::fprintf(stderr, "quorvix-update %.*s: %.*s\nusage: quorvix-update %.*s %.*s\n",
                 static_cast<int>(commandName.size()), commandName.data(),
                 static_cast<int>(problem.size()), problem.data(),
                 static_cast<int>(commandName.size()), commandName.data(),
                 static_cast<int>(arguments.size()), arguments.data());
    return kExitUsage;
}

}  // namespace quorvix::cli
