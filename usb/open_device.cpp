/*
 * Finds a board interface by listing the system's HID interfaces once per path and opening the
 * first one, in list order, that lies on the chosen board and matches the requested ids. A match
 * is either exact or, for VIDPID_P3P4, through one of its alternate product ids. Interfaces that
 * fail to open are skipped, with a warning when the system refused them. A success is logged, as
 * the alternate's own line when it matched that way, and any layout notice from the backend
 * reaches both the log and the user.
 */
#include "usb/open_device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

#include "diag/diag.h"
#include "usb/board_choice.h"

namespace quorvix {

namespace {

enum class Match { none, exact, alternate };

struct Candidate {
    Match match = Match::none;
    std::string_view alternateLine;
};

Candidate MatchDevice(std::uint16_t vendorId, std::uint16_t productId, const HidDeviceInfo& info) {
    if (info.vendorId == vendorId && info.productId == productId) return {Match::exact, {}};
    // Alternates count only for a request for VIDPID_P3P4 on a device with that vendor id: a
    // request for 045E:02D1 accepts 045E:02FF, while a request for VIDPID_LDROM accepts only
    // itself.
    if (VidPid{vendorId, productId} != VIDPID_P3P4 || info.vendorId != VIDPID_P3P4.vendorId) {
        return {};
    }
    for (const auto& alternate : kP3P4Alternates) {
        if (info.productId == alternate.productId) return {Match::alternate, alternate.logLine};
    }
    return {};
}

void WarnPermission(Context& ctx, const HidDeviceInfo& info) {
    std::array<char, 16> ids{};
    // Each id is printed as four hex digits, as in "045e:02d1"; those nine characters and the
    // terminator fit in 16.
    std::snprintf(ids.data(), ids.size(), "%04x:%04x", info.vendorId, info.productId);
    ctx.host.warning(kPermissionDeniedWarning + info.path + " (" + ids.data() +
                     "): " + kPermissionHint);
}

// What the backend had to assume about the device goes to the log and to the user, so
// that a wait failing later is not the only sign of it.
void TellNotice(Context& ctx, const HidDevice& device) {
    const std::string_view notice = device.notice();
    if (notice.empty()) return;
    WriteLog(ctx, " NOTICE (hid): ");
    WriteLog(ctx, notice);
    WriteLog(ctx, "\n");
    ctx.host.warning(notice);
}

}  // namespace

std::vector<HidDeviceInfo> UniqueInterfaces(std::vector<HidDeviceInfo> listed) {
    std::unordered_set<std::string> seen;
    // Only the first entry for each path stays, and the list's order is kept.
    std::erase_if(listed,
                  [&](const HidDeviceInfo& info) { return !seen.insert(info.path).second; });
    return listed;
}

std::unique_ptr<HidDevice> OpenDeviceUsb(Context& ctx, std::uint16_t vendorId,
                                         std::uint16_t productId) {
    DrainMessageQueue(ctx);
    const auto interfaces = UniqueInterfaces(ctx.hid.enumerate());
    // The limit counts entries of the deduplicated list, not of the system's raw list.
    const std::size_t tries = std::min(interfaces.size(), kSearchIndexLimit);
    for (std::size_t index = 0; index < tries; ++index) {
        DrainMessageQueue(ctx);
        const HidDeviceInfo& info = interfaces[index];
        if (!OnChosenBoard(ctx, info)) continue;
        const Candidate candidate = MatchDevice(vendorId, productId, info);
        if (candidate.match == Match::none) continue;
        HidOpenResult opened = ctx.hid.open(info);
        // A refused or failed open moves on to the next interface instead of ending the search.
        if (!opened.device) {
            if (opened.error == HidOpenError::permissionDenied) WarnPermission(ctx, info);
            continue;
        }
        if (candidate.match == Match::exact) {
            LogF(ctx, " OpenDeviceUsb( %04x, %04x) Success\n", vendorId, productId);
        } else {
            WriteLog(ctx, candidate.alternateLine);
        }
        TellNotice(ctx, *opened.device);
        return std::move(opened.device);
    }
    return nullptr;
}

bool IsDevicePresent(Context& ctx, VidPid ids) {
    // The temporary handle is destroyed at the end of this expression, which closes the interface
    // again.
    return OpenDeviceUsb(ctx, ids) != nullptr;
}

}  // namespace quorvix
