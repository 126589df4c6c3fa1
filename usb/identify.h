// Which of the board's identities is attached.
#pragma once

#include "core/context.h"

namespace quorvix {

// 52 when the board answers under VIDPID_P3P4 (first try) or VIDPID_LDROM (then
// ldromFound is set), -1 after an error alert when neither is there. boardDevice holds
// what was found.
int findUsbProduct(Context& ctx);

}  // namespace quorvix
