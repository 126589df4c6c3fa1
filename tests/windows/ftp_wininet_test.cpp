// The Windows FTP client against loopback servers (tests/windows/ftp_server.py): one
// that lets anonymous users in, one that refuses them, one that trickles, and a port
// where none listens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "firmware/system_ftp.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that can't be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Parent folders are created first, so serve() can write into a per-test subfolder.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class FtpWinInet : public ::testing::Test {
protected:
    // The folder named by QUORVIX_FTP_STATE holds the servers' shared root and a ports file of
    // name and port pairs. Exactly four distinct names must be read, or the test stops; a repeated
    // name overwrites its map entry and so fails the count too.
    void SetUp() override {
        const char* state = std::getenv("QUORVIX_FTP_STATE");
        ASSERT_NE(state, nullptr) << "QUORVIX_FTP_STATE names the servers' folder";
        serverRoot_ = fs::path(state) / "root";
        std::ifstream ports(fs::path(state) / "ports");
        std::string name;
        std::uint16_t port = 0;
        while (ports >> name >> port)
            ports_[name] = port;
        ASSERT_EQ(ports_.size(), 4u);
    }

    // Every server listens on loopback. at() throws for a name missing from the ports file. The
    // scheme is passed through as given, so tests can also try schemes the client refuses.
    FtpEndpoint endpoint(const std::string& server, const std::string& scheme = "ftp") {
        return {scheme, "127.0.0.1", ports_.at(server)};
    }

    // A file on the server, under a name of this test's own.
    std::string serve(const std::string& name, const std::string& bytes) {
        // The test's own name becomes the remote folder, so tests sharing the server root keep
        // apart: test X serving tmp.hex gets /X/tmp.hex, stored at serverRoot_/X/tmp.hex.
        const std::string remote = "/" + std::string(testInfo()->name()) + "/" + name;
        WriteBytes(serverRoot_ / remote.substr(1), bytes);
        return remote;
    }

    static const ::testing::TestInfo* testInfo() {
        return ::testing::UnitTest::GetInstance()->current_test_info();
    }

    fs::path local(const std::string& name) const { return rig_.dir() / name; }

    testing::Rig rig_;
    fs::path serverRoot_;
    std::map<std::string, std::uint16_t> ports_;
};

TEST_F(FtpWinInet, DownloadsByteForByteIntoANewFile) {
    std::string image;
    // i * 7 % 256 runs through every byte value, zero, CR and LF included, and the tail mixes line
    // endings, so any text-mode translation or truncation changes the bytes read back.
    for (int i = 0; i < 70000; ++i)
        image += static_cast<char>(i * 7 % 256);
    image += "\r\n\n\r:00000001FF\r\n";
    const std::string remote = serve("tmp.hex", image);

    const auto client = MakeSystemFtpClient();
    client->reportProgressTo(&rig_.host);
    std::string failure;
    ASSERT_TRUE(client->connect(endpoint("anonymous"), failure)) << failure;
    EXPECT_TRUE(client->download(remote, local("tmp.hex").string()));
    EXPECT_EQ(ReadBytes(local("tmp.hex")), image);
    // The last report holds every byte; the size where the internet functions tell it
    // (Wine's FtpGetFileSize always says 0: unknown).
    const auto [done, total] = rig_.host.lastTransfer;
    EXPECT_EQ(done, image.size());
    EXPECT_TRUE(total == image.size() || total == 0) << total;
    client->disconnect();
}

TEST_F(FtpWinInet, LeavesAnExistingLocalFileAsItIs) {
    const std::string remote = serve("upg.txt", "QuorvixPad,V1.07,0xAF25,A107.hex,\n");
    // A file already at the target makes the download refuse rather than overwrite, and the
    // failure reason says it can't be created.
    WriteBytes(local("upg.txt"), "from an earlier run");

    const auto client = MakeSystemFtpClient();
    std::string failure;
    ASSERT_TRUE(client->connect(endpoint("anonymous"), failure)) << failure;
    EXPECT_FALSE(client->download(remote, local("upg.txt").string()));
    EXPECT_EQ(ReadBytes(local("upg.txt")), "from an earlier run");
    ASSERT_TRUE(client->lastDownloadFailure());
    EXPECT_NE(client->lastDownloadFailure()->reason.find("can't be created"), std::string::npos);
}

