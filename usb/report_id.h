// hidapi hands back an input report without its id when the device has no numbered
// reports. The report buffers keep byte 0 for the id in every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "usb/hid.h"

namespace quorvix {

// rawRead(data, size) reads as hidapi does: bytes read, 0 at the time-out, below 0 on
// failure. A device without numbered reports gets id 0 put in front.
template <typename RawRead>
HidReadResult ReadKeepingReportId(bool numbered, std::span<std::uint8_t> buffer, RawRead rawRead) {
    if (buffer.empty()) return {HidStatus::failed, 0};
    const std::size_t offset = numbered ? 0 : 1;
    if (!numbered) buffer[0] = 0;
    const int got = rawRead(buffer.data() + offset, buffer.size() - offset);
    if (got < 0) return {HidStatus::failed, 0};
    if (got == 0) return {HidStatus::timeout, 0};
    return {HidStatus::ok, static_cast<std::size_t>(got) + offset};
}

}  // namespace quorvix
