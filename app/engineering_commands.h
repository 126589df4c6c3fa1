// The hidden engineering buttons: command ids 1 to 18 and their operations.
#pragma once

#include "app/wizard_window.h"
#include "core/context.h"

namespace quorvix {

inline constexpr int kFirstCommandId = 1;
inline constexpr int kLastCommandId = 18;

// Runs the operation of the command id; ids outside 1 to 18 do nothing.
void RunEngineeringCommand(Context& ctx, WizardWindow& window, int id);

}  // namespace quorvix
