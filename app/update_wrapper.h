// The engineering commands UPDATE A and UPDATE B: the progress screen from step 0, the
// transfer, and on success the complete screen painted at once. On failure the screen
// stays where the transfer left it.
#pragma once

#include "core/context.h"

namespace quorvix {

inline constexpr std::int32_t kScreenComplete = 20;

template <typename Transfer>
int RunUpdateWrapper(Context& ctx, Transfer transfer) {
    ctx.STATUS_OF_PNG = 0;
    const int result = transfer();
    if (result == 1) {
        ctx.STATUS_OF_PNG = kScreenComplete;
        ctx.host.paint();
    }
    return result;
}

}  // namespace quorvix
