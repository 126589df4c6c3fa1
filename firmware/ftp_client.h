// The update server's transport: an anonymous, passive, binary FTP client (or FTPS or
// HTTPS where the installation's setting asks for one). Backends: libcurl, WinINet.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform.h"

namespace quorvix {

struct FtpEndpoint {
    std::string scheme = "ftp";  // "ftp", "ftps" or "https"
    std::string host;
    std::uint16_t port = 21;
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

protected:
    Host* progressHost() const { return progressHost_; }

private:
    Host* progressHost_ = nullptr;
};

}  // namespace quorvix
