// The online update against a real FTP server on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "firmware/online_update.h"
#include "tests/online/served_update.h"

namespace quorvix {
namespace {

using testing::ReadText;
using testing::WriteText;
namespace fs = std::filesystem;

// The "none" board leaves no device attached, so only the download path is exercised.
class OnlineUpdate : public testing::ServedUpdate {
protected:
    OnlineUpdate() : ServedUpdate("none") {}
};

// Each case puts an "Other" product line before the line under test, so lines for other products
// are skipped. The cases vary the trailing comma and line end, add a leading field, and give
// checksums with extra digits or no prefix. They also cut an over-long version, leave out the
// image field, name an image absent from the server, and embed a control character, which is
// refused with one error box.
TEST_F(OnlineUpdate, TheProductLineNamesVersionCheckSumAndImage) {
    struct Case {
        const char* line;
        const char* version;
        std::uint16_t checkSum;
        const char* image;  // what "tmp.hex" holds afterwards, or null
        int downloadDone;
        const char* alert;  // the one message box, or null
    };
    const Case cases[] = {
        {"QuorvixPad,V1.07,0xAF25,A107.hex,\n", "V1.07", 0xAF25, "a107", 1, nullptr},
        // The line end of a last field is no part of the server path.
        {"QuorvixPad,V1.07,0xAF25,A107.hex\n", "V1.07", 0xAF25, "a107", 1, nullptr},
        {"QuorvixPad,V1.07,0xAF25,A107.hex", "V1.07", 0xAF25, "a107", 1, nullptr},
        {"x,QuorvixPad,V2.00,0Xaf259,B200.HEX,\r\n", "V2.00", 0xAF25, "B200", 1, nullptr},
        {"QuorvixPad,V2.00,chk0x12,B200.hex,\n", "V2.00", 0, "b200", 1, nullptr},
        {"QuorvixPad,V2.00,0x2A\n", "V2.00", 0x2A, nullptr, 0, nullptr},
        {"QuorvixPad,V2.00,0x2A,sub dir/C 1.hex,\n", "V2.00", 0x2A, "c1", 1, nullptr},
        // Cut to what latestVersion holds.
        {"QuorvixPad,V1.07-build-2291,0x0001,A107.hex,\n", "V1.07-build", 1, "a107", 1, nullptr},
        {"QuorvixPad,V3,0x0003,missing.hex,\n", "V3", 3, nullptr, 1, nullptr},
        {"QuorvixPad,V3,0x0003,A107.hex\rDELE A107.hex\n", "V3", 3, nullptr, 1,
         "image path with a control character in index file"},
    };
    // Files named "B200.HEX" and "B200.hex" are served with different contents, so the fetched
    // text shows which spelling of the path was asked for.
    serve("A107.hex", "a107");
    serve("B200.HEX", "B200");
    serve("B200.hex", "b200");
    serve("sub dir/C 1.hex", "c1");
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        restart();
        serve("orvelhex/upg.txt", std::string("Other,V9,0x9999,A107.hex,\n") + c.line);
        EXPECT_EQ(FetchLatestFirmware(ctx), 1);
        EXPECT_EQ(version(), c.version);
        EXPECT_EQ(ctx.expectedFinalCkSum, c.checkSum);
        EXPECT_EQ(ReadText("tmp.hex"),
                  c.image ? std::optional<std::string>(c.image) : std::nullopt);
        EXPECT_EQ(ctx.downloadDone, c.downloadDone);
        // On failure the message shows the unexpected alert's text.
        ASSERT_EQ(rig.host.alerts.size(), c.alert ? 1u : 0u)
            << (rig.host.alerts.empty() ? "no alert" : rig.host.alerts.back().text);
        if (c.alert) {
            EXPECT_EQ(rig.host.alerts[0].title, "Error");
            EXPECT_EQ(rig.host.alerts[0].text, c.alert);
            EXPECT_EQ(rig.host.alerts[0].icon, AlertIcon::error);
        }
    }
    // The control-character case tried to smuggle a DELE command; the served image must still
    // exist.
    EXPECT_EQ(ReadText(serverRoot / "A107.hex"), "a107") << "nothing is sent but RETR";
}

// betaMode 1 fetches only "bad.txt" and then the beta image. "upg.txt" is never downloaded, and
// the last transfer reports 4 of 4 bytes, the length of "beta".
TEST_F(OnlineUpdate, BetaModeReadsOnlyTheBetaIndex) {
    serve("orvelhex/upg.txt", "QuorvixPad,V1.00,0x1111,release.hex\n");
    serve("orvelhex/bad.txt", "QuorvixPad,V1.01b,0x2222,beta.hex\n");
    serve("release.hex", "release");
    serve("beta.hex", "beta");
    startServer();
    ctx.betaMode = 1;
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(version(), "V1.01b");
    EXPECT_EQ(ctx.expectedFinalCkSum, 0x2222);
    EXPECT_EQ(ReadText("tmp.hex"), "beta");
    EXPECT_EQ(rig.host.lastTransfer, std::make_pair(std::uint64_t{4}, std::uint64_t{4}));
    EXPECT_TRUE(fs::exists("bad.txt"));
    EXPECT_FALSE(fs::exists("upg.txt"));
}

// The folder variable replaces the default "orvelhex" folder; it is unset afterwards so later
// tests see the default.
TEST_F(OnlineUpdate, TheFolderSettingLeadsToTheIndex) {
    serve("other/upg.txt", "QuorvixPad,V5,0x0005,five.hex\n");
    serve("five.hex", "five");
    startServer();
    ::setenv(kUpdateFolderVariable, "/other/", 1);
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    ::unsetenv(kUpdateFolderVariable);
    EXPECT_EQ(ReadText("tmp.hex"), "five");
}

// A missing index still returns 1 and sets downloadDone to 1. A second call returns 1 again
// without raising another box.
TEST_F(OnlineUpdate, AnIndexMissingOnTheServerGivesOneBoxAndEndsTheAttempts) {
    startServer();
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_FALSE(fs::exists("upg.txt")) << "a failed download leaves no file behind";
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].title, "Error");
    EXPECT_EQ(rig.host.alerts[0].text, "fail to open index file");
    EXPECT_EQ(rig.host.alerts[0].icon, AlertIcon::error);
    EXPECT_EQ(ctx.downloadDone, 1);
    // The start screen's next repaint: no second box.
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(rig.host.alerts.size(), 1u);
}

