// A process-wide device handle slot: it owns at most one open device, closes the old
// one whenever it takes another, and is empty once closed.
#pragma once

#include <memory>
#include <utility>

#include "usb/hid.h"

namespace quorvix {

class DeviceSlot {
public:
    void store(std::unique_ptr<HidDevice> device) { device_ = std::move(device); }
    void close() { device_.reset(); }
    HidDevice* get() const { return device_.get(); }
    explicit operator bool() const { return device_ != nullptr; }

private:
    std::unique_ptr<HidDevice> device_;
};

}  // namespace quorvix
