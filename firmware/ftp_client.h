// The update server's transport: an anonymous, passive, binary FTP client (or FTPS or
// HTTPS where the installation's setting asks for one). Backends: libcurl, WinINet.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/platform.h"

namespace quorvix {

// The bounds of every backend. An unreachable or silent server must end the attempt
// instead of freezing the window.
inline constexpr std::chrono::milliseconds kFtpConnectTimeout{10'000};
// A server reply that does not come, or a transfer slower than kFtpStallBytesPerSecond,
// for this long is given up: a trickle is a stall too.
inline constexpr std::chrono::seconds kFtpStallTime{15};
inline constexpr long kFtpStallBytesPerSecond = 64;
// The longest that one download may take, however it moves: the index and the images
// are small.
inline constexpr std::chrono::seconds kFtpTransferTimeout{300};

struct FtpTimeouts {
    std::chrono::milliseconds connect = kFtpConnectTimeout;
    std::chrono::seconds stall = kFtpStallTime;
    std::chrono::seconds transfer = kFtpTransferTimeout;
};

struct FtpEndpoint {
    std::string scheme = "ftp";  // "ftp", "ftps" or "https"
    std::string host;
    std::uint16_t port = 21;
};

// Why a download failed, for the user: the local file, the transport's reason, and whether
// the transfer stalled (too slow for too long, or over its time limit).
struct DownloadFailure {
    std::string localPath;
    std::string reason;
    bool stalled = false;
};

class FtpClient {
public:
    virtual ~FtpClient() = default;
    // Connects and logs in anonymously in passive mode. On failure, failureText is what
    // the user is shown.
    virtual bool connect(const FtpEndpoint& server, std::string& failureText) = 0;
    // Copies one server file, binary, into a new local file. Fails without touching a
    // local file that exists already (and never writes through a symbolic link).
    virtual bool download(const std::string& remotePath, const std::string& localPath) = 0;
    virtual void disconnect() = 0;

    // Where downloads report their bytes as they arrive, labelled with the local file's
    // name; none at first.
    void reportProgressTo(Host* host) { progressHost_ = host; }

    // The last download that failed, where the backend tells why.
    const std::optional<DownloadFailure>& lastDownloadFailure() const { return lastFailure_; }

protected:
    Host* progressHost() const { return progressHost_; }
    void noteDownloadFailure(DownloadFailure failure) { lastFailure_ = std::move(failure); }

private:
    Host* progressHost_ = nullptr;
    std::optional<DownloadFailure> lastFailure_;
};

}  // namespace quorvix
