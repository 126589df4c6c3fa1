#include "usb/windows_port.h"

#include <cfgmgr32.h>
#include <initguid.h>
// initguid.h first: this file defines the property keys it uses.
#include <devpkey.h>

#include <vector>

#include "core/windows_text.h"

namespace quorvix {

namespace {

// The first of the node's location paths.
std::wstring LocationPath(DEVINST node) {
    DEVPROPTYPE type = 0;
    ULONG size = 0;
    CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_LocationPaths, &type, nullptr, &size, 0);
    if (size == 0) return {};
    std::vector<wchar_t> paths(size / sizeof(wchar_t) + 2, L'\0');
    if (CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_LocationPaths, &type,
                                 reinterpret_cast<PBYTE>(paths.data()), &size, 0) != CR_SUCCESS ||
        type != DEVPROP_TYPE_STRING_LIST) {
        return {};
    }
    return paths.data();
}

}  // namespace

std::string UsbPortOfInterface(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    SetupDiGetDeviceInterfaceDetailW(list, &interfaceData, nullptr, 0, nullptr, &device);
    if (device.DevInst == 0) return "";
    // Up from the HID device: a composite device's interface node (USBMI) lies between
    // it and the USB device.
    DEVINST node = device.DevInst;
    for (int level = 0; level < 3; ++level) {
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return "";
        node = parent;
        const std::wstring path = LocationPath(node);
        if (!path.empty() && path.find(L"USBMI(") == std::wstring::npos) {
            return Utf8FromWide(path);
        }
    }
    return "";
}

}  // namespace quorvix
