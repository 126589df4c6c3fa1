// The board commands that switch the board between its modes, and the queries. Each
// gives 1 when it did what it set out to do and 0 when it failed or timed out, after
// telling the user why.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace quorvix {

// startB's search for the application interface.
inline constexpr int kStartBAttempts = 21;
inline constexpr std::uint32_t kStartBRetryMs = 1000;
// How long startA waits for the boot loader after the start-A command.
inline constexpr std::uint64_t kLdromWaitMs = 30000;
inline constexpr std::uint32_t kLdromPollMs = 1000;
// The pause between the two quit commands of QuitB and QuitA, and of X1Quit4220.
inline constexpr std::uint32_t kQuitPauseMs = 100;
inline constexpr std::uint32_t kX1QuitPauseMs = 10;
// How long X1Cmd30 waits for the application interface to come back.
inline constexpr std::uint64_t kAppReturnWaitMs = 30000;
inline constexpr std::uint32_t kAppReturnPollMs = 100;

// Finds the application interface (kStartBAttempts tries, a second apart) and sends it
// the product code; the handle stays in boardDevice.
int startB(Context& ctx);
// Restarts the board into its LDROM boot loader and waits for it (kLdromWaitMs), which
// it leaves open in aCodeDevice.
int startA(Context& ctx);
// Quits the B mode on the application interface.
int QuitB(Context& ctx);
// Sends the boot loader back to the application; outside the quiet wizard, or before
// the first whole update, also quits the A mode on the board side.
int QuitA(Context& ctx);
// X1 family: sends quit 0x30 to the X1 interface and waits for the application to return.
int X1Cmd30(Context& ctx);
int X1Quit4220(Context& ctx);
int X1Quit41(Context& ctx);
// Shows one raw report of the board as text; leaves quietAlerts clear for good.
int DeviceInfo(Context& ctx);
// Tells, by its alerts and log lines, which of the board's identities is attached.
// Gives findUsbProduct's answer.
int AskMode(Context& ctx);

// The driver buttons: no driver is needed, so they only say so.
void InstallDriverNotice(Context& ctx);
void UninstallDriverNotice(Context& ctx);

}  // namespace quorvix
