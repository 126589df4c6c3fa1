// The update server's transport on Windows: the Windows internet functions. FTP runs
// anonymous, passive and binary; HTTPS goes through a URL request. The internet
// functions have no FTP over TLS, so an "ftps" server is refused with a clear text.
#include <windows.h>

#include <wininet.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/windows_text.h"
#include "firmware/system_ftp.h"

namespace quorvix {

namespace {

constexpr const wchar_t* kAgentName = L"QuorvixPadUnit updater";

// The failure texts are cut to this many characters.
constexpr std::size_t kFailureTextLimit = 1023;

constexpr std::string_view kNoFtps =
    "The update server is set to FTPS, which the Windows internet functions do not offer: "
    "set it to ftp or https.";

std::string TrimmedUtf8(std::wstring_view text) {
    text = text.substr(0, kFailureTextLimit);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    return Utf8FromWide(text);
}

std::wstring LastServerResponse() {
    DWORD code = 0;
    std::wstring text(kFailureTextLimit + 1, L'\0');
    DWORD length = static_cast<DWORD>(text.size());
    if (!InternetGetLastResponseInfoW(&code, text.data(), &length)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        text.assign(length + 1, L'\0');
        length = static_cast<DWORD>(text.size());
        if (!InternetGetLastResponseInfoW(&code, text.data(), &length)) return {};
    }
    text.resize(length);
    return text;
}

// The description of an error code from the internet library's messages, else the
// system's.
std::wstring ErrorDescription(DWORD error) {
    std::array<wchar_t, kFailureTextLimit + 1> text{};
    constexpr DWORD kIgnoreInserts = FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | kIgnoreInserts,
                                  GetModuleHandleW(L"wininet.dll"), error, 0, text.data(),
                                  static_cast<DWORD>(text.size()), nullptr);
    if (length == 0) {
        length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | kIgnoreInserts, nullptr, error, 0,
                                text.data(), static_cast<DWORD>(text.size()), nullptr);
    }
    return std::wstring(text.data(), length);
}

// The server's last response explains an extended error (12003); for a code that no
// message describes (Wine has none for some), it is the best there is as well.
std::string FailureText(DWORD error) {
    std::wstring text =
        error == ERROR_INTERNET_EXTENDED_ERROR ? LastServerResponse() : ErrorDescription(error);
    if (text.empty()) text = LastServerResponse();
    std::string narrow = TrimmedUtf8(text);
    if (narrow.empty()) {
        narrow = "The update server can't be reached (error " + std::to_string(error) + ").";
    }
    return narrow;
}

struct InternetCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

// The low-speed rule and the time limit of one download, as libcurl applies them in the
// other backend. Each read is bounded by the receive time-out on its own (Wine ignores
// it: a server that goes silent there holds the read for as long as it stays silent).
class TransferPace {
public:
    explicit TransferPace(const FtpTimeouts& limits)
        : limits_(limits), start_(Clock::now()), windowStart_(start_) {}

    // Why the download must stop after done bytes, if it must.
    std::optional<std::string> giveUpReason(std::uint64_t done) {
        const auto now = Clock::now();
        if (now - start_ > limits_.transfer) {
            return "over the time limit of " + std::to_string(limits_.transfer.count()) +
                   " s with " + std::to_string(done) + " bytes received";
        }
        if (now - windowStart_ < limits_.stall) return std::nullopt;
        const auto least = static_cast<std::uint64_t>(kFtpStallBytesPerSecond) *
                           static_cast<std::uint64_t>(limits_.stall.count());
        if (done - windowBytes_ < least) {
            return "less than " + std::to_string(kFtpStallBytesPerSecond) +
                   " bytes a second for the last " + std::to_string(limits_.stall.count()) + " s";
        }
        windowStart_ = now;
        windowBytes_ = done;
        return std::nullopt;
    }

private:
    using Clock = std::chrono::steady_clock;
    FtpTimeouts limits_;
    Clock::time_point start_;
    Clock::time_point windowStart_;
    std::uint64_t windowBytes_ = 0;
};

// Why one copy from the server into the local file ended early; none when it is whole.
struct CopyEnd {
    std::string reason;
    bool stalled = false;
};

class WinInetFtpClient final : public FtpClient {
public:
    explicit WinInetFtpClient(FtpTimeouts timeouts) : timeouts_(timeouts) {}
    ~WinInetFtpClient() override { disconnect(); }

