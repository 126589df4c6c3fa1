/*
 * Implements the update client over one libcurl easy handle, held in curl_ from connect until
 * disconnect. connect sets the options that stay fixed (protocols, timeouts, low-speed rule, file
 * method, EPSV, TLS for ftps) and logs in with a body-less request for the server's root. download
 * reuses that handle: it switches on the body, the file writer and progress reporting, and
 * switches progress off again afterwards. perform alone sets the URL, hands the file descriptor to
 * the write callback and turns a failure code into text. download without a successful connect
 * returns false.
 */
#include "firmware/ftp_curl.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "firmware/system_ftp.h"

namespace quorvix {

namespace {

// Permission bits for the created file, narrowed further by the process umask.
constexpr mode_t kNewFileMode = 0644;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string PercentEncoded(std::string_view path) {
    std::string encoded;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // '/' is kept so that path separators survive; any other byte becomes %XX in uppercase
        // hexadecimal, so "a b/c" becomes "a%20b/c".
        if (IsUnreserved(c) || c == '/') {
            encoded.push_back(ch);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

// Writes each piece the transfer delivers into the local file; a short write ends the
// transfer as failed.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    // The user pointer is the int that perform passed as WRITEDATA.
    const int fd = *static_cast<int*>(user);
    const size_t total = size * count;
    size_t written = 0;
    while (written < total) {
        const ssize_t n = ::write(fd, data + written, total - written);
        // A write interrupted by a signal is retried. Any other failure, or a write of zero bytes,
        // returns 0, which libcurl treats as a write error that aborts the transfer.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        written += static_cast<size_t>(n);
    }
    return total;
}

struct DownloadProgress {
    Host* host;
    std::string what;
    curl_off_t reported = 0;  // libcurl calls again and again with the same count
};

int ReportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t /*ulTotal*/,
                   curl_off_t /*ulDone*/) {
    auto* progress = static_cast<DownloadProgress*>(user);
    // Only a count larger than the last one reported reaches the host; total is 0 while libcurl
    // does not know the size.
    if (progress->host != nullptr && done > progress->reported) {
        progress->reported = done;
        progress->host->transferProgress(
            {progress->what, static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total)});
    }
    return 0;
}

// Used for connect's login, where perform gets fd -1: whatever arrives is accepted and dropped.
size_t DiscardBody(char* /*data*/, size_t size, size_t count, void* /*user*/) {
    return size * count;
}

}  // namespace

CurlFtpClient::CurlFtpClient(FtpTimeouts timeouts) : timeouts_(timeouts) {}

CurlFtpClient::~CurlFtpClient() {
    disconnect();
}

std::string CurlFtpClient::UrlFor(const FtpEndpoint& server, const std::string& remotePath) {
    const bool https = server.scheme == "https";
    const std::string host =
        server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host;
    std::string url = (https ? "https://" : "ftp://") + host + ":" + std::to_string(server.port);
    if (https) {
        return url + (remotePath.starts_with('/') ? "" : "/") + PercentEncoded(remotePath);
    }
    // In an FTP URL the first '/' only separates the path; "%2F" makes it absolute.
    if (remotePath.starts_with('/')) return url + "/%2F" + PercentEncoded(remotePath.substr(1));
    return url + "/" + PercentEncoded(remotePath);
}

bool CurlFtpClient::connect(const FtpEndpoint& server, std::string& failureText) {
    // Any earlier handle is released first, so connect can be called again to switch servers.
    disconnect();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        failureText = "the network library could not be started";
        return false;
    }
    curl_ = curl;
    server_ = server;
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(timeouts_.stall.count()));
    // Together with LOW_SPEED_TIME, this gives up when fewer than 64 bytes a second arrive for the
    // whole stall time, 15 s by default.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kFtpStallBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.stall.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeouts_.transfer.count()));
    // NOCWD sends the full path in one command instead of changing directory once for each path
    // segment.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    if (server.scheme == "ftps") {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    // Logging in now tells a refused or silent server apart from a missing file later.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (perform(UrlFor(server, ""), -1, failureText) != CURLE_OK) {
        disconnect();
        return false;
    }
    return true;
}

bool CurlFtpClient::download(const std::string& remotePath, const std::string& localPath) {
    if (curl_ == nullptr) return false;
    // Created here, exclusively and never through a symbolic link: an existing file,
    // whatever it is, stays as it is.
    int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kNewFileMode);
    if (fd < 0) {
        noteDownloadFailure({localPath, localPath + " can't be created: " + std::strerror(errno)});
        return false;
    }
    CURL* curl = curl_;
    // Undoes connect's NOBODY. FAILONERROR makes an HTTP status of 400 or more a failure, instead
    // of an error page being written into the file.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    DownloadProgress progress{progressHost(), localPath};
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    std::string failureText;
    const int result = perform(UrlFor(server_, remotePath), fd, failureText);
    // The descriptor is closed whatever the result, and a failed close fails the download as well.
    const bool closed = ::close(fd) == 0;
    // progress lives in this call's frame, so the callback that points at it is switched off
    // before returning.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    if (result == CURLE_OK && closed) return true;
    ::unlink(localPath.c_str());
    if (result == CURLE_OK) failureText = "the local file could not be written";
    // stalled is set only for libcurl's time-out code, which both the low-speed rule and the
    // overall time limit produce.
    noteDownloadFailure({localPath, failureText, result == CURLE_OPERATION_TIMEDOUT});
    return false;
}

void CurlFtpClient::disconnect() {
    if (curl_ == nullptr) return;
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
}

int CurlFtpClient::perform(const std::string& url, int fd, std::string& failureText) {
    CURL* curl = curl_;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode result = curl_easy_perform(curl);
    // errorBuffer lives only for this call, so the handle's pointer to it is cleared.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK)
        failureText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    return result;
}

std::unique_ptr<FtpClient> MakeSystemFtpClient(FtpTimeouts timeouts) {
    return std::make_unique<CurlFtpClient>(timeouts);
}

}  // namespace quorvix
