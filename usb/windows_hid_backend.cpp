// Real USB HID devices on Windows: SetupAPI lists the HID interfaces, the HID library
// tells their ids and report lengths, and overlapped file I/O carries the reports so
// that a read or write can be given up after a time-out.
#include <windows.h>

#include <setupapi.h>

// mingw-w64's HID library headers declare C functions without saying so.
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <array>
#include <memory>

#include "core/windows_text.h"
#include "usb/system_hid.h"
#include "usb/windows_hid_device.h"
#include "usb/windows_port.h"

namespace quorvix {

namespace {

// A report that the device has not taken within this time is given up.
constexpr DWORD kReportWriteTimeoutMs = 5000;

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle OpenPath(const std::wstring& path, DWORD access, DWORD flags) {
    HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

ReportLengths ReadReportLengths(HANDLE device) {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(device, &preparsed)) return {};
    HIDP_CAPS caps{};
    const bool ok = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
    HidD_FreePreparsedData(preparsed);
    if (!ok) return {};
    return {caps.InputReportByteLength, caps.OutputReportByteLength};
}

enum class Outcome { done, timedOut, failed };

// Completes an overlapped transfer that ReadFile or WriteFile has started (their result
// in `started`). At the time-out the transfer is cancelled and its end awaited, so the
// buffer is free again when this returns; one that completed meanwhile counts as done.
Outcome FinishTransfer(HANDLE device, OVERLAPPED& overlapped, BOOL started, DWORD timeoutMs,
                       DWORD& bytes, DWORD& error) {
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        error = GetLastError();
        return Outcome::failed;
    }
    const DWORD waited = WaitForSingleObject(overlapped.hEvent, timeoutMs);
    if (waited != WAIT_OBJECT_0) CancelIo(device);
    if (GetOverlappedResult(device, &overlapped, &bytes, TRUE)) return Outcome::done;
    error = GetLastError();
    if (waited == WAIT_TIMEOUT && error == ERROR_OPERATION_ABORTED) {
        error = ERROR_TIMEOUT;
        return Outcome::timedOut;
    }
    return Outcome::failed;
}

class WindowsHidDevice final : public HidDevice {
public:
    WindowsHidDevice(UniqueHandle handle, UniqueHandle event, ReportLengths lengths)
        : handle_(std::move(handle)), event_(std::move(event)), lengths_(lengths) {}

    bool write(std::span<const std::uint8_t> report) override {
        // A shorter report is padded with zeros to the device's output report length; a
        // longer one goes out as it is and the system refuses it.
        std::vector<std::uint8_t> out(report.begin(), report.end());
        if (out.size() < lengths_.output) out.resize(lengths_.output, 0);
        DWORD bytes = 0;
        OVERLAPPED overlapped = freshOverlapped();
        const BOOL started = WriteFile(handle_.get(), out.data(), static_cast<DWORD>(out.size()),
                                       nullptr, &overlapped);
        const Outcome outcome = FinishTransfer(handle_.get(), overlapped, started,
                                               kReportWriteTimeoutMs, bytes, lastError_);
        return outcome == Outcome::done;
    }

    HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
        if (buffer.empty()) return {HidStatus::failed, 0};
        // The system hands over whole reports, report id first (0 on a device without
        // numbered reports), into a buffer of at least the input report length.
        std::vector<std::uint8_t> in(std::max(lengths_.input, buffer.size()), 0);
        DWORD bytes = 0;
        OVERLAPPED overlapped = freshOverlapped();
        const BOOL started =
            ReadFile(handle_.get(), in.data(), static_cast<DWORD>(in.size()), nullptr, &overlapped);
        switch (FinishTransfer(handle_.get(), overlapped, started, timeoutMs, bytes, lastError_)) {
            case Outcome::timedOut:
                return {HidStatus::timeout, 0};
            case Outcome::failed:
                return {HidStatus::failed, 0};
            case Outcome::done:
                break;
        }
        const std::size_t kept = std::min<std::size_t>(bytes, buffer.size());
        std::copy_n(in.begin(), kept, buffer.begin());
        return {HidStatus::ok, kept};
    }

    std::uint32_t lastError() const override { return lastError_; }

private:
    OVERLAPPED freshOverlapped() const {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.get();
        return overlapped;
    }

    UniqueHandle handle_;
    UniqueHandle event_;
    ReportLengths lengths_;
    DWORD lastError_ = 0;
};

std::wstring InterfacePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return {};
    std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, detail, size, nullptr, nullptr)) {
        return {};
    }
    return detail->DevicePath;
}

// Opening with no access rights reads the ids even of devices that the system holds
// exclusively (keyboards, mice). An interface whose ids can't be read keeps 0:0, which
// no request matches, so that the list keeps the system's order and count.
HidDeviceInfo Describe(const std::wstring& path) {
    HidDeviceInfo info{Utf8FromWide(path), 0, 0};
    const UniqueHandle handle = OpenPath(path, 0, 0);
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    if (handle && HidD_GetAttributes(handle.get(), &attributes)) {
        info.vendorId = attributes.VendorID;
        info.productId = attributes.ProductID;
        std::array<wchar_t, 128> serial{};
        if (HidD_GetSerialNumberString(handle.get(), serial.data(), sizeof serial - 2)) {
            info.serial = Utf8FromWide(serial.data());
        }
    }
    return info;
}

class WindowsHidBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override {
        GUID hidGuid;
        HidD_GetHidGuid(&hidGuid);
        HDEVINFO list =
            SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (list == INVALID_HANDLE_VALUE) return {};
        std::vector<HidDeviceInfo> found;
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof(interfaceData);
        for (DWORD index = 0;
             SetupDiEnumDeviceInterfaces(list, nullptr, &hidGuid, index, &interfaceData); ++index) {
            const std::wstring path = InterfacePath(list, interfaceData);
            if (path.empty()) continue;
            found.push_back(Describe(path));
            found.back().port = UsbPortOfInterface(list, interfaceData);
        }
        SetupDiDestroyDeviceInfoList(list);
        return found;
    }

    HidOpenResult open(const HidDeviceInfo& info) override {
        UniqueHandle handle =
            OpenPath(WideFromUtf8(info.path), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        if (!handle) {
            const DWORD error = GetLastError();
            const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            return {nullptr, refused ? HidOpenError::permissionDenied : HidOpenError::failed};
        }
        const ReportLengths lengths = ReadReportLengths(handle.get());
        auto device = MakeWindowsHidDevice(handle.release(), lengths);
        if (!device) return {nullptr, HidOpenError::failed};
        return {std::move(device), HidOpenError::none};
    }
};

}  // namespace

std::unique_ptr<HidDevice> MakeWindowsHidDevice(HANDLE handle, ReportLengths lengths) {
    UniqueHandle owned(handle);
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return nullptr;
    return std::make_unique<WindowsHidDevice>(std::move(owned), std::move(event), lengths);
}

std::unique_ptr<HidBackend> MakeSystemHidBackend() {
    return std::make_unique<WindowsHidBackend>();
}

}  // namespace quorvix
