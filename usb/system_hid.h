// The HID backend of the system the program was built for.
#pragma once

#include <memory>
#include <string_view>

#include "usb/hid.h"

namespace quorvix {

std::unique_ptr<HidBackend> MakeSystemHidBackend();

// Its name, for the header of a traffic recording.
#if defined(_WIN32)
inline constexpr std::string_view kSystemHidBackendName = "windows-hid";
#else
inline constexpr std::string_view kSystemHidBackendName = "hidapi";
#endif

}  // namespace quorvix
