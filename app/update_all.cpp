#include "app/update_all.h"

#include "app/update_wrapper.h"
#include "board/mode_commands.h"
#include "diag/diag.h"
#include "firmware/online_update.h"
#include "isp/update_a.h"

namespace quorvix {

namespace {

constexpr std::int32_t kScreenFailed = -1;
constexpr std::int32_t kScreenStarted = 0;
constexpr std::int32_t kScreenLastStep = 19;

int Failed(Context& ctx) {
    ctx.STATUS_OF_PNG = kScreenFailed;
    ctx.host.paint();
    return 0;
}

}  // namespace

int UpdateAll(Context& ctx) {
    ctx.STATUS_OF_PNG = kScreenStarted;
    ctx.host.paint();
    DrainMessageQueue(ctx);
    // Once the start screen has shown the latest version, the downloaded image is the one
    // to write (the download returns at once when it is done already).
    const char* source = "rc";
    if (ctx.onlineVersionShown) {
        FetchLatestFirmware(ctx);
        source = "file";
    }
    if (UpdateA(ctx, source) != 1) return Failed(ctx);
    ctx.STATUS_OF_PNG = kScreenLastStep;
    ctx.clock.sleepMs(kAfterUpdateAWaitMs);
    ctx.quitAFollowUp = 0;
    const int quit = QuitA(ctx);
    ctx.clock.sleepMs(kAfterQuitAWaitMs);
    // A board still in its boot loader is no complete update; and a handler that ran
    // inside QuitA may have failed the update: that screen wins.
    if (quit == 0 || ctx.STATUS_OF_PNG == kScreenFailed) return Failed(ctx);
    ctx.STATUS_OF_PNG = kScreenComplete;
    return 1;
}

}  // namespace quorvix
