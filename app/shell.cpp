/*
 * Starts and ends the main window's run. StartUp sets the mode flags, the start state and the log,
 * clears the temporary files, starts the firmware fetch (whose end callback posts to the window)
 * and paints. Exit is refused during update steps 1 to 19. CleanUpAtExit joins the fetch worker
 * before the temporary files and the log go.
 */
#include "app/shell.h"

#include "app/screen.h"
#include "diag/diag.h"
#include "firmware/temp_files.h"

namespace quorvix {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

void SetModeFlagsFromPath(Context& ctx, std::string_view programPath) {
    // Flags are only ever set here, never cleared; the path "C:/x/Tool_BETA/a.exe" sets betaMode.
    if (Contains(programPath, "_BETA") || Contains(programPath, "BETA_")) ctx.betaMode = 1;
    if (Contains(programPath, "_MP") || Contains(programPath, "MP_")) ctx.mpMode = 1;
}

void StartUp(Context& ctx, WizardWindow& window, std::string_view programPath,
             const std::string& logPath) {
    ctx.quietAlerts = 1;
    window.startPollTimer();
    SetModeFlagsFromPath(ctx, programPath);
    ctx.STATUS_OF_PNG = kScreenStart;
    OpenLog(ctx, logPath);
    DeleteTemporaryFiles();
    // The start screen draws its version line once the fetch's result is taken.
    ctx.versionLookup = 1;
    // The lambda holds the window by reference and runs on the worker thread, so the window must
    // outlive the worker.
    window.latestFirmware().start(ctx, [&window] { window.postFetchEnded(); });
    ctx.host.paint();
    DrainMessageQueue(ctx);
}

bool ExitRefused(const Context& ctx) {
    // Step 0 and the start, failed and complete states all let the window close.
    return ctx.STATUS_OF_PNG >= 1 && ctx.STATUS_OF_PNG <= kScreenLastStep;
}

void OnExitRequest(Context& ctx, WizardWindow& window) {
    if (!ExitRefused(ctx)) window.endDialog();
}

void CleanUpAtExit(Context& ctx, WizardWindow& window) {
    // The worker writes the temporary files: they go once it has ended.
    if (window.latestFirmware().pending())
        WriteLog(ctx, " waiting for the update server's fetch to end before exit\n");
    // abandon joins the worker, so DeleteTemporaryFiles below never races its writes.
    window.latestFirmware().abandon();
    DeleteTemporaryFiles();
    ctx.logFile.close();
}

}  // namespace quorvix