TEST_F(FtpWinInet, AFileMissingOnTheServerFailsAndLeavesNoLocalFile) {
    const auto client = MakeSystemFtpClient();
    std::string failure;
    ASSERT_TRUE(client->connect(endpoint("anonymous"), failure)) << failure;
    // A path the server lacks fails, and the reason must carry the server's 550 reply.
    EXPECT_FALSE(client->download("/orvelhex/none.hex", local("tmp.hex").string()));
    EXPECT_FALSE(fs::exists(local("tmp.hex")));
    ASSERT_TRUE(client->lastDownloadFailure());
    EXPECT_NE(client->lastDownloadFailure()->reason.find("550"), std::string::npos)
        << client->lastDownloadFailure()->reason;
}

// A server that moves the file slower than the stall speed, or for longer than the time
// limit, is given up; what came so far is no download.
TEST_F(FtpWinInet, ATrickleEndsAtTheStallRuleOrTheTimeLimitAndLeavesNoFile) {
    using std::chrono::seconds;
    struct Case {
        FtpTimeouts limits;
        const char* reason;
    };
    // The second and third limits are swapped between the cases, so each case fails by a different
    // rule, as the two expected reasons show. The first limit is the same in both.
    const Case cases[] = {
        {{std::chrono::milliseconds(5000), seconds(2), seconds(60)}, "less than 64 bytes a second"},
        {{std::chrono::milliseconds(5000), seconds(60), seconds(3)}, "over the time limit of 3 s"},
    };
    const std::string remote = serve("tmp.hex", std::string(100000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto client = MakeSystemFtpClient(c.limits);
        std::string failure;
        ASSERT_TRUE(client->connect(endpoint("slow"), failure)) << failure;
        EXPECT_FALSE(client->download(remote, local("tmp.hex").string()));
        EXPECT_FALSE(fs::exists(local("tmp.hex")));
        ASSERT_TRUE(client->lastDownloadFailure());
        // Both rules mark the failure as stalled, and neither leaves a partial file.
        EXPECT_TRUE(client->lastDownloadFailure()->stalled);
        EXPECT_NE(client->lastDownloadFailure()->reason.find(c.reason), std::string::npos)
            << client->lastDownloadFailure()->reason;
    }
}

TEST_F(FtpWinInet, ConnectionFailuresSayWhy) {
    struct Case {
        FtpEndpoint server;
        std::string textHolds;
    };
    const Case cases[] = {
        // Wine has no message for a refused login (12015): the server's answer tells it.
        {endpoint("named"), "530"},
        {endpoint("closed"), "connect"},
        {endpoint("anonymous", "ftps"), "FTPS"},
        {endpoint("anonymous", "gopher"), "gopher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.scheme + " port " + std::to_string(c.server.port));
        const auto client = MakeSystemFtpClient();
        std::string failure;
        // Each refused connect must give a non-empty reason holding the expected text, no longer
        // than 1023 * 3 = 3069 bytes. A download tried afterwards must fail without creating a
        // file.
        EXPECT_FALSE(client->connect(c.server, failure));
        EXPECT_FALSE(failure.empty());
        EXPECT_NE(failure.find(c.textHolds), std::string::npos) << failure;
        EXPECT_LE(failure.size(), 1023u * 3);
        EXPECT_FALSE(client->download("/x.hex", local("x.hex").string()));
        EXPECT_FALSE(fs::exists(local("x.hex")));
    }
}

TEST_F(FtpWinInet, AnHttpsServerThatIsNotThereGivesNoFile) {
    const auto client = MakeSystemFtpClient();
    std::string failure;
    // An https endpoint connects even with nobody listening on its port, so here the failure comes
    // at download and must still leave no file.
    ASSERT_TRUE(client->connect(endpoint("closed", "https"), failure)) << failure;
    EXPECT_FALSE(client->download("/orvelhex/upg.txt", local("upg.txt").string()));
    EXPECT_FALSE(fs::exists(local("upg.txt")));
}

TEST_F(FtpWinInet, NothingIsDownloadedOutsideAConnection) {
    const std::string remote = serve("upg.txt", "index");
    const auto client = MakeSystemFtpClient();
    // Downloads fail both before any connect and after disconnect, and neither creates a local
    // file.
    EXPECT_FALSE(client->download(remote, local("before.txt").string()));
    std::string failure;
    ASSERT_TRUE(client->connect(endpoint("anonymous"), failure)) << failure;
    client->disconnect();
    EXPECT_FALSE(client->download(remote, local("after.txt").string()));
    EXPECT_FALSE(fs::exists(local("before.txt")));
    EXPECT_FALSE(fs::exists(local("after.txt")));
}

}  // namespace
}  // namespace quorvix
