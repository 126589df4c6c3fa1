#include "board/mode_commands.h"

#include "usb/identify.h"

namespace quorvix {

int AskMode(Context& ctx) { return findUsbProduct(ctx); }

}  // namespace quorvix
