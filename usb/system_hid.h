// The HID backend of the system the program was built for.
#pragma once

#include <memory>

#include "usb/hid.h"

namespace quorvix {

std::unique_ptr<HidBackend> MakeSystemHidBackend();

}  // namespace quorvix
