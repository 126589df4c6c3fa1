// The update server's transport on Windows: the Windows internet functions. FTP runs
// anonymous, passive and binary; HTTPS goes through a URL request. The internet
// functions have no FTP over TLS, so an "ftps" server is refused with a clear text.
#include <windows.h>

#include <wininet.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/windows_text.h"
#include "firmware/system_ftp.h"

namespace quorvix {

namespace {

constexpr const wchar_t* kAgentName = L"QuorvixPadUnit updater";

// Bounds on connecting to the server and on each wait for it to send or take data. Wine's internet
// functions ignore them (a silent server there holds on for about a minute).
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kTransferTimeoutMs = 30000;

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

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct InternetCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

// Copies an open URL request's body into a new local file; a failure leaves no file.
bool SaveBody(HINTERNET request, const std::wstring& localPath) {
    HANDLE file = CreateFileW(localPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::array<char, 16384> chunk;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunk.size()), &got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        DWORD written = 0;
        if (!WriteFile(file, chunk.data(), got, &written, nullptr) || written != got) {
            ok = false;
            break;
        }
    }
    CloseHandle(file);
    if (!ok) DeleteFileW(localPath.c_str());
    return ok;
}

class WinInetFtpClient final : public FtpClient {
public:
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

    bool download(const std::string& remotePath, const std::string& localPath) override {
        if (!session_) return false;
        const std::wstring local = WideFromUtf8(localPath);
        return server_.scheme == "https" ? downloadHttps(remotePath, local)
                                         : downloadFtp(remotePath, local);
    }

    void disconnect() override {
        connection_.reset();
        session_.reset();
    }

private:
    void setTimeouts() {
        for (const auto& [option, ms] :
             {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMs},
              std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, kTransferTimeoutMs},
              std::pair{INTERNET_OPTION_SEND_TIMEOUT, kTransferTimeoutMs},
              std::pair{INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, kTransferTimeoutMs}}) {
            DWORD value = ms;
            InternetSetOptionW(session_.get(), option, &value, sizeof(value));
        }
    }

    bool downloadFtp(const std::string& remotePath, const std::wstring& local) {
        const bool existed = Exists(local);
        const bool ok =
            FtpGetFileW(connection_.get(), WideFromUtf8(remotePath).c_str(), local.c_str(), TRUE,
                        FILE_ATTRIBUTE_NORMAL, FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
        // A transfer that broke off may leave the start of the file behind; it must not
        // pass for a download at the next attempt.
        if (!ok && !existed) DeleteFileW(local.c_str());
        return ok;
    }

    bool downloadHttps(const std::string& remotePath, const std::wstring& local) {
        const std::string slash = remotePath.starts_with('/') ? "" : "/";
        const std::string url =
            "https://" + server_.host + ":" + std::to_string(server_.port) + slash + remotePath;
        const UniqueInternet request(
            InternetOpenUrlW(session_.get(), WideFromUtf8(url).c_str(), nullptr, 0,
                             INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD |
                                 INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI,
                             0));
        if (!request) return false;
        DWORD status = 0;
        DWORD size = sizeof(status);
        if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr) ||
            status != 200) {
            return false;
        }
        return SaveBody(request.get(), local);
    }

    FtpEndpoint server_;
    UniqueInternet session_;
    UniqueInternet connection_;
};

}  // namespace

std::unique_ptr<FtpClient> MakeSystemFtpClient() {
    return std::make_unique<WinInetFtpClient>();
}

}  // namespace quorvix
