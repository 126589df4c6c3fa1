#include "usb/stale_reports.h"

#include <array>
#include <cstdint>

namespace quorvix {

std::size_t DropStaleReports(HidDevice& device) {
    // Larger than any report of the board, so that no report is cut.
    std::array<std::uint8_t, 256> scratch{};
    std::size_t dropped = 0;
    while (dropped < kStaleReportLimit && device.read(scratch, 0).status == HidStatus::ok)
        ++dropped;
    return dropped;
}

}  // namespace quorvix
