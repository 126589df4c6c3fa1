/*
 * Turns what a failed command left behind into a single hint line on stderr. PrintHint adds the
 * update client's last download failure to the evidence. GatherHintFacts collects the attached
 * identities, the server and folder in force with their sources, and the installed udev rule.
 * HintFor tests the causes in a fixed order: permission, unreachable server, stalled download,
 * missing index, missing image, then a missing board identity. The first cause that matches gives
 * the hint; when none matches, nothing is printed.
 */
#include "cli/hints.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "firmware/online_update.h"
#include "firmware/settings.h"
#include "firmware/temp_files.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix::cli {

namespace {

// Commands missing from kCommandNeeds get NeededIdentity::none, which turns the board hints off
// for them.
struct CommandNeed {
    std::string_view command;
    NeededIdentity identity;
};

// The identity each command opens first.
constexpr CommandNeed kCommandNeeds[] = {
    {"update-a", NeededIdentity::bootLoader},    {"update", NeededIdentity::bootLoader},
    {"isp-version", NeededIdentity::bootLoader}, {"sync", NeededIdentity::bootLoader},
    {"run-aprom", NeededIdentity::bootLoader},   {"quit-a", NeededIdentity::bootLoader},
    {"start-a", NeededIdentity::application},    {"start-b", NeededIdentity::application},
    {"quit-b", NeededIdentity::application},     {"device-info", NeededIdentity::application},
    {"update-b", NeededIdentity::application},   {"x1-cmd30", NeededIdentity::x1},
    {"x1-quit4220", NeededIdentity::x1},         {"x1-quit41", NeededIdentity::x1},
    {"ask-mode", NeededIdentity::anyIdentity},
};

// Where udev reads rules from; a rule elsewhere is not in force.
constexpr const char* kUdevRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                            "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// Characters pass through unsigned char because std::tolower on a negative char value is
// undefined.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool AnyAlert(const RunEvidence& evidence, bool (*matches)(const SeenAlert&)) {
    return std::any_of(evidence.alerts.begin(), evidence.alerts.end(), matches);
}

// Only this exact text under the update title counts as a missing index.
bool IsIndexMissing(const SeenAlert& a) {
    return a.title == kUpdateAlertTitle && a.text == "fail to open index file";
}

// The update boxes other than the index's own are the connection's failure.
bool IsServerUnreachable(const SeenAlert& a) {
    // Any other update alert that does not mention the index file is read as the server being
    // unreachable.
    return a.title == kUpdateAlertTitle && !IsIndexMissing(a) &&
           a.text.find("index file") == std::string::npos;
}

// Any alert whose text names the downloaded image file counts, whatever its title.
bool IsImageMissing(const SeenAlert& a) {
    return a.text.find(kDownloadedImageFile) != std::string::npos;
}

// The searches' alerts: "... NOT FOUND", "aCodeDevice = NULL", "VIDPID Uknow".
bool IsBoardMissing(const SeenAlert& a) {
    // Title and text are joined and lowered, so "NOT FOUND" and "not found" match alike.
    const std::string text = Lower(a.title + " " + a.text);
    return text.find("not found") != std::string::npos ||
           text.find("= null") != std::string::npos || text.find("uknow") != std::string::npos;
}

// Whether `list` shows the identity now; an attached entry begins with its name.
bool IsAttached(const HintFacts& facts, NeededIdentity identity) {
    // Matching is by prefix because each attached entry is the identity name followed by "
    // (vvvv:pppp)"; anyIdentity and none need only some identity to be attached.
    std::string_view name;
    switch (identity) {
        case NeededIdentity::bootLoader:
            name = "VIDPID_LDROM";
            break;
        case NeededIdentity::application:
            name = "VIDPID_P3P4";
            break;
        case NeededIdentity::x1:
            name = "X1_UPGB_VIDPID";
            break;
        case NeededIdentity::anyIdentity:
        case NeededIdentity::none:
            return !facts.attached.empty();
    }
    return std::any_of(facts.attached.begin(), facts.attached.end(),
                       [&](const std::string& entry) { return entry.starts_with(name); });
}

// For example "`quorvix-update list` shows VIDPID_P3P4 (045e:02d1)", or "none of the board's
// identities" when nothing known is attached.
std::string ListShows(const HintFacts& facts) {
    std::string shown;
    for (const std::string& identity : facts.attached)
        shown += (shown.empty() ? "" : ", ") + identity;
    return "`quorvix-update list` shows " +
           (shown.empty() ? std::string("none of the board's identities") : shown);
}

