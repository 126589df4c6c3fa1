#include "app/autopilot_plan.h"

#include "app/screen.h"
#include "app/update_wrapper.h"

namespace quorvix {

namespace {
// How long a screen with the button stays up before the autopilot presses it, so that a
// person watching can read it.
constexpr int kReadLooks = 15;
}  // namespace

AutopilotStep AutopilotPlan::look(std::int32_t state, bool buttonShown, std::int64_t elapsedMs) {
    AutopilotStep step;
    if (elapsedMs >= kAutopilotLimitMs) {
        step.action = AutopilotAction::giveUp;
        return step;
    }
    step.snapshot = seen_.insert({state, buttonShown}).second;
    if (!buttonShown || ++buttonShownLooks_ < kReadLooks) return step;
    buttonShownLooks_ = 0;
    if (state == kScreenStart) {
        step.action = AutopilotAction::pressStart;
    } else if (state == kScreenComplete) {
        completed_ = true;
        step.action = AutopilotAction::pressFinish;
    } else if (state == kScreenFailed) {
        step.action = AutopilotAction::endFailed;
    }
    return step;
}

}  // namespace quorvix
