// The boot loader's commands: its version, the packet-number synchronisation, the return
// to the application and the A-code update.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "app/update_wrapper.h"
#include "cli/all_boards.h"
#include "cli/command.h"
#include "cli/session.h"
#include "isp/isp_commands.h"
#include "isp/update_a.h"

namespace quorvix::cli {

namespace {

// The ISP calls report 1 for success; every other value maps to a failed exit.
int ExitStatus(int result) {
    return result == 1 ? kExitOk : kExitFailed;
}

// "0xAF25", "af25": one to four hexadecimal digits, with or without 0x.
std::optional<std::uint16_t> ParseChecksum(std::string_view text) {
    // The prefix is dropped before the length test, so "0x" plus four digits passes, while "0x"
    // alone leaves nothing and is refused.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars would accept "12zz" by stopping at "z"; requiring the end to reach the text's end
    // refuses it. With at most four hex digits the value always fits a uint16_t.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int RunIspVersion(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("isp-version", "takes no arguments");
    // The version is an information alert, shown outside the wizard only.
    session.ctx().quietAlerts = 0;
    return ExitStatus(DisplayIspVersion(session.ctx()));
}

int RunSync(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("sync", "takes no arguments");
    return ExitStatus(syncPackno(session.ctx()));
}

int RunRunAprom(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("run-aprom", "takes no arguments");
    // As for the version, alerts are turned on so that RunApRomCommand's alerts reach the user.
    session.ctx().quietAlerts = 0;
    return ExitStatus(RunApRomCommand(session.ctx()));
}

int RunUpdateA(Session& session, std::span<const std::string> args) {
    std::optional<std::string> image;
    std::optional<std::uint16_t> checksum;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A flag given as the last argument has no value, so it falls to the unexpected-argument
        // branch.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--image" && hasValue) {
            image = args[++i];
        } else if (args[i] == "--checksum" && hasValue) {
            checksum = ParseChecksum(args[++i]);
            if (!checksum) {
                return UsageError("update-a", "--checksum takes 1 to 4 hexadecimal digits, not \"" +
                                                  args[i] + "\"");
            }
        } else {
            return UsageError("update-a", "unexpected argument \"" + args[i] + "\"");
        }
    }
    // Both or neither: the embedded image needs no checksum, while a file needs the final checksum
    // the boot loader must report.
    if (image.has_value() != checksum.has_value()) {
        return UsageError("update-a", "--image and --checksum go together");
    }
    BoardUpdate update{"update-a", BoardsWanted::bootLoader, true, {}};
    if (image) {
        // Path and checksum are captured by value, and each board's context gets the expected
        // checksum before its update starts.
        update.operation = [image = *image, checksum = *checksum](Context& ctx) {
            ctx.expectedFinalCkSum = checksum;
            return RunUpdateWrapper(ctx, [&] { return UpdateAFromFile(ctx, image, image); });
        };
    } else {
        update.operation = [](Context& ctx) {
            // Without a file, UpdateA writes the embedded image.
            return RunUpdateWrapper(ctx, [&] { return UpdateA(ctx, "rc"); });
        };
    }
    return RunOnBoards(session, update);
}

const CommandRegistration kIspVersion{
    {"isp-version", "", "show the boot loader's version reply (CMD_GET_VERSION)", &RunIspVersion}};
const CommandRegistration kSync{{"sync", "", "send CMD_SYNC_PACKNO to the boot loader", &RunSync}};
const CommandRegistration kRunAprom{
    {"run-aprom", "",
     "leave the boot loader for the application and wait for its X1 interface (RunApRom)",
     &RunRunAprom}};
const CommandRegistration kUpdateA{
    {"update-a", "[--image FILE.hex --checksum 0xNNNN]",
     "write the A code through the boot loader: the embedded image, or FILE.hex with the "
     "final checksum the boot loader must report",
     &RunUpdateA}};

}  // namespace

}  // namespace quorvix::cli
