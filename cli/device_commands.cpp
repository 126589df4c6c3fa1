// Commands that look at what is attached.
#include <cstdio>

#include "board/mode_commands.h"
#include "cli/command.h"
#include "cli/json_line.h"
#include "cli/session.h"
#include "usb/board_choice.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix::cli {

namespace {

// Builds the JSON line for one device; identity is written as null, not left out, when the VID:PID
// is none of the board's.
JsonLine DeviceLine(const HidDeviceInfo& device) {
    JsonLine line;
    line.add("event", "device").add("board", BoardIdOf(device));
    const auto identity = BoardIdentityName({device.vendorId, device.productId});
    if (identity) {
        line.add("identity", *identity);
    } else {
        line.addNull("identity");
    }
    // The vendor and product ids go out as JSON numbers, not as the hex text that the table below
    // prints.
    return line.add("vendor_id", std::uint64_t{device.vendorId})
        .add("product_id", std::uint64_t{device.productId})
        .add("serial", device.serial)
        .add("path", device.path);
}

// In JSON mode there is one line per device and no output at all when no device is present; the
// table form prints a message instead.
int RunList(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("list", "takes no arguments");
    const auto devices = UniqueInterfaces(session.ctx().hid.enumerate());
    if (session.options().json) {
        for (const HidDeviceInfo& device : devices)
            DeviceLine(device).print();
        return kExitOk;
    }
    if (devices.empty()) {
        std::printf("No HID device is present.\n");
        return kExitOk;
    }
    std::printf("%-14s %-16s %-9s  %-14s %s\n", "ID", "IDENTITY", "VID:PID", "SERIAL", "PATH");
    for (const HidDeviceInfo& device : devices) {
        const auto identity = BoardIdentityName({device.vendorId, device.productId});
        // An unknown identity or an empty serial shows as "-" so that the columns stay filled; ids
        // are four-digit lowercase hex, for example 0416:a316.
        std::printf("%-14s %-16s %04x:%04x  %-14s %s\n", BoardIdOf(device).c_str(),
                    identity ? std::string(*identity).c_str() : "-", device.vendorId,
                    device.productId, device.serial.empty() ? "-" : device.serial.c_str(),
                    device.path.c_str());
    }
    return kExitOk;
}

// Arguments are not checked here, and only an answer equal to the board family code counts as
// success.
int RunAskMode(Session& session, std::span<const std::string> /*args*/) {
    return AskMode(session.ctx()) == kBoardFamilyCode ? kExitOk : kExitFailed;
}

// These objects register their commands as the program's statics are initialised.
const CommandRegistration kList{
    {"list", "",
     "list the present HID devices: each one's board id (its port), which identity of the "
     "board it is, its serial number and path",
     &RunList}};
const CommandRegistration kAskMode{
    {"ask-mode", "", "tell which identity of the board is attached (AskMode)", &RunAskMode}};

}  // namespace

}  // namespace quorvix::cli
