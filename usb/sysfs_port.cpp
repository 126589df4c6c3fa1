/*
 * Finds the USB port chain behind a hidraw node. It resolves sysfs's class/hidraw/<node>/device
 * link to the HID device directory and checks whether that directory's parent is a USB interface.
 * If it is, the name of the interface's parent directory is returned; otherwise the HID_PHYS value
 * from the device's uevent file is returned.
 */
#include "usb/sysfs_port.h"

#include <fstream>
#include <string_view>

namespace quorvix {

namespace {

namespace fs = std::filesystem;

// A USB interface is named "<port chain>:<configuration>.<interface>".
bool IsUsbInterface(const fs::path& dir) {
    std::error_code ec;
    return dir.filename().string().find(':') != std::string::npos &&
           fs::exists(dir / "bInterfaceNumber", ec);
}

std::string PhysOf(const fs::path& hidDevice) {
    std::ifstream uevent(hidDevice / "uevent");
    constexpr std::string_view kKey = "HID_PHYS=";
    for (std::string line; std::getline(uevent, line);) {
        if (line.starts_with(kKey)) return line.substr(kKey.size());
    }
    // Also reached when uevent can't be opened, since getline then fails at once.
    return "";
}

}  // namespace

std::string PortOfHidraw(const std::string& path, const fs::path& sysRoot) {
    const std::string node = fs::path(path).filename().string();
    if (node.empty()) return "";
    std::error_code ec;
    const fs::path hidDevice = fs::canonical(sysRoot / "class/hidraw" / node / "device", ec);
    if (ec) return "";
    const fs::path parent = hidDevice.parent_path();
    // An interface directory such as "1-3.1:1.0" sits inside its USB device's directory "1-3.1",
    // so the grandparent's name is the port chain.
    if (IsUsbInterface(parent)) return parent.parent_path().filename().string();
    return PhysOf(hidDevice);
}

}  // namespace quorvix
