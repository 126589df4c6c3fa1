// The whole update: the A code from the downloaded (or embedded) image, a pause, and the
// board sent back to its application.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace quorvix {

// The boot loader's time to finish with the image before it is told to leave.
inline constexpr std::uint64_t kAfterUpdateAWaitMs = 5000;
// The application's time to start before the complete screen.
inline constexpr std::uint64_t kAfterQuitAWaitMs = 1000;

// Runs from the progress screen at step 0 to the complete screen (20, which the window's
// timer paints) or the failed screen (-1, painted at once). The window restarts its
// repaint timer before it calls this, so that the transfer's steps are drawn. Gives 1
// when the image was written and the boot loader was sent back to the application.
int UpdateAll(Context& ctx);

}  // namespace quorvix
