// The board commands: mode switches, quits, the raw device query and UPDATE B.
#include <string>

#include "app/update_wrapper.h"
#include "board/mode_commands.h"
#include "board/update_b.h"
#include "cli/all_boards.h"
#include "cli/command.h"
#include "cli/session.h"

namespace quorvix::cli {

namespace {

// Operations report success as 1; any other value becomes kExitFailed.
int ExitStatus(int result) {
    return result == 1 ? kExitOk : kExitFailed;
}

// A command that takes no arguments and runs one operation.
template <const char* Name, int (*Operation)(Context&)>
int RunPlain(Session& session, std::span<const std::string> args) {
    // Name and Operation are template arguments, so each registration below gets its own
    // instantiation that fits Command::run's plain function pointer.
    if (!args.empty()) return UsageError(Name, "takes no arguments");
    return ExitStatus(Operation(session.ctx()));
}

int RunUpdateB(Session& session, std::span<const std::string> args) {
    // update-b runs only on boards that show the application interface, and it confirms no final
    // checksum.
    BoardUpdate update{"update-b", BoardsWanted::application, false, {}};
    if (args.empty()) {
        update.operation = [](Context& ctx) {
            // Each run goes through RunUpdateWrapper with the embedded image.
            return RunUpdateWrapper(ctx, [&] { return UpdateB(ctx); });
        };
    } else if (args.size() == 2 && args[0] == "--image") {
        // The path is copied into the lambda, so the operation carries its own string whatever
        // becomes of args.
        update.operation = [path = args[1]](Context& ctx) {
            return RunUpdateWrapper(ctx, [&] { return UpdateBFromFile(ctx, path); });
        };
    } else {
        // Any other form, such as --image without a file or with extra arguments, is a usage
        // error.
        return UsageError("update-b", "bad arguments");
    }
    return RunOnBoards(session, update);
}

// These names are arrays with static storage so that they can serve as RunPlain's const char*
// template arguments.
constexpr char kStartA[] = "start-a";
constexpr char kStartB[] = "start-b";
constexpr char kQuitA[] = "quit-a";
constexpr char kQuitB[] = "quit-b";
constexpr char kX1Cmd30[] = "x1-cmd30";
constexpr char kX1Quit4220[] = "x1-quit4220";
constexpr char kX1Quit41[] = "x1-quit41";
constexpr char kDeviceInfo[] = "device-info";

// Each entry registers itself during static initialisation; the registry keeps the commands sorted
// by name, whatever order they appear in here.
const CommandRegistration kRegistrations[] = {
    CommandRegistration{{kStartA, "",
                         "restart the board into its boot loader and wait for it (startA)",
                         &RunPlain<kStartA, startA>}},
    CommandRegistration{{kStartB, "", "send the product code to the application interface (startB)",
                         &RunPlain<kStartB, startB>}},
    CommandRegistration{{kQuitA, "",
                         "send the boot loader back to the application and quit the A mode (QuitA)",
                         &RunPlain<kQuitA, QuitA>}},
    CommandRegistration{{kQuitB, "", "quit the B mode (QuitB)", &RunPlain<kQuitB, QuitB>}},
    CommandRegistration{{kX1Cmd30, "", "X1: quit the command interface, wait for the application",
                         &RunPlain<kX1Cmd30, X1Cmd30>}},
    CommandRegistration{{kX1Quit4220, "", "X1: quit 0x42 and 0x20 (X1Quit4220)",
                         &RunPlain<kX1Quit4220, X1Quit4220>}},
    CommandRegistration{
        {kX1Quit41, "", "X1: quit 0x41 (X1Quit41)", &RunPlain<kX1Quit41, X1Quit41>}},
    CommandRegistration{{kDeviceInfo, "", "show one raw report of the board (DeviceInfo)",
                         &RunPlain<kDeviceInfo, DeviceInfo>}},
    CommandRegistration{{"update-b", "[--image FILE]",
                         "write the B code: the embedded image, or FILE after checking it",
                         &RunUpdateB}},
};

}  // namespace

}  // namespace quorvix::cli
