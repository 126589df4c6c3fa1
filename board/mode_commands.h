// The board commands that switch the board between its modes, and the queries.
#pragma once

#include "core/context.h"

namespace quorvix {

// Tells, by its alerts and log lines, which of the board's identities is attached.
// Gives findUsbProduct's answer.
int AskMode(Context& ctx);

}  // namespace quorvix
