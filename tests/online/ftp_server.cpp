#include "tests/online/ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

// environ is passed to posix_spawn so the script inherits the test's environment, including the
// interpreter's own variables.
extern char** environ;

namespace quorvix::testing {

namespace {

// The server's start-up (a Python interpreter) must not hold a test up for long.
constexpr auto kStartupBound = std::chrono::seconds(15);

// Reads the "PORT <n>" line from the pipe within the start-up bound; 0 on failure.
std::uint16_t ReadPort(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartupBound;
    // Reads until a newline arrives, and each poll waits only for what is left of the bound. A
    // child that writes nothing, or closes stdout early, returns 0 rather than blocking the test.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return 0;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    unsigned port = 0;
    // sscanf ignores anything after the number. A value above 65535 would be cut down by the cast,
    // so it is refused instead.
    if (std::sscanf(line.c_str(), "PORT %u", &port) != 1 || port > 65535) return 0;
    return static_cast<std::uint16_t>(port);
}

// Reads back the port the kernel chose for a socket that was bound to port 0.
std::uint16_t LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

FtpServer::FtpServer(const std::filesystem::path& root, Mode mode) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end and its copy of the read end is closed, so
    // the parent's read sees end-of-file once the child exits.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string python = QUORVIX_TEST_PYTHON;
    const std::string script = QUORVIX_FTP_TEST_SERVER;
    const std::string rootText = root.string();
    std::string option = mode == Mode::tls ? "--tls" : "--stall-data";
    char* argv[] = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                    const_cast<char*>(rootText.c_str()),
                    mode == Mode::plain ? nullptr : option.data(), nullptr};
    if (posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent closed its write end first, so a child that exits ends ReadPort with end-of-file
    // instead of waiting out the whole bound.
    if (pid_ > 0) port_ = ReadPort(pipeFds[0]);
    ::close(pipeFds[0]);
}

FtpServer::~FtpServer() {
    // pid_ stays -1 when pipe or spawn failed, and then there is no child to stop.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

DeafListener::DeafListener(bool silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address carries port 0, so the kernel chooses a free port. If socket or bind
    // fails, port_ stays 0.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // Listening without ever accepting: the kernel completes the connection, and the
    // client then waits for a greeting that never comes.
    if (silent) ::listen(fd_, 4);
    port_ = LocalPort(fd_);
}

DeafListener::~DeafListener() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvix::testing
