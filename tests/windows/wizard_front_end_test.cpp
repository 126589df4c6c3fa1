// The window's options and its autopilot's plan, apart from any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autopilot_plan.h"
#include "app/screen.h"
#include "app/update_wrapper.h"
#include "app/wizard_options.h"

namespace quorvix {
namespace {

// Option values are taken either joined with = or as the next argument, and all four options parse
// in a single call.
TEST(WizardOptions, TakesEveryOptionTheWindowsShare) {
    std::string error;
    const auto options = ParseWizardOptions(
        {"--simulate=app", "--sim-frame-us", "4000", "--autopilot", "--screenshots", "d"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->simulate, "app");
    EXPECT_EQ(options->simFrameUs, 4000u);
    EXPECT_TRUE(options->autopilot);
    EXPECT_EQ(options->screenshotDir, "d");
    EXPECT_FALSE(options->help);

    // --simulate alone picks kDefaultSimBoard, no arguments leave simulate unset, and -h sets
    // help.
    const auto plain = ParseWizardOptions({"--simulate"}, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->simulate, kDefaultSimBoard);
    EXPECT_FALSE(ParseWizardOptions({}, error)->simulate);
    EXPECT_TRUE(ParseWizardOptions({"-h"}, error)->help);
}

TEST(WizardOptions, RefusesWhatItCannotTake) {
    // Each list holds one fault: an unknown board, a value with a unit, an empty value, a missing
    // value for --sim-frame-us or --screenshots, or an unknown option. Each must fail and leave a
    // message.
    const std::vector<std::vector<std::string>> faults = {
        {"--simulate=moon"}, {"--sim-frame-us", "4ms"}, {"--sim-frame-us", ""},
        {"--sim-frame-us"},  {"--screenshots"},         {"--frobnicate"},
    };
    for (const auto& args : faults) {
        std::string error;
        EXPECT_FALSE(ParseWizardOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// Looks at a screen until the plan acts or gives up after `looks` looks.
AutopilotStep LookUntilAction(AutopilotPlan& plan, std::int32_t state, bool button, int looks,
                              int& taken) {
    // taken counts the looks including the acting one. If no look acts, taken ends at looks + 1
    // and the returned step has no action.
    AutopilotStep step;
    for (taken = 1; taken <= looks; ++taken) {
        step = plan.look(state, button, 0);
        if (step.action != AutopilotAction::none) break;
    }
    return step;
}

TEST(AutopilotPlan, PressesStartAfterAPauseAndEndsOnTheCompleteScreen) {
    AutopilotPlan plan;
    // The first sight of a screen asks for a snapshot, and later sights don't.
    EXPECT_TRUE(plan.look(kScreenStart, false, 0).snapshot);
    EXPECT_FALSE(plan.look(kScreenStart, false, 0).snapshot);  // seen already
    EXPECT_EQ(plan.look(kScreenStart, false, 0).action, AutopilotAction::none);

    int looks = 0;
    // Once the button shows, the plan acts on the 15th look with the button, not the first.
    EXPECT_EQ(LookUntilAction(plan, kScreenStart, true, 100, looks).action,
              AutopilotAction::pressStart);
    EXPECT_EQ(looks, 15);  // a person watching can read the screen first
    EXPECT_EQ(plan.look(5, false, 0).action, AutopilotAction::none);
    EXPECT_EQ(LookUntilAction(plan, kScreenComplete, true, 100, looks).action,
              AutopilotAction::pressFinish);
    // result() is 0 after pressFinish, and 1 after endFailed or giveUp.
    EXPECT_EQ(plan.result(), 0);
}

TEST(AutopilotPlan, EndsFailedOnTheFailedScreenAndGivesUpAtItsLimit) {
    AutopilotPlan failed;
    int looks = 0;
    EXPECT_EQ(LookUntilAction(failed, kScreenFailed, true, 100, looks).action,
              AutopilotAction::endFailed);
    EXPECT_EQ(failed.result(), 1);

    AutopilotPlan late;
    // The limit is checked against the third argument. One millisecond before it nothing happens;
    // at the limit the plan gives up, even on the complete screen with its button shown.
    EXPECT_EQ(late.look(kScreenStart, false, kAutopilotLimitMs - 1).action, AutopilotAction::none);
    EXPECT_EQ(late.look(kScreenComplete, true, kAutopilotLimitMs).action, AutopilotAction::giveUp);
    EXPECT_EQ(late.result(), 1);
}

}  // namespace
}  // namespace quorvix
