// A recording of a session's HID traffic, read back as the list of its calls. The format
// is the one the host's traffic recorder writes: a header line, then one JSON object per
// call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "usb/hid.h"

namespace quorvix::sim {

enum class CallKind { enumerate, open, write, read, close };

struct RecordedCall {
    std::size_t line = 0;  // in the file, from 1 (the header)
    CallKind kind = CallKind::enumerate;
    std::uint64_t durationUs = 0;
    std::string board;
    std::uint32_t handle = 0;
    std::vector<HidDeviceInfo> devices;  // enumerate
    HidDeviceInfo device;                // open
    HidOpenError openError = HidOpenError::none;
    std::vector<std::uint8_t> data;    // write: the report sent; read: the one received
    HidStatus status = HidStatus::ok;  // write and read
    std::uint32_t error = 0;           // the system's code of a failure
};

std::string_view CallName(CallKind kind);

// The calls of the recording in the file at path; nothing, with the reason (and the line)
// in error, when it can't be read or is not a recording.
std::optional<std::vector<RecordedCall>> LoadRecording(const std::string& path, std::string& error);

// The same from a recording's text.
std::optional<std::vector<RecordedCall>> ParseRecording(std::string_view text, std::string& error);

}  // namespace quorvix::sim
