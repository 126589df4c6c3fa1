// Where a Linux hidraw node's device is plugged in, read from sysfs.
#pragma once

#include <filesystem>
#include <string>

namespace quorvix {

// The USB port chain of the device behind a hidraw node ("/dev/hidraw3" → "1-3.1"): the
// name of the USB device whose interface holds the HID device. A device on no USB
// interface (uhid) gives its HID_PHYS text instead, and one that sysfs does not describe
// gives "". sysRoot stands for /sys in tests.
std::string PortOfHidraw(const std::string& path, const std::filesystem::path& sysRoot = "/sys");

}  // namespace quorvix
