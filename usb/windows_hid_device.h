// A HID device on a handle opened for overlapped I/O (Windows only). The backend gives it
// the handle of a HID interface; tests give it one end of a message pipe, which takes and
// hands over whole reports as the HID class driver does.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "usb/hid.h"

namespace quorvix {

// Windows wants every report transfer to be exactly the device's report length.
struct ReportLengths {
    std::size_t input = 0;
    std::size_t output = 0;
};

// Takes the handle over (it is closed with the device); null when no event for the
// overlapped transfers can be made.
std::unique_ptr<HidDevice> MakeWindowsHidDevice(HANDLE handle, ReportLengths lengths);

}  // namespace quorvix