    bool connect(const FtpEndpoint& server, std::string& failureText) override {
        disconnect();
        if (server.scheme == "ftps") {
            failureText = kNoFtps;
            return false;
        }
        if (server.scheme != "ftp" && server.scheme != "https") {
            failureText = "The update server's scheme \"" + server.scheme + "\" is unknown.";
            return false;
        }
        server_ = server;
        session_.reset(
            InternetOpenW(kAgentName, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!session_) {
            failureText = FailureText(GetLastError());
            return false;
        }
        setTimeouts();
        if (server.scheme == "https") return true;
        connection_.reset(InternetConnectW(session_.get(), WideFromUtf8(server.host).c_str(),
                                           server.port, nullptr, nullptr, INTERNET_SERVICE_FTP,
                                           INTERNET_FLAG_PASSIVE, 0));
        if (!connection_) {
            failureText = FailureText(GetLastError());
            disconnect();
            return false;
        }
        return true;
    }

    // Opens the server file first, so that a missing one creates no local file; the local
    // file is new (an existing one, whatever it is, stays as it is) and removed again when
    // the copy fails.
    bool download(const std::string& remotePath, const std::string& localPath) override {
        if (!session_) return false;
        std::string reason;
        std::uint64_t size = 0;
        const UniqueInternet source = server_.scheme == "https"
                                          ? openHttps(remotePath, size, reason)
                                          : openFtp(remotePath, size, reason);
        if (!source) {
            noteDownloadFailure({localPath, reason});
            return false;
        }
        const std::wstring local = WideFromUtf8(localPath);
        HANDLE file = CreateFileW(local.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            noteDownloadFailure(
                {localPath, localPath + " can't be created: " + FailureText(GetLastError())});
            return false;
        }
        std::optional<CopyEnd> end = copy(source.get(), file, size, localPath);
        if (!CloseHandle(file) && !end) end = CopyEnd{"the local file could not be written"};
        if (!end) return true;
        DeleteFileW(local.c_str());
        noteDownloadFailure({localPath, end->reason, end->stalled});
        return false;
    }

    void disconnect() override {
        connection_.reset();
        session_.reset();
    }

private:
    void setTimeouts() {
        const auto stallMs = std::chrono::duration_cast<std::chrono::milliseconds>(timeouts_.stall);
        for (const auto& [option, ms] :
             {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, timeouts_.connect},
              std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, stallMs},
              std::pair{INTERNET_OPTION_SEND_TIMEOUT, stallMs},
              std::pair{INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, stallMs}}) {
            DWORD value = static_cast<DWORD>(ms.count());
            InternetSetOptionW(session_.get(), option, &value, sizeof(value));
        }
    }

    UniqueInternet openFtp(const std::string& remotePath, std::uint64_t& size,
                           std::string& reason) {
        UniqueInternet file(FtpOpenFileW(connection_.get(), WideFromUtf8(remotePath).c_str(),
                                         GENERIC_READ,
                                         FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0));
        if (!file) {
            reason = FailureText(GetLastError());
            return file;
        }
        DWORD high = 0;
        const DWORD low = FtpGetFileSize(file.get(), &high);
        if (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR)
            size = (static_cast<std::uint64_t>(high) << 32) | low;
        return file;
    }

    UniqueInternet openHttps(const std::string& remotePath, std::uint64_t& size,
                             std::string& reason) {
        const std::string slash = remotePath.starts_with('/') ? "" : "/";
        const std::string url =
            "https://" + server_.host + ":" + std::to_string(server_.port) + slash + remotePath;
        UniqueInternet request(
            InternetOpenUrlW(session_.get(), WideFromUtf8(url).c_str(), nullptr, 0,
                             INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD |
                                 INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI,
                             0));
        if (!request) {
            reason = FailureText(GetLastError());
            return request;
        }
        DWORD status = 0;
        DWORD length = sizeof(status);
        if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &length, nullptr) ||
            status != 200) {
            reason = "the server answered with HTTP status " + std::to_string(status);
            request.reset();
            return request;
        }
        DWORD contentLength = 0;
        length = sizeof(contentLength);
        if (HttpQueryInfoW(request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                           &contentLength, &length, nullptr))
            size = contentLength;
        return request;
    }

    // Copies the server file into the local one, reporting its bytes as they come.
    std::optional<CopyEnd> copy(HINTERNET source, HANDLE file, std::uint64_t size,
                                const std::string& what) {
        TransferPace pace(timeouts_);
        std::array<char, 16384> chunk;
        std::uint64_t done = 0;
        for (;;) {
            DWORD got = 0;
            if (!InternetReadFile(source, chunk.data(), static_cast<DWORD>(chunk.size()), &got)) {
                const DWORD error = GetLastError();
                return CopyEnd{FailureText(error), error == ERROR_INTERNET_TIMEOUT};
            }
            if (got == 0) return std::nullopt;
            DWORD written = 0;
            if (!WriteFile(file, chunk.data(), got, &written, nullptr) || written != got)
                return CopyEnd{"the local file could not be written"};
            done += got;
            if (Host* host = progressHost()) host->transferProgress({what, done, size});
            if (auto reason = pace.giveUpReason(done)) return CopyEnd{*reason, true};
        }
    }

    FtpTimeouts timeouts_;
    FtpEndpoint server_;
    UniqueInternet session_;
    UniqueInternet connection_;
};

}  // namespace

std::unique_ptr<FtpClient> MakeSystemFtpClient(FtpTimeouts timeouts) {
    return std::make_unique<WinInetFtpClient>(timeouts);
}

}  // namespace quorvix
