// Presses OK on the alert boxes open on this thread, for unattended runs: an alert box
// runs its own message loop, under which the window's timers go on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quorvix::win {

struct AnsweredAlert {
    std::string title;
    std::string text;
};

// Every visible dialog box of this thread but mainWindow: its OK is posted.
std::vector<AnsweredAlert> AnswerOpenAlerts(HWND mainWindow);

}  // namespace quorvix::win
