#include "usb/hidapi_backend.h"

#include "usb/report_id.h"
#include "usb/sysfs_port.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace quorvix {

namespace {

// hidapi hands back the input reports of a device without numbered reports without
// their id, and those of a numbered device with it. Whether a device numbers its
// reports is written in its report descriptor: any Report ID item means it does.
bool DescriptorHasReportIds(const std::vector<unsigned char>& descriptor) {
    std::size_t at = 0;
    while (at < descriptor.size()) {
        const unsigned char prefix = descriptor[at];
        if (prefix == 0xFE) {  // long item: size in the next byte
            if (at + 1 >= descriptor.size()) break;
            at += 3 + descriptor[at + 1];
            continue;
        }
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if ((prefix & 0xFC) == 0x84) return true;  // global item Report ID
        at += 1 + size;
    }
    return false;
}

// Linux publishes each hidraw node's descriptor in sysfs. Where it can't be read the
// device is taken to number its reports, which is what every identity of the board but
// its boot loader does.
bool UsesReportIds(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ifstream file("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (!file) return true;
    const std::vector<unsigned char> descriptor{std::istreambuf_iterator<char>(file), {}};
    return descriptor.empty() || DescriptorHasReportIds(descriptor);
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
    HidapiDevice(hid_device* handle, bool reportIds) : handle_(handle), reportIds_(reportIds) {}
    ~HidapiDevice() override { hid_close(handle_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool write(std::span<const std::uint8_t> report) override {
        errno = 0;
        const int written = hid_write(handle_, report.data(), report.size());
        if (written < 0) lastError_ = errno != 0 ? errno : EIO;
        return written >= 0;
    }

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

private:
    hid_device* handle_;
    bool reportIds_;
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
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* at = list; at != nullptr; at = at->next) {
        const std::string path = at->path != nullptr ? at->path : "";
        found.push_back(
            {path, at->vendor_id, at->product_id, PortOfHidraw(path), AsciiOf(at->serial_number)});
    }
    hid_free_enumeration(list);
    return found;
}

HidOpenResult HidapiBackend::open(const HidDeviceInfo& info) {
    errno = 0;
    hid_device* handle = hid_open_path(info.path.c_str());
    if (handle == nullptr) {
        const bool denied = errno == EACCES || errno == EPERM;
        return {nullptr, denied ? HidOpenError::permissionDenied : HidOpenError::failed};
    }
    return {std::make_unique<HidapiDevice>(handle, UsesReportIds(info.path)), HidOpenError::none};
}

}  // namespace quorvix

#include "usb/system_hid.h"

namespace quorvix {

std::unique_ptr<HidBackend> MakeSystemHidBackend() {
    return std::make_unique<HidapiBackend>();
}

}  // namespace quorvix
