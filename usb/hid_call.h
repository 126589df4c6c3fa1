// One call across the HID interface as an observer sees it, for the recording and the
// capture of a session's traffic.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "usb/hid.h"

namespace quorvix {

enum class HidCallKind { enumerate, open, write, read, close };

// The fields a call does not use keep their defaults. Views point into the caller's data
// and last only for the sink's record() call.
struct HidCall {
    HidCallKind kind = HidCallKind::enumerate;
    std::uint64_t atUs = 0;  // when the call began, from the start of the session
    std::uint64_t durationUs = 0;
    // The board the call is about: its id (the port it is plugged into, else the device's
    // path), the same across the board's identities.
    std::string_view board;
    std::uint32_t handle = 0;                // the opened device's number, from 1
    std::span<const HidDeviceInfo> devices;  // enumerate: the interfaces listed
    const HidDeviceInfo* device = nullptr;   // open: the interface asked for
    HidOpenError openError = HidOpenError::none;
    std::span<const std::uint8_t> data;  // write: the report sent; read: the one received
    HidStatus status = HidStatus::ok;    // write and read
    std::uint32_t timeoutMs = 0;         // read
    std::uint32_t error = 0;             // lastError() after a failed write or read
};

class HidCallSink {
public:
    virtual ~HidCallSink() = default;
    virtual void record(const HidCall& call) = 0;
};

}  // namespace quorvix
