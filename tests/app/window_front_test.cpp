// What both windows share apart from any window: their options, their set-up from them
// and the autopilot's plan.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/autopilot_plan.h"
#include "app/screen.h"
#include "app/update_wrapper.h"
#include "app/window_setup.h"
#include "app/wizard_options.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

// Values come either inline ("--simulate=app") or as the next argument ("--sim-frame-us 4000").
// The help text must name the recording and state-folder options.
TEST(WizardOptions, TakesEveryOptionTheWindowsShare) {
    std::string error;
    const auto options = ParseWizardOptions(
        {"--simulate=app", "--sim-frame-us", "4000", "--autopilot", "--screenshots", "d",
         "--record", "r.jsonl", "--pcap", "c.pcap", "--state-folder"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->simulate, "app");
    EXPECT_EQ(options->simFrameUs, 4000u);
    EXPECT_TRUE(options->autopilot);
    EXPECT_EQ(options->screenshotDir, "d");
    EXPECT_EQ(options->traffic.record, "r.jsonl");
    EXPECT_EQ(options->traffic.pcap, "c.pcap");
    EXPECT_TRUE(options->stateFolder);
    EXPECT_FALSE(options->help);
    for (const char* option : {"--record", "--pcap", "--state-folder"})
        EXPECT_NE(WizardHelpText().find(option), std::string::npos) << option;

    // A bare --simulate takes kDefaultSimBoard, no arguments leave simulate unset, and -h asks for
    // help.
    const auto plain = ParseWizardOptions({"--simulate"}, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->simulate, kDefaultSimBoard);
    EXPECT_FALSE(ParseWizardOptions({}, error)->simulate);
    EXPECT_TRUE(ParseWizardOptions({"-h"}, error)->help);
}

TEST(WizardOptions, RefusesWhatItCannotTake) {
    // The cases are an unknown board, a frame time that is not a number or is empty, options
    // missing their value, and an unknown option.
    const std::vector<std::vector<std::string>> faults = {
        {"--simulate=moon"}, {"--sim-frame-us", "4ms"}, {"--sim-frame-us", ""}, {"--sim-frame-us"},
        {"--screenshots"},   {"--frobnicate"},          {"--record"},           {"--pcap"},
    };
    for (const auto& args : faults) {
        std::string error;
        // args[0] names the case in the failure message.
        EXPECT_FALSE(ParseWizardOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// The set-up on the simulated board: the recording the options ask for, the state folder
// from the environment, and the failures with their exit statuses.
class WindowSetupTest : public ::testing::Test {
protected:
    // The destructor restores the directory before it removes dir_, since a set-up can move into
    // the state folder inside it.
    WindowSetupTest() : dir_(testing::FreshDir()), previous_(std::filesystem::current_path()) {}
    ~WindowSetupTest() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::optional<WindowSetup> setUp(const std::vector<std::string>& args,
                                     const EnvironmentLookup& env, WindowSetupFailure& failure) {
        std::string error;
        const auto options = ParseWizardOptions(args, error);
        EXPECT_TRUE(options) << error;
        // The program path is placed inside dir_, so nothing outside the test's directory is
        // named.
        return SetUpWindow(*options, clock_, dir_ / "quorvix-update-gui", env, failure);
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
    SystemClock clock_;
};

// The environment lookup answers null for every name, so no state folder or other setting comes
// from the machine.
TEST_F(WindowSetupTest, RecordsTheSimulatedBoardsTrafficWhenAsked) {
    const std::string record = (dir_ / "calls.jsonl").string();
    WindowSetupFailure failure;
    auto setup = setUp(
        {"--simulate=app", "--record", record}, [](const char*) -> const char* { return nullptr; },
        failure);
    ASSERT_TRUE(setup) << failure.text;
    ASSERT_TRUE(setup->board);
    EXPECT_FALSE(setup->backend().enumerate().empty());
    std::string error;
    // Closed before the file is read, so the test reads the finished recording. Its first line is
    // a header naming "sim:app", and the enumeration adds at least one more.
    ASSERT_TRUE(setup->traffic->close(error)) << error;
    std::ifstream file(record);
    std::string header;
    ASSERT_TRUE(std::getline(file, header));
    EXPECT_NE(header.find("sim:app"), std::string::npos) << header;
    std::string call;
    EXPECT_TRUE(std::getline(file, call)) << "the enumeration was not recorded";
}

TEST_F(WindowSetupTest, WorksInTheStateFolderThatTheEnvironmentNames) {
    const std::string state = (dir_ / "state").string();
    WindowSetupFailure failure;
    auto setup = setUp(
        {"--simulate", "--state-folder"},
        [&](const char* name) -> const char* {
            // Both XDG_STATE_HOME and LOCALAPPDATA name the same folder, whichever one the set-up
            // asks for.
            return std::strcmp(name, "XDG_STATE_HOME") == 0 ||
                           std::strcmp(name, "LOCALAPPDATA") == 0
                       ? state.c_str()
                       : nullptr;
        },
        failure);
    ASSERT_TRUE(setup) << failure.text;
    // equivalent compares the resolved paths, so a difference in spelling or a symlink does not
    // fail the check.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(),
                                            std::filesystem::path(state) / "quorvix-update"));
}

TEST_F(WindowSetupTest, FailuresSayWhyWithTheirExitStatus) {
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* textHolds;
    };
    // The "missing" folder is never made, so opening a file under it fails.
    const std::string unwritable = (dir_ / "missing" / "calls.jsonl").string();
    // A state folder with no environment name behind it gives status 1; a recording or capture
    // that cannot be written gives status 2, and the text names the file.
    const Case cases[] = {
        {{"--simulate", "--state-folder"}, 1, "state folder"},
        {{"--simulate", "--record", unwritable}, 2, "calls.jsonl"},
        {{"--simulate", "--pcap", unwritable}, 2, "calls.jsonl"},
    };
    for (const Case& c : cases) {
        // The last argument names the case in any failure.
        SCOPED_TRACE(c.args.back());
        WindowSetupFailure failure;
        EXPECT_FALSE(setUp(
            c.args, [](const char*) -> const char* { return nullptr; }, failure));
        EXPECT_EQ(failure.exitStatus, c.exitStatus);
        EXPECT_NE(failure.text.find(c.textHolds), std::string::npos) << failure.text;
    }
}

// Looks at a screen until the plan acts or gives up after `looks` looks.
AutopilotStep LookUntilAction(AutopilotPlan& plan, std::int32_t state, bool button, int looks,
                              int& taken) {
    AutopilotStep step;
    // taken counts the acting look too. If no look acts, taken ends at looks + 1 and the last
    // empty step is returned.
    for (taken = 1; taken <= looks; ++taken) {
        step = plan.look(state, button, 0);
        if (step.action != AutopilotAction::none) break;
    }
    return step;
}

TEST(AutopilotPlan, PressesStartAfterAPauseAndEndsOnTheCompleteScreen) {
    AutopilotPlan plan;
    // Only the first look at a new screen asks for a snapshot.
    EXPECT_TRUE(plan.look(kScreenStart, false, 0).snapshot);
    EXPECT_FALSE(plan.look(kScreenStart, false, 0).snapshot);  // seen already
    EXPECT_EQ(plan.look(kScreenStart, false, 0).action, AutopilotAction::none);

    int looks = 0;
    // Each look passes 0 ms, so the pause before Start is counted in looks: the 15th look with the
    // button shown presses it.
    EXPECT_EQ(LookUntilAction(plan, kScreenStart, true, 100, looks).action,
              AutopilotAction::pressStart);
    EXPECT_EQ(looks, 15);  // a person watching can read the screen first
    EXPECT_EQ(plan.look(5, false, 0).action, AutopilotAction::none);
    EXPECT_EQ(LookUntilAction(plan, kScreenComplete, true, 100, looks).action,
              AutopilotAction::pressFinish);
    EXPECT_EQ(plan.result(), 0);
}

TEST(AutopilotPlan, EndsFailedOnTheFailedScreenAndGivesUpAtItsLimit) {
    AutopilotPlan failed;
    int looks = 0;
    EXPECT_EQ(LookUntilAction(failed, kScreenFailed, true, 100, looks).action,
              AutopilotAction::endFailed);
    EXPECT_EQ(failed.result(), 1);

    // The limit is reached at exactly kAutopilotLimitMs. At that time even the complete screen
    // with its button gives up, and the result is 1.
    AutopilotPlan late;
    EXPECT_EQ(late.look(kScreenStart, false, kAutopilotLimitMs - 1).action, AutopilotAction::none);
    EXPECT_EQ(late.look(kScreenComplete, true, kAutopilotLimitMs).action, AutopilotAction::giveUp);
    EXPECT_EQ(late.result(), 1);
}

}  // namespace
}  // namespace quorvix
