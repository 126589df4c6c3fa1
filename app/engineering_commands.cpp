/*
 * Turns a command id from one of the hidden engineering buttons into one board or ISP operation,
 * run against the shared context. MainWindow::createControls connects each push button's click to
 * RunEngineeringCommand with that button's template id. The two update buttons hand their update
 * to RunUpdateWrapper as a lambda that captures ctx by reference.
 */
#include "app/engineering_commands.h"

#include "app/shell.h"
#include "app/update_wrapper.h"
#include "app/wizard.h"
#include "board/mode_commands.h"
#include "board/update_b.h"
#include "isp/isp_commands.h"
#include "isp/update_a.h"

namespace quorvix {

// Any id without a case falls to default and does nothing, so an unknown id is harmless.
void RunEngineeringCommand(Context& ctx, WizardWindow& window, int id) {
    switch (id) {
        case 1:
            startB(ctx);
            break;
        case 2:
            // The same handler that Escape and the close box reach in MainWindow.
            OnExitRequest(ctx, window);
            break;
        case 3:
            RunUpdateWrapper(ctx, [&] { return UpdateB(ctx); });
            break;
        case 4:
            InstallDriverNotice(ctx);
            break;
        case 5:
            DeviceInfo(ctx);
            break;
        case 6:
            UninstallDriverNotice(ctx);
            break;
        case 7:
            RunUpdateAll(ctx, window);
            break;
        case 8:
            startA(ctx);
            break;
        case 9:
            QuitB(ctx);
            break;
        case 10:
            QuitA(ctx);
            break;
        case 11:
            ShowIspVersion(ctx);
            break;
        case 12:
            // Unlike the B update, the A update also takes the "rc" argument.
            RunUpdateWrapper(ctx, [&] { return UpdateA(ctx, "rc"); });
            break;
        case 13:
            X1Cmd30(ctx);
            break;
        case 14:
            X1Quit4220(ctx);
            break;
        case 15:
            RunApRomCommand(ctx);
            break;
        case 16:
            X1Quit41(ctx);
            break;
        case 17:
            AskMode(ctx);
            break;
        case 18:
            syncPackno(ctx);
            break;
        default:
            break;
    }
}

}  // namespace quorvix
