// A HID device of our own making on the kernel's HID stack, through /dev/uhid. The
// kernel lists it like any plugged-in device and gives it a hidraw node, so that
// programs reach it through their ordinary HID library. Linux only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/product_table.h"

namespace quorvix::sim {

struct VirtualHidDescription {
    std::string name;
    VidPid ids;
    std::vector<std::uint8_t> reportDescriptor;
    // Where the device is plugged in (the host reads it as the board's port) and its
    // serial number string.
    std::string phys = {};
    std::string uniq = {};
};

// What the kernel tells the device side.
struct VirtualHidEvent {
    enum class Kind { output, opened, closed, other };
    Kind kind = Kind::other;
    std::vector<std::uint8_t> data;  // an output report exactly as the host wrote it
};

class VirtualHidDevice {
public:
    virtual ~VirtualHidDevice() = default;
    // One input report as it travels on the wire: the id first only where the
    // descriptor numbers the reports.
    virtual bool sendInput(std::span<const std::uint8_t> report) = 0;
    // The next pending event; none when nothing is pending (never blocks).
    virtual std::optional<VirtualHidEvent> nextEvent() = 0;
    // A descriptor to wait on for events, or -1.
    virtual int pollFd() const = 0;
};

// Creates the device on /dev/uhid; null with the reason when that fails. Destroying the
// object takes the device off the bus.
std::unique_ptr<VirtualHidDevice> CreateUhidDevice(const VirtualHidDescription& description,
                                                   std::string& error);

}  // namespace quorvix::sim
