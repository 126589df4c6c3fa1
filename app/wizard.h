// The wizard's decisions: the button by screen state, the poll timer, the end of a window
// move and the start screen's check mark. The window only forwards its events here.
#pragma once

#include "app/wizard_window.h"
#include "core/context.h"

namespace quorvix {

inline constexpr int kWizardTimerPeriodMs = 300;

// Control 1007.
void OnWizardButton(Context& ctx, WizardWindow& window);

// The whole update with the poll timer running, so that the progress screens follow the
// transfer (command 7 and the START button). A fetch of the update that still runs is
// waited for first: the update writes what it downloads.
int RunUpdateAll(Context& ctx, WizardWindow& window);

// The window thread's handler for WizardWindow::postFetchEnded: takes the fetch's result
// and shows the start screen's version line.
void OnLatestFirmwareFetched(Context& ctx, WizardWindow& window);

// Timer 1: repaints when the state has changed; on the start screen, polls for the board.
void OnTimerTick(Context& ctx, WizardWindow& window);

void OnExitSizeMove(Context& ctx, WizardWindow& window);

// The start screen's check mark answers clicks in this client rectangle (inclusive).
bool IsOnCheckMark(int x, int y);
void OnLeftButtonDown(Context& ctx, WizardWindow& window, int x, int y);

}  // namespace quorvix
