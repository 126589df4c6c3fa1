// The installation's update-server settings: the server and the folder of its index
// files. Compiled-in defaults, then the settings file, then the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "firmware/ftp_client.h"

namespace quorvix {

inline constexpr std::string_view kDefaultUpdateServer = "127.0.0.1";
inline constexpr std::string_view kDefaultUpdateFolder = "/orvelhex/";
inline constexpr const char* kUpdateServerVariable = "QUORVIX_UPDATE_SERVER";
inline constexpr const char* kUpdateFolderVariable = "QUORVIX_UPDATE_FOLDER";
// Looked for in the working directory first, then in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config; %APPDATA% on Windows).
inline constexpr const char* kSettingsFileName = "quorvix-update.ini";

struct UpdateSettings {
    FtpEndpoint server;
    std::string folder;
};

// "host", "host:port", "[v6-address]:port" or "scheme://host[:port][/]" with the scheme
// ftp, ftps or https. Port 21 for ftp and ftps, 443 for https, unless given.
bool ParseServerSetting(std::string_view text, FtpEndpoint& server, std::string& error);
// Empty, or a path ending in '/' that the index name is appended to.
bool ParseFolderSetting(std::string_view text, std::string& folder, std::string& error);

// "key = value" lines with the keys server and folder; '#' and ';' start comments.
// source names the text in errors.
bool ParseSettingsText(std::string_view text, std::string_view source, UpdateSettings& settings,
                       std::string& error);

// The settings in force now. On failure, error says which setting is wrong and where.
bool LoadUpdateSettings(UpdateSettings& settings, std::string& error);

// The settings file that LoadUpdateSettings reads, if one exists.
std::optional<std::string> FindSettingsFile();

}  // namespace quorvix
