// The update fetched beside the window: start-up does not wait for the server, the
// result and its boxes reach the program on the window thread only, the update waits for
// a fetch that still runs, and the exit waits for it before the temporary files go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell.h"
#include "app/update_wrapper.h"
#include "app/wizard.h"
#include "diag/diag.h"
#include "firmware/temp_files.h"
#include "tests/app/fake_window.h"
#include "tests/app/local_update_server.h"
#include "tests/support/environment.h"

namespace quorvix::testing {
namespace {

constexpr const char* kVersionLine = "The lastest version\nV1.07";

// A wizard in a working directory of its own whose update server answers only once the
// test opens its gate.
class FetchTest : public ::testing::Test {
protected:
    explicit FetchTest(const std::string& board = "none")
        : w(board), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(w.rig.dir());
        SetEnvironment("XDG_CONFIG_HOME", (w.rig.dir() / "no-config").string());
        ClearEnvironment("QUORVIX_UPDATE_SERVER");
        ClearEnvironment("QUORVIX_UPDATE_FOLDER");
        server.answer = &gate;
        w.ctx.ftp = &server;
    }
    ~FetchTest() override {
        gate.open();
        w.window.latestFirmware().abandon();
        std::filesystem::current_path(previous_);
    }
    void startUp() { StartUp(w.ctx, w.window, "/opt/quorvix/quorvix-update-gui", kLogFileName); }
    // The window thread's side once the worker has said that it has ended.
    void deliverFetchEnded() {
        for (int i = 0; i < 500 && !w.window.fetchEnded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(w.window.fetchEnded);
        OnLatestFirmwareFetched(w.ctx, w.window);
    }

    WizardRig w;
    Gate gate;
    LocalUpdateServer server;

private:
    std::filesystem::path previous_;
};

TEST_F(FetchTest, StartUpPaintsTheStartScreenWithoutWaitingForTheServer) {
    startUp();
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenStart);
    EXPECT_TRUE(w.window.drawn().has("meta/TP1_add_step.png"));
    EXPECT_TRUE(w.window.drawn().has("Firmware\nUpdate"));
    EXPECT_FALSE(w.window.drawn().has(kVersionLine));
    EXPECT_TRUE(w.window.latestFirmware().pending());
    EXPECT_FALSE(w.window.latestFirmware().take(w.ctx));

    gate.open();
    deliverFetchEnded();
    EXPECT_STREQ(w.ctx.latestVersion.data(), "V1.07");
    EXPECT_EQ(w.ctx.expectedFinalCkSum, 0xAF25);
    EXPECT_EQ(w.ctx.downloadDone, 1);
    EXPECT_EQ(w.ctx.versionLookup, 0);
    EXPECT_TRUE(std::filesystem::exists(kDownloadedImageFile));
    // The start screen is painted again, now with the version.
    const Drawn* version = w.window.drawn().find(kVersionLine);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(w.rig.host.paints, 2);
    // Taken once: a second delivery changes nothing.
    OnLatestFirmwareFetched(w.ctx, w.window);
    EXPECT_EQ(w.rig.host.paints, 2);
}

TEST_F(FetchTest, TheServersErrorBoxShowsOnTheWindowThreadWhenTheResultIsTaken) {
    server.reachable = false;
    gate.open();
    startUp();
    for (int i = 0; i < 500 && !w.window.fetchEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(w.window.fetchEnded);
    EXPECT_TRUE(w.rig.host.alerts.empty());  // the worker showed nothing itself

    OnLatestFirmwareFetched(w.ctx, w.window);
    ASSERT_EQ(w.rig.host.alerts.size(), 1u);
    EXPECT_EQ(w.rig.host.alerts[0].title, "Error");
    EXPECT_EQ(w.rig.host.alerts[0].text, "The update server could not be reached.");
    EXPECT_EQ(w.rig.host.alerts[0].icon, AlertIcon::error);
    EXPECT_EQ(w.ctx.downloadDone, 1);
    // The version line shows, empty, as after a failed fetch at start-up.
    EXPECT_TRUE(w.window.drawn().has("The lastest version\n"));
}

TEST_F(FetchTest, TheExitWaitsForTheFetchBeforeTheTemporaryFilesGo) {
    startUp();
    std::thread answerLater([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.open();
    });
    CleanUpAtExit(w.ctx, w.window);
    answerLater.join();
    EXPECT_FALSE(std::filesystem::exists(kDownloadedImageFile));
    EXPECT_FALSE(std::filesystem::exists("upg.txt"));
    EXPECT_NE(w.rig.logText().find("waiting for the update server's fetch to end before exit"),
              std::string::npos);
    EXPECT_TRUE(w.rig.host.alerts.empty());
}

TEST_F(FetchTest, AWaitForAFetchThatDoesNotEndGivesUpAtItsBound) {
    LatestFirmwareFetch fetch(std::chrono::milliseconds(200));
    fetch.start(w.ctx, [] {});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch.await(w.ctx));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
    EXPECT_GT(w.rig.host.drains, 0);  // the window kept handling its messages
    EXPECT_NE(w.rig.logText().find("update server: no end of the fetch after"), std::string::npos);
    gate.open();
    fetch.abandon();
    EXPECT_EQ(w.ctx.downloadDone, 0);  // an abandoned result is not taken
}

TEST_F(FetchTest, StartFailsWhenTheFetchOutlastsItsBound) {
    startUp();
    w.window.latestFirmware().setWaitLimit(std::chrono::milliseconds(100));
    w.ctx.STATUS_OF_PNG = kScreenFirstStep;
    // Answered late, so that an update that did not stop would end rather than hang.
    std::thread answerLate([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        gate.open();
    });
    EXPECT_EQ(RunUpdateAll(w.ctx, w.window), 0);
    answerLate.join();
    ASSERT_EQ(w.rig.host.alerts.size(), 1u);
    EXPECT_EQ(w.rig.host.alerts[0].title, "ERROR (update server)");
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenFailed);
    EXPECT_TRUE(w.window.drawn().has("meta/TP5/failed.png"));
}

class FetchWithBootLoader : public FetchTest {
protected:
    FetchWithBootLoader() : FetchTest("ldrom") {}
};

TEST_F(FetchWithBootLoader, StartBeforeTheFetchEndsWaitsAndWritesTheDownloadedImage) {
    startUp();
    w.window.timerActive = true;
    OnTimerTick(w.ctx, w.window);
    ASSERT_TRUE(w.window.buttonShown);
    // The server answers while the update waits for it with the window alive.
    int drainsWaited = 0;
    w.rig.host.onDrain = [&] {
        if (++drainsWaited == 3) gate.open();
    };
    OnWizardButton(w.ctx, w.window);
    EXPECT_GE(drainsWaited, 3);
    EXPECT_TRUE(w.rig.host.alerts.empty()) << w.rig.host.alerts[0].text;
    EXPECT_EQ(w.ctx.STATUS_OF_PNG, kScreenComplete);
    EXPECT_EQ(w.rig.board->aprom.size(), 30000u);  // the server's image, not the embedded one
    EXPECT_EQ(server.connects, 1);
}

}  // namespace
}  // namespace quorvix::testing
