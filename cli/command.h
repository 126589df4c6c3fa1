// The command line's commands. Each file of cli/ registers its own with a static
// CommandRegistration.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::cli {

class Session;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    std::string_view name;
    std::string_view arguments;  // as --help shows them, e.g. "[--image FILE]"
    std::string_view help;
    int (*run)(Session& session, std::span<const std::string> args);
};

const std::vector<Command>& Commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

// A usage error of the named command: prints it with the command's usage line and gives
// kExitUsage.
int UsageError(std::string_view commandName, std::string_view problem);

}  // namespace quorvix::cli
