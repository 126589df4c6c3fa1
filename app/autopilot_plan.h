// What the wizard's autopilot (unattended demos and tests) does at each look at the
// window, apart from how a window presses its button or takes a picture: both windows
// follow the same plan.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

namespace quorvix {

inline constexpr int kAutopilotLookEveryMs = 100;
inline constexpr int kAutopilotLimitMs = 120'000;
// The timer repaints a new state at its next tick: a picture is taken this much later.
inline constexpr int kAutopilotSnapshotDelayMs = 450;

enum class AutopilotAction {
    none,
    pressStart,   // press the button from the message loop, not from the look
    pressFinish,  // the complete screen: the run has succeeded
    endFailed,    // the failed screen: end the window, the run has failed
    giveUp,       // no complete screen in time: end the window
};

struct AutopilotStep {
    AutopilotAction action = AutopilotAction::none;
    bool snapshot = false;  // a screen not seen before: take its picture
};

class AutopilotPlan {
public:
    AutopilotStep look(std::int32_t state, bool buttonShown, std::int64_t elapsedMs);

    // 0 once the complete screen was reached, 1 otherwise.
    int result() const { return completed_ ? 0 : 1; }

private:
    std::set<std::pair<std::int32_t, bool>> seen_;  // screen states, with and without button
    int buttonShownLooks_ = 0;
    bool completed_ = false;
};

}  // namespace quorvix