// The head is 24 + 500 + 1 = 525 characters long, so "far.hex" starts at offset 525 and lies
// outside the first 512-character piece. The checksum is taken, but no image is fetched and
// downloadDone stays 0.
TEST_F(OnlineUpdate, AnAttemptWithoutImageIsRepeatedOnTheLocalIndex) {
    // The image field begins after character 511, so the first piece has none.
    const std::string head = "QuorvixPad,V1.00,0x1234," + std::string(500, 'p') + ",";
    serve("orvelhex/upg.txt", head + "far.hex," + std::string(60, 'q') + "\n");
    serve("far.hex", "far");
    startServer();
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(ctx.expectedFinalCkSum, 0x1234);
    EXPECT_FALSE(fs::exists("tmp.hex"));
    EXPECT_EQ(ctx.downloadDone, 0);

    // The next attempt connects again, but the local index from the first one stays.
    serve("orvelhex/upg.txt", "QuorvixPad,V2,0x0002,far.hex\n");
    // With version lookup off, the version stays at the first attempt's "V1.00". The local index,
    // whose image still lies beyond the first piece, again yields no download.
    ctx.versionLookup = 0;
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_FALSE(fs::exists("tmp.hex"));
    EXPECT_EQ(version(), "V1.00");
    EXPECT_TRUE(rig.host.alerts.empty());
}

// Copying 6 characters includes the terminator of "V1.00".
TEST_F(OnlineUpdate, WithoutVersionLookupOnlyTheCheckSumIsTaken) {
    serve("orvelhex/upg.txt", "QuorvixPad,V2.00,0xBEEF,img.hex\n");
    serve("img.hex", "img");
    startServer();
    ctx.versionLookup = 0;
    std::copy_n("V1.00", 6, ctx.latestVersion.begin());
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(version(), "V1.00");
    EXPECT_EQ(ctx.expectedFinalCkSum, 0xBEEF);
}

// A local "upg.txt" is read instead of the server's, and an existing "tmp.hex" is not overwritten.
// A dangling link at "upg.txt" is not followed, so its target is never created and opening the
// index fails. A link at "tmp.hex" leaves its target's contents as they were and stays a link.
TEST_F(OnlineUpdate, LocalFilesAreNeverReplacedNorWrittenThroughALink) {
    serve("orvelhex/upg.txt", "QuorvixPad,V2,0x0002,new.hex\n");
    serve("new.hex", "new image");
    serve("old.hex", "old image");
    startServer();
    // An index left from before is read instead; a "tmp.hex" left from before stays.
    WriteText(rig.dir() / "upg.txt", "QuorvixPad,V1,0x0001,old.hex\n");
    WriteText(rig.dir() / "tmp.hex", "left from before");
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(version(), "V1");
    EXPECT_EQ(ReadText("tmp.hex"), "left from before");

    // Symbolic links at both local names: neither target is created or written.
    restart();
    fs::create_symlink(rig.dir() / "elsewhere-index", "upg.txt");
    WriteText(rig.dir() / "target.hex", "target");
    fs::create_symlink(rig.dir() / "target.hex", "tmp.hex");
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_FALSE(fs::exists(rig.dir() / "elsewhere-index"));
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].text, "fail to open index file");

    restart();
    fs::create_symlink(rig.dir() / "target.hex", "tmp.hex");
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_EQ(ReadText(rig.dir() / "target.hex"), "target");
    EXPECT_TRUE(fs::is_symlink("tmp.hex"));
}

