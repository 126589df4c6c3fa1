// The main window's start and end, apart from its widgets: the mode flags, the log, the
// temporary files, the first screen and the exit rule.
#pragma once

#include <string>
#include <string_view>

#include "app/wizard_window.h"
#include "core/context.h"

namespace quorvix {

// "_BETA" or "BETA_" anywhere in the program's path sets betaMode, "_MP" or "MP_" mpMode;
// case-sensitive, folders included.
void SetModeFlagsFromPath(Context& ctx, std::string_view programPath);

// Everything start-up does once the window exists: starts the fetch of the update index
// and image beside the window and paints the start screen, without waiting for the
// update server. Show the window right after it.
void StartUp(Context& ctx, WizardWindow& window, std::string_view programPath,
             const std::string& logPath);

// While an update step runs (states 1 to 19) the window refuses to close.
bool ExitRefused(const Context& ctx);
// The exit command, Escape and the close box.
void OnExitRequest(Context& ctx, WizardWindow& window);

// After the window has ended: the fetch is waited for, the temporary files go and the
// log is closed.
void CleanUpAtExit(Context& ctx, WizardWindow& window);

}  // namespace quorvix
