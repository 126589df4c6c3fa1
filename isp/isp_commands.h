// The boot loader's commands: packet-number synchronisation, the wait for a reply, the
// version request, the final-checksum check and the return to the application; and the
// engineering commands built on them.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "isp/isp_packet.h"

namespace quorvix {

class LogText;

// How long the wait for one reply may take in all, retries of failed reads included.
inline constexpr std::uint32_t kReplyWaitMs = kReportReadTimeoutMs;
// How long the RunApRom command waits for the application's X1 interface to appear, and
// the pause between two searches for it.
inline constexpr std::uint32_t kApplicationWaitMs = 10'000;
inline constexpr std::uint32_t kApplicationSearchPauseMs = 20;

// Clears OutputReport and puts a packet's command code and number in.
void StartIspPacket(Context& ctx, IspCommand command, std::uint32_t packNo);
// Drops the replies still queued on aCodeDevice, then writes OutputReport whole to it;
// false without a device or when the write fails.
bool WriteIspPacket(Context& ctx);

// Reopens the boot loader into aCodeDevice and sends CMD_SYNC_PACKNO with packNo (then
// advanced). The reply is the caller's to wait for. 1 on success, 0 after an alert.
int syncPackno(Context& ctx);

// Reads replies from aCodeDevice, dropping those with another packet number (bytes 5-6)
// and reads shorter than a reply, until the expected one is in InputReport: 1. At
// kReplyWaitMs, or at once when a read fails (the boot loader has left the bus): an alert
// and 0.
int READ_PKNO_FROM_FW(Context& ctx, std::uint16_t expected);

// Waits for the reply to an image's last packet and compares its final checksum with
// expectedFinalCkSum. 1 on a match, 0 after an alert.
int checkFinalCkSum(Context& ctx, std::uint16_t expected);

// The two waits above, writing the caller's pending log text out first: a transfer's
// packet log and the wait's line go to the log in one write.
int WaitForPackNo(Context& ctx, std::uint16_t expected, LogText& pending);
int CheckFinalChecksum(Context& ctx, std::uint16_t expected, LogText& pending);

// Sends the version request with packNo (then advanced) and reads one reply into
// InputReport. 1 when the write succeeded and a whole reply came, else 0; no alert.
int CMD_GET_VERSION(Context& ctx);

// How long the boot loader may take to leave the bus after CMD_RUN_APROM, and the pause
// between two looks.
inline constexpr std::uint32_t kLeaveBusWaitMs = 5000;
inline constexpr std::uint32_t kLeaveBusPollMs = 20;

// Sends the version request, takes packNo from its reply and sends CMD_RUN_APROM with the
// next number: the boot loader starts the application and leaves the bus. The caller has
// just opened the boot loader into aCodeDevice. 1 once the boot loader has left the bus;
// 0 after an alert when the write failed or it stayed.
int RunApRom(Context& ctx);

// The version display: the version reply's bytes in an information alert. 1 when it was
// read, 0 after an error alert.
int DisplayIspVersion(Context& ctx);
// Button 11.
inline void ShowIspVersion(Context& ctx) {
    static_cast<void>(DisplayIspVersion(ctx));
}

// Button 15: RunApRom when the boot loader is present, then the wait for the application's
// X1 interface. 1 once it is found, 0 after an alert at kApplicationWaitMs.
int RunApRomCommand(Context& ctx);

}  // namespace quorvix
