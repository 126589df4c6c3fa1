// Input reports that a device sent before the host's command are no answer to it. The
// system queues a device's reports for each open handle (Linux hidraw keeps the oldest 64,
// Windows a ring of its own), so a device that reports continuously leaves older
// reports waiting in front of the answer.
#pragma once

#include <cstddef>

#include "usb/hid.h"

namespace quorvix {

// More reports than any system queues for one handle: a device that keeps the queue
// filled faster than it can be read stops the drop here.
inline constexpr std::size_t kStaleReportLimit = 1024;

// Reads and drops, without waiting, every report already queued for the handle, so that
// the next report read is one the device sent after this call. Gives how many it dropped.
std::size_t DropStaleReports(HidDevice& device);

}  // namespace quorvix