std::string BoardHint(NeededIdentity needed, const HintFacts& facts) {
    const std::string shows = ListShows(facts);
    // anyIdentity and none leave the switch and get the general hint below.
    switch (needed) {
        case NeededIdentity::bootLoader:
            return "the board's boot loader (0416:a316) is not attached and " + shows +
                   ": unplug the board, hold PS and SHARE/SELECT on the controller and plug the "
                   "board in while holding them.";
        case NeededIdentity::application:
            return "the board's application interface (045e:02d1) is not attached and " + shows +
                   ": plug the board in without holding any button.";
        case NeededIdentity::x1:
            return "the X1 command interface (0c12:1cf7) is not attached and " + shows +
                   ": an X1-family board shows it after `quorvix-update start-b`.";
        case NeededIdentity::anyIdentity:
        case NeededIdentity::none:
            break;
    }
    return "no identity of the board answered and " + shows +
           ": plug the board in (holding PS and SHARE/SELECT for its boot loader).";
}

#if defined(_WIN32)
// Windows refuses an interface that another program holds; there are no rules to install.
std::string PermissionHint(const HintFacts& /*facts*/) {
    return "another program holds the board: close it, unplug the board and plug it in again.";
}
#else
std::string PermissionHint(const HintFacts& facts) {
    // An installed rule in one of the udev folders turns the advice into replugging; otherwise the
    // hint says how to install one.
    if (facts.udevRule) {
        return "the udev rule " + *facts.udevRule +
               " gives the board to the user logged in at this machine: unplug the board and "
               "plug it in again (over ssh or from a service, run as root instead).";
    }
    return std::string(
               "no udev rule lets you open the board: install the package "
               "quorvix-update, or run `sudo install -m 644 ") +
           kUdevRulesFile +
           " /etc/udev/rules.d/ && sudo udevadm control --reload` with the rule from the "
           "sources' resources/linux; then plug the board in again.";
}
#endif

// "after 1200 of 30000 bytes" when the download reported its bytes.
std::string HowFar(const RunEvidence& evidence, std::string_view file) {
    const auto& d = evidence.download;
    // Bytes are shown only when the last reported download is the same file as the one being
    // described.
    if (!d || d->file != file) return "";
    return " after " + std::to_string(d->done) + " of " + std::to_string(d->total) + " bytes";
}

std::string StallHint(const RunEvidence& evidence, const HintFacts& facts) {
    // The failed download's local path is preferred; without a failure record HintFor calls this
    // only when a download was reported, so evidence.download is set here.
    const std::string file =
        evidence.failedDownload ? evidence.failedDownload->localPath : evidence.download->file;
    const std::string reason =
        evidence.failedDownload ? " (" + evidence.failedDownload->reason + ")" : "";
    return "the download of " + file + " stalled" + HowFar(evidence, file) + reason +
           ": the server or the network stopped moving it (under 64 bytes a second for 15 s "
           "is given up); try again, or another update server (now " +
           facts.server + ").";
}

// The update client's reason for a failed download of the file, in parentheses.
std::string ReasonFor(const RunEvidence& evidence, std::string_view file) {
    const auto& failed = evidence.failedDownload;
    if (!failed || failed->localPath != file) return "";
    return " (" + failed->reason + ")";
}

// The value of a "key = value" line of the settings file, if it has one.
std::optional<std::string> ValueInFile(const std::string& path, std::string_view key) {
    // A missing or unreadable file yields no lines and so nullopt; when several lines name the
    // key, the last one wins.
    std::ifstream file(path);
    std::optional<std::string> value;
    for (std::string line; std::getline(file, line);) {
        const std::size_t equals = line.find('=');
        const auto trimmed = [](const std::string& text) {
            const auto first = text.find_first_not_of(" \t\r");
            const auto last = text.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string()
                                              : text.substr(first, last - first + 1);
        };
        // Lines without '=' are skipped; key and value are trimmed of spaces, tabs and carriage
        // returns, so "server = host:21\r" gives "host:21".
        if (equals != std::string::npos && trimmed(line.substr(0, equals)) == key)
            value = trimmed(line.substr(equals + 1));
    }
    return value;
}

// A setting's value and where it comes from: the environment, the settings file or the
// built-in default, in the order they win.
std::string SettingShown(const char* variable, std::string_view key, std::string_view fallback) {
    // The environment wins even when its value is empty, since getenv gives a non-null pointer for
    // a variable that is set but empty.
    if (const char* value = std::getenv(variable))
        return "\"" + std::string(value) + "\" (from " + variable + ")";
    if (const auto file = FindSettingsFile()) {
        if (const auto value = ValueInFile(*file, key))
            return "\"" + *value + "\" (from " + *file + ")";
    }
    return "\"" + std::string(fallback) + "\" (the default)";
}

