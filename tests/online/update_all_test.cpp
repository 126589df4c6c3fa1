// The whole update on the simulated boot loader, with the image from a loopback server.
#include "app/update_all.h"

#include <gtest/gtest.h>

#include "firmware/online_update.h"
#include "tests/online/served_update.h"
#include "tools/image_maker.h"

namespace quorvix {
namespace {

using testing::ReadText;

// Matches the checksum field of the served upg.txt line, so the index and the made image agree.
constexpr std::uint16_t kImageCheckSum = 0x3C5A;

class WholeUpdate : public testing::ServedUpdate {
protected:
    WholeUpdate() : ServedUpdate("ldrom") {
        tools::ImageRequest request;
        request.dataBytes = 1000;
        request.finalChecksum = kImageCheckSum;
        std::string error;
        EXPECT_TRUE(tools::MakeHexImage(request, image, error)) << error;
        // Only the index is served here. Each test decides whether A210.hex exists and whether the
        // server starts at all.
        serve("orvelhex/upg.txt", "QuorvixPad,V2.10,0x3C5A,A210.hex\r\n");
    }
    // What the start screen does on its first painting.
    void showStartScreen() {
        // versionLookup is raised only around the fetch; the online version is then marked as
        // shown.
        ctx.versionLookup = 1;
        FetchLatestFirmware(ctx);
        ctx.versionLookup = 0;
        ctx.onlineVersionShown = 1;
    }

    std::string image;
};

TEST_F(WholeUpdate, WritesTheDownloadedImageAndEndsOnTheCompleteScreen) {
    serve("A210.hex", image);
    startServer();
    showStartScreen();
    // Slept time is counted from here, so the version fetch does not add to the waits checked
    // below.
    const std::uint64_t sleptBefore = rig.clock.sleptUs();
    EXPECT_EQ(UpdateAll(ctx), 1);
    EXPECT_EQ(ctx.STATUS_OF_PNG, 20);
    EXPECT_EQ(ctx.quitAFollowUp, 0);
    EXPECT_TRUE(rig.host.alerts.empty()) << rig.host.alerts[0].text;
    EXPECT_NE(rig.logText().find("<h1>Final-ckSum 0x3c5a SUCCESS</h1>"), std::string::npos);
    EXPECT_EQ(rig.board->aprom.size(), 1000u);
    EXPECT_TRUE(rig.board->isPresent(sim::Identity::application)) << "sent back by QuitA";
    EXPECT_FALSE(rig.board->isPresent(sim::Identity::ldrom));
    // The update must at least sleep both fixed waits, the one after UpdateA and the one after
    // QuitA.
    EXPECT_GE(rig.clock.sleptUs() - sleptBefore, (kAfterUpdateAWaitMs + kAfterQuitAWaitMs) * 1000);
}

TEST_F(WholeUpdate, AnImageWithABadRecordIsRefusedBeforeTheDeviceIsOpened) {
    // The third line's record checksum, its last two digits, made wrong.
    std::size_t lineStart = 0;
    // Skips two newlines to reach the start of the third line. The record checksum is the two
    // characters just before that line's '\r'.
    for (int line = 1; line < 3; ++line)
        lineStart = image.find('\n', lineStart) + 1;
    const std::size_t checkSumAt = image.find('\r', lineStart) - 2;
    // Replacing the digit with a different one always breaks that record's checksum.
    image[checkSumAt] = image[checkSumAt] == '0' ? '1' : '0';
    serve("A210.hex", image);
    startServer();
    showStartScreen();
    EXPECT_EQ(UpdateAll(ctx), 0);
    EXPECT_EQ(ctx.STATUS_OF_PNG, -1);
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_NE(rig.host.alerts[0].text.find("line 3"), std::string::npos) << rig.host.alerts[0].text;
    // The open call missing from the log shows the image was checked before any USB access.
    EXPECT_EQ(rig.logText().find("OpenDeviceUsb( 0416, a316)"), std::string::npos);
    EXPECT_TRUE(rig.board->aprom.empty());
    EXPECT_EQ(rig.host.paints, 2) << "step 0, then the failed screen";
}

TEST_F(WholeUpdate, WithoutADownloadTheFailedScreenFollowsAtOnce) {
    // A bound socket that is not listening refuses connections at once, so the start-screen fetch
    // fails quickly with one alert.
    testing::DeafListener refusing(false);
    useServer(refusing.port());
    showStartScreen();
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    const std::uint64_t sleptBefore = rig.clock.sleptUs();
    EXPECT_EQ(UpdateAll(ctx), 0);
    EXPECT_EQ(ctx.STATUS_OF_PNG, -1);
    // UpdateAll does not contact the server again; its one new alert names the missing tmp.hex.
    ASSERT_EQ(rig.host.alerts.size(), 2u) << "no second connection attempt";
    EXPECT_NE(rig.host.alerts[1].text.find("tmp.hex"), std::string::npos);
    EXPECT_EQ(ctx.quitAFollowUp, 1) << "QuitA never ran";
    // A gap shorter than the after-UpdateA wait shows that the failed screen came without that
    // wait.
    EXPECT_LT(rig.clock.sleptUs() - sleptBefore, kAfterUpdateAWaitMs * 1000);
}

TEST_F(WholeUpdate, BeforeTheStartScreenTheEmbeddedImageIsWritten) {
    // With no start screen shown nothing was downloaded, so UpdateAll falls back to the embedded
    // image.
    EXPECT_EQ(UpdateAll(ctx), 1);
    EXPECT_EQ(ctx.STATUS_OF_PNG, 20);
    EXPECT_EQ(ctx.downloadDone, 0) << "the server was not asked";
    EXPECT_FALSE(rig.board->aprom.empty());
}

TEST_F(WholeUpdate, AFailedScreenSetWhileQuittingWins) {
    serve("A210.hex", image);
    startServer();
    showStartScreen();
    // Once quitAFollowUp is 0, each drain sets the failed status. UpdateAll must then return 0
    // rather than overwrite it with success.
    rig.host.onDrain = [&] {
        if (ctx.quitAFollowUp == 0) ctx.STATUS_OF_PNG = -1;
    };
    EXPECT_EQ(UpdateAll(ctx), 0);
    EXPECT_EQ(ctx.STATUS_OF_PNG, -1);
}

// The boot loader takes CMD_RUN_APROM and stays on the bus: the board never went back to
// its application, so the update is not complete.
TEST(WholeUpdateEnd, ABootLoaderThatStaysEndsOnTheFailedScreen) {
    sim::BoardConfig config = *sim::BoardConfigFor("ldrom");
    std::string error;
    ASSERT_TRUE(config.faults.add("stuck-ldrom", error)) << error;
    testing::Rig rig(std::move(config));
    EXPECT_EQ(UpdateAll(*rig.ctx), 0);
    EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -1);
    ASSERT_FALSE(rig.host.alerts.empty());
    // The last alert is checked, not the only one, since earlier alerts may come first.
    EXPECT_EQ(rig.host.alerts.back().title, "ERROR (RunApRom)");
}

}  // namespace
}  // namespace quorvix
