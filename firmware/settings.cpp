/*
 * Turns the update-server settings into an endpoint and a folder, in three layers: compiled-in
 * defaults, then a settings file from the working directory or the user's configuration folder,
 * then two environment variables. Each later layer overrides only the values it gives. Every value
 * is checked as it is read, and the first bad one stops the load with a message that names where
 * it came from. LoadUpdateSettings builds a local copy and assigns it to the caller's settings
 * only when every layer succeeded, so a failure leaves them unchanged.
 */
#include "firmware/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvix {

namespace {

constexpr std::uint16_t kFtpPort = 21;
constexpr std::uint16_t kHttpsPort = 443;

// The cast makes bytes from 0x80 up compare as large values, so non-ASCII text is not taken for
// control characters.
bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// The text as an error message may show it.
std::string Shown(std::string_view text) {
    // A newline or escape in a setting becomes '?', so it can't break the one-line message; "a\tb"
    // shows as "a?b".
    std::string shown(text);
    std::replace_if(shown.begin(), shown.end(), IsControl, '?');
    return shown;
}

// Always gives false, so a caller can write return Fail(...); the message quotes the whole
// original text, not what is left after parsing.
bool Fail(std::string& error, std::string_view text, std::string_view problem) {
    error = "update server \"" + Shown(text) + "\": " + std::string(problem);
    return false;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Only the characters are checked, not the address's form: any mix of hex digits, ':' and '.'
// passes.
bool IsAddress6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    // The number must take up the whole text, so a sign, a space or a trailing letter fails:
    // "8021" gives 8021, while "21x", "0" and "70000" give nothing.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Splits "scheme://" off; gives false for a scheme the client can't speak.
bool TakeScheme(std::string_view& rest, std::string& scheme) {
    const std::size_t mark = rest.find("://");
    if (mark == std::string_view::npos) {
        scheme = "ftp";
        return true;
    }
    scheme = std::string(rest.substr(0, mark));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    rest.remove_prefix(mark + 3);
    if (rest.ends_with('/')) rest.remove_suffix(1);
    return scheme == "ftp" || scheme == "ftps" || scheme == "https";
}

// Only spaces and tabs are stripped; text that is all blanks becomes empty.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> ReadFile(const std::string& path) {
    // Binary mode hands "\r\n" endings to ParseSettingsText as they are, and that code drops the
    // '\r'.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool ParseServerSetting(std::string_view text, FtpEndpoint& server, std::string& error) {
    std::string_view rest = text;
    // The result is built in a local and assigned only at the end, so on failure server keeps its
    // earlier value.
    FtpEndpoint parsed;
    if (!TakeScheme(rest, parsed.scheme)) {
        return Fail(error, text, "the scheme must be ftp://, ftps:// or https://");
    }
    parsed.port = parsed.scheme == "https" ? kHttpsPort : kFtpPort;
    std::string_view port;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return Fail(error, text, "an unclosed '['");
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return Fail(error, text, "only \":port\" may follow the address in brackets");
        }
        // "[::1]:2121" gives host "::1" and port "2121", and "[::1]" keeps the scheme's port. For
        // "[::1]:" the port is empty; the trailing-colon test below rejects it.
        port = after.empty() ? after : after.substr(1);
        parsed.host = std::string(rest.substr(1, close - 1));
        if (parsed.host.empty() ||
            !std::all_of(parsed.host.begin(), parsed.host.end(), IsAddress6Char)) {
            return Fail(error, text, "the brackets must hold an IPv6 address");
        }
    } else {
        // The first ':' splits, so "h:21:x" leaves port "21:x", which fails. An IPv6 address
        // without brackets, such as "::1", gives an empty host.
        const std::size_t colon = rest.find(':');
        parsed.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
        if (parsed.host.empty()) return Fail(error, text, "no host is given");
        if (!std::all_of(parsed.host.begin(), parsed.host.end(), IsNameChar)) {
            return Fail(error, text,
                        "the host may hold only letters, digits, '.', '-' and '_' (no spaces, "
                        "control characters or paths; the folder is a setting of its own)");
        }
    }
    // A trailing ':' with nothing after it still goes to ParsePort and fails, instead of quietly
    // keeping the default port.
    if (!port.empty() || rest.ends_with(':')) {
        const auto number = ParsePort(port);
        if (!number) return Fail(error, text, "the port must be a number from 1 to 65535");
        parsed.port = *number;
    }
    server = std::move(parsed);
    return true;
}

