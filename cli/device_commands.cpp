// Commands that look at what is attached.
#include <cstdio>

#include "board/mode_commands.h"
#include "cli/command.h"
#include "cli/session.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix::cli {

namespace {

int RunList(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("list", "takes no arguments");
    const auto devices = UniqueInterfaces(session.ctx().hid.enumerate());
    if (devices.empty()) {
        std::printf("No HID device is present.\n");
        return kExitOk;
    }
    for (const HidDeviceInfo& device : devices) {
        const auto identity = BoardIdentityName({device.vendorId, device.productId});
        std::printf("%04x:%04x  %-40s %s\n", device.vendorId, device.productId, device.path.c_str(),
                    identity ? std::string(*identity).c_str() : "-");
    }
    return kExitOk;
}

int RunAskMode(Session& session, std::span<const std::string> /*args*/) {
    return AskMode(session.ctx()) == kBoardFamilyCode ? kExitOk : kExitFailed;
}

const CommandRegistration kList{
    {"list", "", "list the present HID devices and which identity of the board each is", &RunList}};
const CommandRegistration kAskMode{
    {"ask-mode", "", "tell which identity of the board is attached (AskMode)", &RunAskMode}};

}  // namespace

}  // namespace quorvix::cli