// A listener that refuses or never answers makes the call return 0 with one error box and
// downloadDone 1. The next call returns 1 and raises no further box.
TEST_F(OnlineUpdate, ARefusingOrSilentServerGivesOneBoxAndNoRetry) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "refusing");
        restart();
        testing::DeafListener listener(silent);
        useServer(listener.port());
        EXPECT_EQ(FetchLatestFirmware(ctx), 0);
        ASSERT_EQ(rig.host.alerts.size(), 1u);
        EXPECT_EQ(rig.host.alerts[0].title, "Error");
        EXPECT_EQ(rig.host.alerts[0].icon, AlertIcon::error);
        EXPECT_FALSE(rig.host.alerts[0].text.empty());
        EXPECT_EQ(ctx.downloadDone, 1);
        EXPECT_EQ(FetchLatestFirmware(ctx), 1);
        EXPECT_EQ(rig.host.alerts.size(), 1u);
    }
}

// The TLS server's certificate is self-signed: a client that checks it must refuse it,
// and a plain client must not get past the login.
TEST_F(OnlineUpdate, AnFtpsServerIsSpokenToOverCheckedTls) {
    serve("orvelhex/upg.txt", "QuorvixPad,V1,0x0001,a.hex\n");
    testing::FtpServer tlsServer(serverRoot, testing::FtpServer::Mode::tls);
    ASSERT_NE(tlsServer.port(), 0);
    const std::string port = std::to_string(tlsServer.port());
    // A checked "ftps" client fails on the self-signed certificate. A plain client gets a 550
    // reply, and no index file is left behind.
    const std::pair<std::string, const char*> cases[] = {
        {"ftps://127.0.0.1:" + port, "certificate"},
        {"127.0.0.1:" + port, "550"},
    };
    for (const auto& [server, reason] : cases) {
        SCOPED_TRACE(server);
        restart();
        ::setenv(kUpdateServerVariable, server.c_str(), 1);
        EXPECT_EQ(FetchLatestFirmware(ctx), 0);
        ASSERT_EQ(rig.host.alerts.size(), 1u);
        EXPECT_NE(rig.host.alerts[0].text.find(reason), std::string::npos)
            << rig.host.alerts[0].text;
        EXPECT_FALSE(fs::exists("upg.txt"));
    }
}

// The server sends the start of the index and then nothing more.
TEST_F(OnlineUpdate, AStalledDownloadIsGivenUpAndLeavesNoFile) {
    // The stalling server sends part of a 200000-byte index and then stops. The download is
    // abandoned with no partial file, and only the index-open box appears.
    serve("orvelhex/upg.txt", "QuorvixPad,V1,0x0001,a.hex\n" + std::string(200'000, '#'));
    testing::FtpServer stalling(serverRoot, testing::FtpServer::Mode::stallData);
    ASSERT_NE(stalling.port(), 0);
    useServer(stalling.port());
    EXPECT_EQ(FetchLatestFirmware(ctx), 1);
    EXPECT_FALSE(fs::exists("upg.txt"));
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].text, "fail to open index file");
}

// A host containing a space is refused with a box that names the server variable; the call returns
// 0 and sets downloadDone to 1.
TEST_F(OnlineUpdate, AWrongServerSettingIsShownLikeAFailedConnection) {
    ::setenv(kUpdateServerVariable, "update server.lan", 1);
    EXPECT_EQ(FetchLatestFirmware(ctx), 0);
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_NE(rig.host.alerts[0].text.find("QUORVIX_UPDATE_SERVER"), std::string::npos);
    EXPECT_EQ(ctx.downloadDone, 1);
}

// For "ftp" and "ftps", a leading slash becomes %2F, spaces, '#' and '?' are percent-encoded, and
// the URL scheme is ftp. "https" keeps the slash as it is, and an IPv6 host is put in brackets.
TEST(CurlFtpClient, Urls) {
    struct Case {
        FtpEndpoint server;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {{"ftp", "10.0.0.1", 21}, "/orvelhex/upg.txt", "ftp://10.0.0.1:21/%2Forvelhex/upg.txt"},
        {{"ftp", "10.0.0.1", 21}, "A107.hex", "ftp://10.0.0.1:21/A107.hex"},
        {{"ftps", "h.lan", 2121}, " a/b c#?.hex", "ftp://h.lan:2121/%20a/b%20c%23%3F.hex"},
        {{"https", "h.lan", 443}, "/orvelhex/upg.txt", "https://h.lan:443/orvelhex/upg.txt"},
        {{"https", "h.lan", 443}, "A107.hex", "https://h.lan:443/A107.hex"},
        {{"ftp", "::1", 21}, "a.hex", "ftp://[::1]:21/a.hex"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurlFtpClient::UrlFor(c.server, c.path), c.url);
}

}  // namespace
}  // namespace quorvix
