// The update-server settings as a settings file and the environment give them. Whatever
// is taken must be a server and folder the client can use as they stand (the same when
// written out and read again); whatever is refused must say why in a text a box can show.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "firmware/settings.h"
#include "fuzz/fuzz_context.h"

namespace quorvix::fuzz {
namespace {

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool IsAddress6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

void CheckRefusal(const std::string& error) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(std::none_of(error.begin(), error.end(), IsControl));
}

void CheckTaken(const UpdateSettings& settings) {
    const FtpEndpoint& server = settings.server;
    FUZZ_CHECK(server.scheme == "ftp" || server.scheme == "ftps" || server.scheme == "https");
    FUZZ_CHECK(!server.host.empty() && server.port != 0);
    const bool v6 = server.host.find(':') != std::string::npos;
    FUZZ_CHECK(
        std::all_of(server.host.begin(), server.host.end(), v6 ? IsAddress6Char : IsNameChar));
    FUZZ_CHECK(std::none_of(settings.folder.begin(), settings.folder.end(), IsControl));
    FUZZ_CHECK(settings.folder.empty() || settings.folder.ends_with('/'));

    const std::string host = v6 ? "[" + server.host + "]" : server.host;
    const std::string written = server.scheme + "://" + host + ":" + std::to_string(server.port);
    FtpEndpoint again;
    std::string error;
    FUZZ_CHECK(ParseServerSetting(written, again, error));
    FUZZ_CHECK(again.scheme == server.scheme && again.host == server.host &&
               again.port == server.port);
}

// Each parse starts from settings that are valid, as the defaults are.
template <typename Parse>
void Check(Parse parse) {
    UpdateSettings settings;
    settings.server.host = "127.0.0.1";
    std::string error;
    if (parse(settings, error)) {
        CheckTaken(settings);
    } else {
        CheckRefusal(error);
    }
}

// The input's parts between NUL characters, one after the other; nothing once the input
// has ended.
class Parts {
public:
    explicit Parts(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next() {
        if (ended_) return std::nullopt;
        const std::size_t end = rest_.find('\0');
        const std::string_view part = rest_.substr(0, end);
        ended_ = end == std::string_view::npos;
        if (!ended_) rest_.remove_prefix(end + 1);
        return part;
    }

private:
    std::string_view rest_;
    bool ended_ = false;
};

void SetVariable(const char* name, std::optional<std::string_view> value) {
    if (value) {
        setenv(name, std::string(*value).c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace
}  // namespace quorvix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvix;
    using namespace quorvix::fuzz;
    Parts parts({reinterpret_cast<const char*>(data), size});
    const std::string_view file = *parts.next();
    const auto server = parts.next();
    const auto folder = parts.next();

    Check([&](UpdateSettings& s, std::string& e) { return ParseSettingsText(file, "ini", s, e); });
    if (server) {
        Check([&](UpdateSettings& s, std::string& e) {
            return ParseServerSetting(*server, s.server, e) &&
                   ParseFolderSetting(folder.value_or(""), s.folder, e);
        });
    }

    const PrivateDirectory directory;
    std::ofstream(kSettingsFileName, std::ios::binary) << file;
    SetVariable(kUpdateServerVariable, server);
    SetVariable(kUpdateFolderVariable, folder);
    Check([](UpdateSettings& s, std::string& e) { return LoadUpdateSettings(s, e); });
    return 0;
}
