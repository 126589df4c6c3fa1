// Real USB HID devices through hidapi (hidraw on Linux).
#pragma once

#include "usb/hid.h"
#include "usb/report_descriptor.h"

namespace quorvix {

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidDeviceInfo> enumerate() override;
    HidOpenResult open(const HidDeviceInfo& info) override;

private:
    ReportLayoutFinder layouts_;
};

}  // namespace quorvix
