/*
 * Checks PortOfHidraw, which maps a /dev/hidraw node to a port name through a sysfs tree rooted at
 * a given path. FakeSysfs builds such a tree in a fresh folder with three nodes: one on a USB
 * interface, one on uhid, and one whose device link points nowhere. The test expects the USB
 * device's folder name, the uhid device's HID_PHYS value, or an empty string for the dangling
 * link, an unknown node or an empty path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/rig.h"
#include "usb/sysfs_port.h"

namespace quorvix {
namespace {

namespace fs = std::filesystem;

// A sysfs tree with hidraw3 on a USB interface of the device on port 1-3.1, hidraw5 on
// uhid, and hidraw7 whose device is gone.
fs::path FakeSysfs() {
    const fs::path root = testing::FreshDir();
    // The interface folder 1-3.1:1.0 sits inside the device folder 1-3.1, whose name is the
    // expected port.
    const fs::path usbInterface = root / "devices/pci0000:00/usb1/1-3/1-3.1/1-3.1:1.0";
    fs::create_directories(usbInterface / "0003:0416:A316.0001");
    std::ofstream(usbInterface / "bInterfaceNumber") << "00\n";
    const fs::path uhid = root / "devices/virtual/misc/uhid/0003:0416:A316.0002";
    fs::create_directories(uhid);
    std::ofstream(uhid / "uevent") << "DRIVER=hid-generic\nHID_PHYS=sim-2\nHID_UNIQ=\n";
    for (const char* node : {"hidraw3", "hidraw5", "hidraw7"}) {
        fs::create_directories(root / "class/hidraw" / node);
    }
    fs::create_directory_symlink(usbInterface / "0003:0416:A316.0001",
                                 root / "class/hidraw/hidraw3/device");
    fs::create_directory_symlink(uhid, root / "class/hidraw/hidraw5/device");
    // root/gone is never created, so this link dangles.
    fs::create_directory_symlink(root / "gone", root / "class/hidraw/hidraw7/device");
    return root;
}

TEST(PortOfHidraw, IsTheUsbDevicesNameOrTheVirtualDevicesPhys) {
    const fs::path sys = FakeSysfs();
    EXPECT_EQ(PortOfHidraw("/dev/hidraw3", sys), "1-3.1");
    EXPECT_EQ(PortOfHidraw("/dev/hidraw5", sys), "sim-2");
    EXPECT_EQ(PortOfHidraw("/dev/hidraw7", sys), "");
    EXPECT_EQ(PortOfHidraw("/dev/hidraw9", sys), "");
    EXPECT_EQ(PortOfHidraw("", sys), "");
}

}  // namespace
}  // namespace quorvix