// The first folder in kUdevRuleFolders that holds the rules file as a regular file wins;
// file-system errors count as the rule being absent.
std::optional<std::string> InstalledUdevRule() {
    for (const char* folder : kUdevRuleFolders) {
        const std::filesystem::path rule = std::filesystem::path(folder) / kUdevRulesFile;
        std::error_code ec;
        if (std::filesystem::is_regular_file(rule, ec)) return rule.string();
    }
    return std::nullopt;
}

}  // namespace

// A linear search of kCommandNeeds.
NeededIdentity IdentityNeededBy(std::string_view command) {
    for (const CommandNeed& need : kCommandNeeds)
        if (need.command == command) return need.identity;
    return NeededIdentity::none;
}

std::optional<std::string> HintFor(const RunEvidence& evidence, const HintFacts& facts) {
    // A refused device also leaves its search empty-handed: permissions come first.
    if (evidence.permissionDenied) return PermissionHint(facts);
    if (AnyAlert(evidence, IsServerUnreachable)) {
        // The server text includes where its setting came from, as SettingShown formats it.
        return "the update server " + facts.server +
               " could not be used: check that it runs and that this machine reaches it, or set "
               "another with " +
               kUpdateServerVariable + " or \"server = HOST[:PORT]\" in " + kSettingsFileName + ".";
    }
    // With a failure record, its own stalled flag decides; without one, any reported download
    // progress is taken as a stall.
    const bool stalled =
        evidence.failedDownload ? evidence.failedDownload->stalled : evidence.download.has_value();
    if (stalled) return StallHint(evidence, facts);
    if (AnyAlert(evidence, IsIndexMissing)) {
        return "the update server has no index in the folder " + facts.folder +
               ReasonFor(evidence, kIndexFileName) + ReasonFor(evidence, kBetaIndexFileName) +
               ": set the folder that holds it with " + kUpdateFolderVariable +
               " or \"folder = /PATH/\" in " + kSettingsFileName + ".";
    }
    // fetch failing with no alert at all is also read as the image not having arrived.
    if (AnyAlert(evidence, IsImageMissing) ||
        (facts.command == "fetch" && evidence.alerts.empty())) {
        return "the image that the update index names was not downloaded" +
               ReasonFor(evidence, kDownloadedImageFile) + ": check that the server (" +
               facts.server + ") holds it.";
    }
    // Some commands fail without an alert in the wizard's quiet mode: then the identity
    // that is not attached tells.
    const NeededIdentity needed = IdentityNeededBy(facts.command);
    // silent means no alert and the needed identity not in the attached list; for none, the check
    // below still withholds the board hint.
    const bool silent = evidence.alerts.empty() && !IsAttached(facts, needed);
    // A board hint needs a known identity for the command, and either an alert about a missing
    // board or a silent failure.
    if (needed != NeededIdentity::none && (AnyAlert(evidence, IsBoardMissing) || silent))
        return BoardHint(needed, facts);
    return std::nullopt;
}

// Only devices with a known identity go into attached, each as "NAME (vvvv:pppp)"; the 16-byte
// buffer holds the 12-character suffix and its terminator.
HintFacts GatherHintFacts(Context& ctx, std::string_view command) {
    HintFacts facts;
    facts.command = std::string(command);
    for (const HidDeviceInfo& device : UniqueInterfaces(ctx.hid.enumerate())) {
        const auto name = BoardIdentityName({device.vendorId, device.productId});
        if (!name) continue;
        std::array<char, 16> ids{};
        std::snprintf(ids.data(), ids.size(), " (%04x:%04x)", device.vendorId, device.productId);
        facts.attached.push_back(std::string(*name) + ids.data());
    }
    facts.server = SettingShown(kUpdateServerVariable, "server", kDefaultUpdateServer);
    facts.folder = SettingShown(kUpdateFolderVariable, "folder", kDefaultUpdateFolder);
    facts.udevRule = InstalledUdevRule();
    return facts;
}

void PrintHint(RunEvidence evidence, Context& ctx, std::string_view command) {
    // evidence is taken by value, so the failure record is added without touching the caller's
    // copy.
    if (ctx.ftp != nullptr) evidence.failedDownload = ctx.ftp->lastDownloadFailure();
    const auto hint = HintFor(evidence, GatherHintFacts(ctx, command));
    if (hint) std::fprintf(stderr, "hint: %s\n", hint->c_str());
}

}  // namespace quorvix::cli
