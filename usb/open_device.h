// Finding and opening the board's HID interfaces by vendor and product id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/context.h"
#include "usb/hid.h"
#include "usb/product_table.h"

namespace quorvix {

// Interfaces at this index of the system's list or later are never found.
inline constexpr std::size_t kSearchIndexLimit = 255;

// The udev rules that give the logged-in user the board's hidraw nodes.
inline constexpr const char* kUdevRulesFile = "60-quorvix-padunit.rules";

// The warning about a refused interface begins so.
inline constexpr const char* kPermissionDeniedWarning = "Permission denied opening ";

// What the user can do about a board interface that the system refused to open. Windows
// refuses an interface that another program holds for itself.
#if defined(_WIN32)
inline constexpr const char* kPermissionHint =
    "another program holds the board: close it and plug the board in again.";
#else
inline constexpr const char* kPermissionHint =
    "install the udev rules 60-quorvix-padunit.rules (see README) and plug the board in again.";
#endif

// One entry per interface: hidapi lists an interface once per top-level collection.
std::vector<HidDeviceInfo> UniqueInterfaces(std::vector<HidDeviceInfo> listed);

// The first present interface (in the system's order) that answers to the pair, opened
// for reading and writing, or null. A request for VIDPID_P3P4 also accepts its
// alternates. The caller owns the handle.
std::unique_ptr<HidDevice> OpenDeviceUsb(Context& ctx, std::uint16_t vendorId,
                                         std::uint16_t productId);
inline std::unique_ptr<HidDevice> OpenDeviceUsb(Context& ctx, VidPid ids) {
    return OpenDeviceUsb(ctx, ids.vendorId, ids.productId);
}

// Whether the pair is present and can be opened; the test's handle is closed at once.
bool IsDevicePresent(Context& ctx, VidPid ids);

}  // namespace quorvix
