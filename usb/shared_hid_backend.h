// A HID backend that several threads share: listings and opens take turns (the system's
// listing is not made for concurrent callers), while each thread's handles run freely.
#pragma once

#include <mutex>
#include <vector>

#include "usb/hid.h"

namespace quorvix {

class SharedHidBackend final : public HidBackend {
public:
    explicit SharedHidBackend(HidBackend& backend) : backend_(backend) {}

    std::vector<HidDeviceInfo> enumerate() override {
        const std::lock_guard turn(mutex_);
        return backend_.enumerate();
    }
    HidOpenResult open(const HidDeviceInfo& info) override {
        const std::lock_guard turn(mutex_);
        return backend_.open(info);
    }

private:
    HidBackend& backend_;
    std::mutex mutex_;
};

}  // namespace quorvix
