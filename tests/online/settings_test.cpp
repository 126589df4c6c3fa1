/*
 * Checks the update settings parsers. Server texts become a scheme, host and port: ftp is the
 * default scheme, a bare host gets port 21, and https gets 443. Bad texts are refused with an
 * error that names the reason and holds no raw line break. Folders must end with '/' or be empty.
 * The settings file accepts comments, blank lines and padding, and its errors name the file and
 * line. The last test loads settings in layers: defaults, then the file under XDG_CONFIG_HOME,
 * then the file in the working directory, then the environment, each later source overriding the
 * earlier ones.
 */
#include "firmware/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/online/work_dir.h"
#include "tests/support/environment.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

using testing::ClearEnvironment;
using testing::SetEnvironment;

TEST(UpdateSettings, ServerTexts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::uint16_t port;
    };
    // The scheme is lowercased and a lone trailing '/' is accepted. ftps without a port stays on
    // 21, not 990. IPv6 hosts lose their brackets.
    const Case cases[] = {
        {"127.0.0.1", "ftp", "127.0.0.1", 21},
        {"updates.example.net:2121", "ftp", "updates.example.net", 2121},
        {"ftp://10.0.0.5", "ftp", "10.0.0.5", 21},
        {"FTPS://files.example.net:990/", "ftps", "files.example.net", 990},
        {"ftps://files.example.net", "ftps", "files.example.net", 21},
        {"https://files.example.net", "https", "files.example.net", 443},
        {"[::1]:2121", "ftp", "::1", 2121},
        {"ftp://[fe80::1]", "ftp", "fe80::1", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FtpEndpoint server;
        std::string error;
        ASSERT_TRUE(ParseServerSetting(c.text, server, error)) << error;
        EXPECT_EQ(server.scheme, c.scheme);
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
    }
}