bool ParseFolderSetting(std::string_view text, std::string& folder, std::string& error) {
    // The folder is put in front of the index name to form a server path, so control characters
    // are refused. An empty folder is allowed.
    if (std::any_of(text.begin(), text.end(), IsControl)) {
        error = "update folder \"" + Shown(text) + "\": holds a control character";
        return false;
    }
    if (!text.empty() && !text.ends_with('/')) {
        error = "update folder \"" + Shown(text) + "\": must end with '/'";
        return false;
    }
    folder = std::string(text);
    return true;
}

bool ParseSettingsText(std::string_view text, std::string_view source, UpdateSettings& settings,
                       std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the file. A
    // repeated key overwrites the earlier value. The first bad line stops the parse, but the lines
    // before it have already changed settings.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.ends_with('\r')) line.pop_back();
        const std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#' || content[0] == ';') continue;
        const std::string where = std::string(source) + " line " + std::to_string(number) + ": ";
        // The split is at the first '=', so a folder value may itself hold '='.
        const std::size_t equals = content.find('=');
        if (equals == std::string::npos) {
            error = where + "expected \"key = value\"";
            return false;
        }
        const std::string key = Trimmed(std::string_view(content).substr(0, equals));
        const std::string value = Trimmed(std::string_view(content).substr(equals + 1));
        bool ok = false;
        if (key == "server") {
            ok = ParseServerSetting(value, settings.server, error);
        } else if (key == "folder") {
            ok = ParseFolderSetting(value, settings.folder, error);
        } else {
            error = "unknown key \"" + Shown(key) + "\" (server, folder)";
        }
        if (!ok) {
            error = where + error;
            return false;
        }
    }
    return true;
}

std::optional<std::string> FindSettingsFile() {
    std::error_code ec;
    // The name is relative, so the working directory's file wins. Only the first file found is
    // read, and having no file is no error.
    if (std::filesystem::is_regular_file(kSettingsFileName, ec)) return kSettingsFileName;
#if defined(_WIN32)
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr || *appData == '\0') return std::nullopt;
    const std::filesystem::path dir = appData;
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path dir;
    if (xdg != nullptr && *xdg != '\0') {
        dir = xdg;
    } else if (home != nullptr && *home != '\0') {
        dir = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
#endif
    const std::filesystem::path path = dir / kSettingsFileName;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path.string();
}

bool LoadUpdateSettings(UpdateSettings& settings, std::string& error) {
    UpdateSettings loaded;
    // The defaults go through the same checks, so a bad default stops the load like any other bad
    // setting.
    if (!ParseServerSetting(kDefaultUpdateServer, loaded.server, error) ||
        !ParseFolderSetting(kDefaultUpdateFolder, loaded.folder, error)) {
        return false;
    }
    if (const auto path = FindSettingsFile()) {
        const auto text = ReadFile(*path);
        if (!text) {
            error = *path + ": can't be read";
            return false;
        }
        if (!ParseSettingsText(*text, *path, loaded, error)) return false;
    }
    // A variable that is set overrides even when it is empty: an empty server fails with "no host
    // is given", while an empty folder is accepted.
    if (const char* server = std::getenv(kUpdateServerVariable)) {
        if (!ParseServerSetting(server, loaded.server, error)) {
            error = std::string(kUpdateServerVariable) + ": " + error;
            return false;
        }
    }
    if (const char* folder = std::getenv(kUpdateFolderVariable)) {
        if (!ParseFolderSetting(folder, loaded.folder, error)) {
            error = std::string(kUpdateFolderVariable) + ": " + error;
            return false;
        }
    }
    settings = std::move(loaded);
    return true;
}

}  // namespace quorvix
