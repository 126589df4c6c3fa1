// The HID transport that every backend (hidapi, the simulated board, Windows) offers.
// Reports keep one layout everywhere: byte 0 is the report id, on writes and on reads,
// also for devices without numbered reports (id 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

// A report read waits at most this long unless its caller asks otherwise.
inline constexpr std::uint32_t kReportReadTimeoutMs = 5000;

enum class HidStatus { ok, timeout, failed };

struct HidReadResult {
    HidStatus status = HidStatus::failed;
    std::size_t bytes = 0;  // report id included
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Sends report[0] as the report id and the rest as its payload.
    virtual bool write(std::span<const std::uint8_t> report) = 0;
    // Reads one input report into buffer (report id first), waiting at most timeoutMs.
    virtual HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) = 0;
    // The platform's code for the last failure, for the texts that show it.
    virtual std::uint32_t lastError() const = 0;
    // What the backend could not find out about the device and had to assume, for the log
    // and the user; empty when nothing was assumed or it has been told before.
    virtual std::string_view notice() const { return {}; }
};

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Where the device is plugged in (the USB port chain, e.g. "1-3.1"): unlike the path it
    // stays the same when the board comes back under another identity. Empty if unknown.
    std::string port = {};
    std::string serial = {};
};

enum class HidOpenError { none, permissionDenied, failed };

struct HidOpenResult {
    std::unique_ptr<HidDevice> device;
    HidOpenError error = HidOpenError::failed;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // The present HID interfaces, one entry per interface, in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Opens an interface for reading and writing.
    virtual HidOpenResult open(const HidDeviceInfo& info) = 0;
};

}  // namespace quorvix