TEST(UpdateSettings, BadServerTextsAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Spaces, CR/LF, '@' and any path other than a bare '/' all give the same "only letters"
    // reason. A port must be digits only, from 1 to 65535.
    const Case cases[] = {
        {"", "no host"},
        {"update server", "only letters"},
        {"10.0.0.1\r\nUSER x", "only letters"},
        {"user@10.0.0.1", "only letters"},
        {"ftp://10.0.0.1/orvelhex/", "only letters"},
        {"10.0.0.1:", "port"},
        {"10.0.0.1:0", "port"},
        {"10.0.0.1:65536", "port"},
        {"10.0.0.1:21x", "port"},
        {"sftp://10.0.0.1", "scheme"},
        {"[::1", "unclosed"},
        {"[::1]x", "port"},
        {"[evil host]", "IPv6"},
        {"::1", "no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FtpEndpoint server;
        std::string error;
        EXPECT_FALSE(ParseServerSetting(c.text, server, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The error must not carry the input's raw CR/LF, so a line-break case cannot split the
        // shown message into extra lines.
        EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << "shown as it came";
    }
}

TEST(UpdateSettings, Folders) {
    std::string folder;
    std::string error;
    EXPECT_TRUE(ParseFolderSetting("/orvelhex/beta/", folder, error));
    EXPECT_EQ(folder, "/orvelhex/beta/");
    // An empty folder is accepted and stored as empty.
    EXPECT_TRUE(ParseFolderSetting("", folder, error));
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(ParseFolderSetting("/orvelhex", folder, error));
    EXPECT_NE(error.find("must end with '/'"), std::string::npos);
    EXPECT_FALSE(ParseFolderSetting("/a\n/", folder, error));
    EXPECT_NE(error.find("control character"), std::string::npos);
}

TEST(UpdateSettings, SettingsFileText) {
    UpdateSettings settings;
    std::string error;
    // Leading spaces, spaces around '=' and after the value, CRLF endings, blank lines, and both
    // '#' and ';' comments are all accepted.
    ASSERT_TRUE(
        ParseSettingsText("# update server\r\n server = host.lan:2121 \n\n"
                          "; beta folder\nfolder=/beta/\n",
                          "f.ini", settings, error))
        << error;
    EXPECT_EQ(settings.server.host, "host.lan");
    EXPECT_EQ(settings.server.port, 2121);
    EXPECT_EQ(settings.folder, "/beta/");

    // The unknown key sits on the second line, and the error lists the keys that are allowed.
    EXPECT_FALSE(ParseSettingsText("server = ok\nport = 21\n", "f.ini", settings, error));
    EXPECT_EQ(error, "f.ini line 2: unknown key \"port\" (server, folder)");
    EXPECT_FALSE(ParseSettingsText("\nserver\n", "f.ini", settings, error));
    EXPECT_EQ(error, "f.ini line 2: expected \"key = value\"");
    // A folder value from the file follows the same trailing '/' rule as ParseFolderSetting, and
    // the error adds the file and line.
    EXPECT_FALSE(ParseSettingsText("folder = x\n", "f.ini", settings, error));
    EXPECT_NE(error.find("f.ini line 1: update folder \"x\""), std::string::npos);
}

// Defaults, then the file in the working directory, then the environment.
TEST(UpdateSettings, EnvironmentWinsOverTheFileWhichWinsOverTheDefaults) {
    testing::Rig rig;
    testing::InDir inDir(rig.dir());
    // The environment is cleared and XDG_CONFIG_HOME points into the test folder, so no settings
    // of the machine running the test leak in.
    ClearEnvironment(kUpdateServerVariable);
    ClearEnvironment(kUpdateFolderVariable);
    SetEnvironment("XDG_CONFIG_HOME", (rig.dir() / "config").string());
    UpdateSettings settings;
    std::string error;
    ASSERT_TRUE(LoadUpdateSettings(settings, error)) << error;
    EXPECT_EQ(settings.server.host, "127.0.0.1");
    EXPECT_EQ(settings.server.port, 21);
    EXPECT_EQ(settings.folder, "/orvelhex/");

    std::filesystem::create_directories(rig.dir() / "config");
    std::ofstream(rig.dir() / "config" / kSettingsFileName) << "server = config.lan\n";
    ASSERT_TRUE(LoadUpdateSettings(settings, error)) << error;
    EXPECT_EQ(settings.server.host, "config.lan");

    // The working directory here is the test folder, and its file overrides the one in the config
    // folder.
    std::ofstream(kSettingsFileName) << "server = file.lan:2100\nfolder = /file/\n";
    ASSERT_TRUE(LoadUpdateSettings(settings, error)) << error;
    EXPECT_EQ(settings.server.host, "file.lan");
    EXPECT_EQ(settings.folder, "/file/");

    SetEnvironment(kUpdateServerVariable, "ftps://env.lan");
    SetEnvironment(kUpdateFolderVariable, "/env/");
    ASSERT_TRUE(LoadUpdateSettings(settings, error)) << error;
    EXPECT_EQ(settings.server.scheme, "ftps");
    EXPECT_EQ(settings.server.host, "env.lan");
    // The environment's server replaces the file's whole value: with no port given it falls back
    // to 21, not the file's 2100.
    EXPECT_EQ(settings.server.port, 21);
    EXPECT_EQ(settings.folder, "/env/");

    SetEnvironment(kUpdateServerVariable, "env lan");
    // One invalid variable makes the whole load fail, and the error begins with the variable's
    // name.
    EXPECT_FALSE(LoadUpdateSettings(settings, error));
    EXPECT_EQ(error.rfind("QUORVIX_UPDATE_SERVER: update server \"env lan\"", 0), 0u) << error;
    // Cleared again so that later tests in the same process do not see these values.
    ClearEnvironment(kUpdateServerVariable);
    ClearEnvironment(kUpdateFolderVariable);
}

}  // namespace
}  // namespace quorvix
