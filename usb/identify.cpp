/*
 * Looks for the board first under its application identity, with an alert and a log line when it
 * is found. It then tries its boot loader's identity, which sets ldromFound without an alert. Each
 * try stores its result, so a miss on both leaves boardDevice empty.
 */
#include "usb/identify.h"

#include "diag/diag.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix {

int findUsbProduct(Context& ctx) {
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    if (ctx.boardDevice) {
        ShowAlert(ctx, "ok", "Found Orvel P3P4 Adapter");
        WriteLog(ctx, " findUsbProduct(): P3P4 Family\n");
        return kBoardFamilyCode;
    }
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_LDROM));
    if (ctx.boardDevice) {
        ctx.ldromFound = 1;
        return kBoardFamilyCode;
    }
    ShowAlert(ctx, "ERROR (in findUsb)", "VIDPID Uknow");
    return -1;
}

}  // namespace quorvix
