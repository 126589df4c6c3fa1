/*
 * Lists and opens real HID devices through hidapi and wraps each opened handle in a HidapiDevice
 * that owns it. Before wrapping, open asks a ReportLayoutFinder whether the device numbers its
 * reports, trying the descriptor from hidapi first and then the one in sysfs. Reads then go
 * through ReadKeepingReportId, so byte 0 of the caller's buffer holds the id in both layouts. A
 * failed write or read leaves errno in lastError, or EIO when errno was not set. The backend's
 * constructor and destructor bracket the library with hid_init and hid_exit.
 */
#include "usb/hidapi_backend.h"

#include "usb/report_descriptor.h"
#include "usb/report_id.h"
#include "usb/sysfs_port.h"

#include <hidapi/hidapi.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace quorvix {

namespace {

// hidapi hands back the input reports of a device without numbered reports without
// their id, and those of a numbered device with it; the report descriptor tells which.
// hidapi reads it itself from version 0.14 on; Linux also publishes it in sysfs.
DescriptorRead DescriptorFromHidapi([[maybe_unused]] hid_device* handle) {
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 14, 0)
    // The buffer is sized for the largest descriptor hidapi reads, then cut to the count it
    // returns. A count of 0 leaves it empty, which ReportLayoutFinder::find counts as a failure
    // before moving on to sysfs.
    std::vector<std::uint8_t> bytes(HID_API_MAX_REPORT_DESCRIPTOR_SIZE);
    const int got = hid_get_report_descriptor(handle, bytes.data(), bytes.size());
    if (got < 0) return {{}, "hid_get_report_descriptor failed"};
    bytes.resize(static_cast<std::size_t>(got));
    return {bytes, {}};
#else
    return {{}, "hidapi " HID_API_VERSION_STR " has no hid_get_report_descriptor"};
#endif
}

DescriptorRead DescriptorFromSysfs(const std::string& path) {
    const auto slash = path.rfind('/');
    // Only the last part of the path names the hidraw node: "/dev/hidraw3" gives "hidraw3" and so
    // /sys/class/hidraw/hidraw3/device/report_descriptor. A path without a slash is used whole.
    const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string file = "/sys/class/hidraw/" + node + "/device/report_descriptor";
    std::ifstream in(file, std::ios::binary);
    DescriptorRead read;
    if (!in) {
        read.failure = file + ": " + std::strerror(errno);
        return read;
    }
    // Reads the file to its end as raw bytes; an empty file gives no bytes and no failure here.
    read.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return read;
}

// Serial numbers are meant for reading and typing: other than ASCII shows as '?'.
std::string AsciiOf(const wchar_t* text) {
    std::string ascii;
    for (; text != nullptr && *text != 0; ++text) {
        ascii += *text > 0x20 && *text < 0x7F ? static_cast<char>(*text) : '?';
    }
    return ascii;
}

class HidapiDevice final : public HidDevice {
public:
    HidapiDevice(hid_device* handle, ReportLayout layout)
        : handle_(handle), reportIds_(layout.numbered), notice_(std::move(layout.notice)) {}
    // The device owns the handle and closes it here. Copying is deleted so that no second object
    // closes the same handle.
    ~HidapiDevice() override { hid_close(handle_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool write(std::span<const std::uint8_t> report) override {
        // errno is cleared first, so a failure that sets no errno is reported as EIO rather than
        // as some older value.
        errno = 0;
        const int written = hid_write(handle_, report.data(), report.size());
        if (written < 0) lastError_ = errno != 0 ? errno : EIO;
        return written >= 0;
    }

    // With reportIds_ false, hidapi's bytes land at buffer[1] after an id of 0, so a 5-byte report
    // comes back as 6 bytes. Only a failed read changes lastError_; a time-out leaves it as it
    // was.
    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        errno = 0;
        const HidReadResult result =
            ReadKeepingReportId(reportIds_, buffer, [&](std::uint8_t* data, std::size_t size) {
                return hid_read_timeout(handle_, data, size, static_cast<int>(timeoutMs));
            });
        if (result.status == HidStatus::failed) lastError_ = errno != 0 ? errno : EIO;
        return result;
    }

    std::uint32_t lastError() const override { return lastError_; }
    std::string_view notice() const override { return notice_; }

private:
    hid_device* handle_;
    bool reportIds_;
    std::string notice_;
    std::uint32_t lastError_ = 0;
};

}  // namespace

HidapiBackend::HidapiBackend() {
    hid_init();
}

HidapiBackend::~HidapiBackend() {
    hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackend::enumerate() {
    std::vector<HidDeviceInfo> found;
    // Vendor and product 0 ask hidapi for every device. Each entry is copied out before the list
    // is freed.
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* at = list; at != nullptr; at = at->next) {
        // A null path becomes an empty string.
        const std::string path = at->path != nullptr ? at->path : "";
        found.push_back(
            {path, at->vendor_id, at->product_id, PortOfHidraw(path), AsciiOf(at->serial_number)});
    }
    hid_free_enumeration(list);
    return found;
}

HidOpenResult HidapiBackend::open(const HidDeviceInfo& info) {
    // errno is cleared so that EACCES or EPERM after a null handle comes from this open. Those two
    // map to permissionDenied, which OpenDeviceUsb turns into a warning; anything else maps to
    // failed.
    errno = 0;
    hid_device* handle = hid_open_path(info.path.c_str());
    if (handle == nullptr) {
        const bool denied = errno == EACCES || errno == EPERM;
        return {nullptr, denied ? HidOpenError::permissionDenied : HidOpenError::failed};
    }
    // hidapi's own reading is tried before sysfs. The sysfs lambda holds info by reference, which
    // stays valid because find runs within this call. layouts_ remembers which paths have already
    // been told about a guessed layout.
    const std::array<DescriptorSource, 2> sources = {
        [handle] { return DescriptorFromHidapi(handle); },
        [&info] { return DescriptorFromSysfs(info.path); }};
    return {std::make_unique<HidapiDevice>(handle, layouts_.find(info.path, sources)),
            HidOpenError::none};
}

}  // namespace quorvix

#include "usb/system_hid.h"

namespace quorvix {

// The system's HID backend is the hidapi one.
std::unique_ptr<HidBackend> MakeSystemHidBackend() {
    return std::make_unique<HidapiBackend>();
}

}  // namespace quorvix
