// The mode flags from the program's path, the exit rule and start-up's first screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell.h"
#include "app/update_wrapper.h"
#include "tests/app/fake_window.h"

namespace quorvix::testing {
namespace {

// Both markers are matched wherever they appear in the path, directory names included, and before
// or after an underscore. "_mp" and "beta_" in lower case set nothing, and a Windows path can set
// both flags.
TEST(ModeFlags, ComeFromTheWholePathCaseSensitively) {
    struct Case {
        const char* path;
        int beta, mp;
    };
    for (const Case& c :
         {Case{"/opt/quorvix/quorvix-update-gui", 0, 0},
          Case{"/home/x/tools_MP/quorvix-update-gui", 0, 1},
          Case{"/home/x/MP_tools/quorvix-update-gui", 0, 1},
          Case{"/home/x/tools_mp/quorvix-update-gui", 0, 0}, Case{"/home/x/quorvix_BETA", 1, 0},
          Case{"/home/x/BETA_quorvix", 1, 0}, Case{"/home/x/beta_quorvix", 0, 0},
          Case{"C:\\Tools_MP\\BETA_\\Quorvix.exe", 1, 1}}) {
        // A fresh Rig for each case, so a flag set by one path cannot carry into the next.
        Rig rig;
        SetModeFlagsFromPath(*rig.ctx, c.path);
        EXPECT_EQ(rig.ctx->betaMode, c.beta) << c.path;
        EXPECT_EQ(rig.ctx->mpMode, c.mp) << c.path;
    }
}

// Every state from -2 through kScreenComplete is tried in a fresh WizardRig. Only states 1 to 19
// keep the dialog open.
TEST(Exit, IsRefusedOnlyWhileAnUpdateStepRuns) {
    for (std::int32_t state = -2; state <= kScreenComplete; ++state) {
        WizardRig w;
        w.ctx.STATUS_OF_PNG = state;
        OnExitRequest(w.ctx, w.window);
        EXPECT_EQ(w.window.ended, state < 1 || state > 19) << state;
    }
}

// Start-up and clean-up work on the temporary files of the working directory.
class InWorkingDirectory : public ::testing::Test {
protected:
    // The current directory belongs to the whole process, so the destructor must put it back for
    // later tests.
    InWorkingDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(w.rig.dir());
    }
    ~InWorkingDirectory() override { std::filesystem::current_path(previous_); }
    WizardRig w;

private:
    std::filesystem::path previous_;
};

// keep.txt shows that only the five temporary names are cleared. State 5 and quietAlerts 0 are set
// beforehand to show that start-up resets both. mpMode comes from tools_MP in the path.
TEST_F(InWorkingDirectory, StartUpClearsAnEarlierRunsFilesAndPaintsTheStartScreen) {
    for (const char* name : {"tmp.hex", "upg.txt", "bad.txt", "tmpa.hex", "tmpb.hex"})
        std::ofstream(name) << "old";
    std::ofstream("keep.txt") << "mine";
    w.ctx.STATUS_OF_PNG = 5;
    w.ctx.quietAlerts = 0;
    w.ctx.downloadDone = 1;

    StartUp(w.ctx, w.window, "/opt/tools_MP/quorvix-update-gui", "log.htm");
    EXPECT_EQ(w.ctx.quietAlerts, 1);
    EXPECT_EQ(w.ctx.mpMode, 1);
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenStart);
    EXPECT_TRUE(w.window.timerActive);
    EXPECT_TRUE(w.window.drawn().has("meta/TP1_add_step.png"));
    for (const char* name : {"tmp.hex", "upg.txt", "bad.txt", "tmpa.hex", "tmpb.hex"})
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    EXPECT_TRUE(std::filesystem::exists("keep.txt"));

    std::ifstream log("log.htm");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "<pre>");

    // A file written after start-up shows that the clean-up removes the temporary image and closes
    // the log.
    std::ofstream("tmp.hex") << "downloaded";
    CleanUpAtExit(w.ctx, w.window);
    EXPECT_FALSE(std::filesystem::exists("tmp.hex"));
    EXPECT_FALSE(w.ctx.logFile.isOpen());
}

}  // namespace
}  // namespace quorvix::testing
