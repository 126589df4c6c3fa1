// The board's identities on the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvix {

struct VidPid {
    std::uint16_t vendorId;
    std::uint16_t productId;
    friend constexpr bool operator==(VidPid, VidPid) = default;
};

// The board running its application firmware (P3P4 family).
inline constexpr VidPid VIDPID_P3P4{0x045E, 0x02D1};
// The main controller's LDROM boot loader.
inline constexpr VidPid VIDPID_LDROM{0x0416, 0xA316};
// The X1 family's command interface for B-code updates.
inline constexpr VidPid X1_UPGB_VIDPID{0x0C12, 0x1CF7};

// Product ids under which VIDPID_P3P4 is also accepted, with the log line of each.
struct AlternateProduct {
    std::uint16_t productId;
    std::string_view logLine;
};
inline constexpr AlternateProduct kP3P4Alternates[] = {
    {0x02FF, "<h2>WIN10? OpenDeviceUsb( 045E, 02FF) Success</h2>\n"},
    {0x028E, "<h2>WIN10? OpenDeviceUsb( 045E, 028E) Success</h2>\n"},
};

// findUsbProduct's answer when the board was found.
inline constexpr int kBoardFamilyCode = 52;

// Which of the board's identities a device is, if any (alternates count as P3P4).
std::optional<std::string_view> BoardIdentityName(VidPid ids);

}  // namespace quorvix
