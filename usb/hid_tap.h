// A HID backend in front of another that passes every call through unchanged and tells
// its sinks about each one: enumerations, opens, writes, reads and closes (a device's
// destruction).
#pragma once

#include <memory>
#include <vector>

#include "core/platform.h"
#include "usb/hid.h"
#include "usb/hid_call.h"

namespace quorvix {

class HidTap final : public HidBackend {
public:
    // Time offsets count from this construction. The sinks must outlive every device opened
    // through the tap.
    HidTap(HidBackend& inner, Clock& clock, std::vector<HidCallSink*> sinks);
    ~HidTap() override;

    std::vector<HidDeviceInfo> enumerate() override;
    HidOpenResult open(const HidDeviceInfo& info) override;

    // Shared with the devices opened through the tap, which may outlive it.
    struct Observers;

private:
    HidBackend& inner_;
    std::shared_ptr<Observers> observers_;
};

}  // namespace quorvix
