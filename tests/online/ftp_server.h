// Loopback servers for the update client's tests: a real anonymous FTP server serving
// a folder, and listeners that refuse or never answer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace quorvix::testing {

// The FTP server of tools/ftp-test-server.py on 127.0.0.1 and a port the system picks,
// serving root as "/". Stopped when destroyed.
class FtpServer {
public:
    enum class Mode {
        plain,
        tls,        // explicit TLS required, with a certificate nobody trusts
        stallData,  // each download's first piece, then nothing
    };
    explicit FtpServer(const std::filesystem::path& root, Mode mode = Mode::plain);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // 0 when the server did not come up in time.
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port that is bound but not listening: connections to it are refused.
// silent: listening instead, so connections are accepted, but nothing is ever said.
class DeafListener {
public:
    explicit DeafListener(bool silent);
    ~DeafListener();
    DeafListener(const DeafListener&) = delete;
    DeafListener& operator=(const DeafListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace quorvix::testing
