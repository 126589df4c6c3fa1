// The update server's client over libcurl: FTP (anonymous, passive, binary), FTP with
// required explicit TLS ("ftps"), or HTTPS.
#pragma once

#include <string>

#include "firmware/ftp_client.h"

namespace quorvix {

class CurlFtpClient final : public FtpClient {
public:
    explicit CurlFtpClient(FtpTimeouts timeouts = {});
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    bool connect(const FtpEndpoint& server, std::string& failureText) override;
    bool download(const std::string& remotePath, const std::string& localPath) override;
    void disconnect() override;

    // The URL that a server path is fetched from; percent-encoded, absolute paths kept
    // absolute on an FTP server.
    static std::string UrlFor(const FtpEndpoint& server, const std::string& remotePath);

private:
    // libcurl's result code: 0 for success.
    int perform(const std::string& url, int fd, std::string& failureText);

    FtpTimeouts timeouts_;
    FtpEndpoint server_;
    void* curl_ = nullptr;  // CURL*, kept out of the header
};

}  // namespace quorvix
