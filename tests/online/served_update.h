// A context whose update server is a real FTP server on loopback, serving a folder of
// the test's own, and whose working directory is the test's folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "firmware/ftp_curl.h"
#include "firmware/settings.h"
#include "firmware/temp_files.h"
#include "tests/online/ftp_server.h"
#include "tests/online/work_dir.h"
#include "tests/support/rig.h"

namespace quorvix::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Shorter bounds than the program's, so that the refused and silent servers end the attempt
// quickly.
constexpr FtpTimeouts kTestTimeouts{5000ms, 5s, 60s};

inline std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ServedUpdate : public ::testing::Test {
protected:
    explicit ServedUpdate(const std::string& board) : rig(board) {
        fs::create_directories(serverRoot);
        ::setenv("XDG_CONFIG_HOME", (rig.dir() / "no-config").c_str(), 1);
        ::unsetenv(kUpdateFolderVariable);
        rig.ctx->ftp = &client;
        ctx.versionLookup = 1;
    }
    ~ServedUpdate() override { ::unsetenv(kUpdateServerVariable); }

    // A file on the server, by its path under the server's root.
    void serve(const std::string& path, std::string_view text) {
        WriteText(serverRoot / path, text);
    }
    void startServer() {
        server.emplace(serverRoot);
        ASSERT_NE(server->port(), 0) << "the loopback FTP server did not start";
        useServer(server->port());
    }
    void useServer(std::uint16_t port) {
        ::setenv(kUpdateServerVariable, ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    }
    std::string version() const { return ctx.latestVersion.data(); }
    // A fresh start of the program: no temporary files, nothing fetched yet.
    void restart() {
        DeleteTemporaryFiles();
        ctx.downloadDone = 0;
        ctx.expectedFinalCkSum = 0;
        ctx.latestVersion.fill('\0');
        rig.host.alerts.clear();
    }

    Rig rig;
    Context& ctx = *rig.ctx;
    InDir inDir{rig.dir()};
    fs::path serverRoot = rig.dir() / "server";
    CurlFtpClient client{kTestTimeouts};
    std::optional<FtpServer> server;
};

}  // namespace quorvix::testing
