// Where a Windows HID interface's device is plugged in.
#pragma once

#include <windows.h>

#include <setupapi.h>

#include <string>

namespace quorvix {

// The location path of the USB device that holds the HID interface
// ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USB(1)"): the hub port chain, which stays the
// same when the board comes back under another identity. "" where the system tells none.
std::string UsbPortOfInterface(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& interfaceData);

}  // namespace quorvix
