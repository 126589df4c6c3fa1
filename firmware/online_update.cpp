#include "firmware/online_update.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "firmware/ftp_client.h"
#include "firmware/index_line.h"
#include "firmware/settings.h"

namespace quorvix {

namespace {

// A connection failure's text is shown as the platform gives it, up to this length.
constexpr std::size_t kFailureTextChars = 1023;

// These boxes show whatever quietAlerts says: without them the user could not tell why
// the wizard has no image to write.
void ShowUpdateError(Context& ctx, std::string_view text) {
    ctx.host.messageBox(kUpdateAlertTitle, text.substr(0, kFailureTextChars), AlertIcon::error);
}

void TakeVersion(Context& ctx, std::string_view version) {
    const std::size_t length = std::min(version.size(), ctx.latestVersion.size() - 1);
    ctx.latestVersion.fill('\0');
    std::copy_n(version.begin(), length, ctx.latestVersion.begin());
}

// Steps after a successful connection: the index, its product line, the image.
void ReadIndexAndDownload(Context& ctx, const std::string& folder) {
    const char* indexName = IndexFileName(ctx);
    ctx.ftp->download(folder + indexName, indexName);
    std::ifstream index(indexName, std::ios::binary);
    if (!index) {
        ShowUpdateError(ctx, "fail to open index file");
        // Marked done so that the start screen's repaints don't show the box again.
        ctx.downloadDone = 1;
        return;
    }
    const auto line = FindProductLine(index);
    if (!line) return;
    const IndexEntry entry = ParseProductLine(*line);
    if (ctx.versionLookup && entry.version) TakeVersion(ctx, *entry.version);
    if (entry.checkSum) ctx.expectedFinalCkSum = *entry.checkSum;
    if (!entry.imagePath) return;
    const auto serverPath = ImageServerPath(*entry.imagePath);
    if (serverPath) {
        ctx.ftp->download(*serverPath, kDownloadedImageFile);
    } else {
        ShowUpdateError(ctx, "image path with a control character in index file");
    }
    ctx.downloadDone = 1;
}

}  // namespace

const char* IndexFileName(const Context& ctx) {
    return ctx.betaMode ? kBetaIndexFileName : kIndexFileName;
}

int FetchLatestFirmware(Context& ctx) {
    if (ctx.downloadDone) return 1;
    UpdateSettings settings;
    std::string failure = "no update client";
    if (ctx.ftp != nullptr && LoadUpdateSettings(settings, failure) &&
        ctx.ftp->connect(settings.server, failure)) {
        ctx.ftp->reportProgressTo(&ctx.host);
        ReadIndexAndDownload(ctx, settings.folder);
        ctx.ftp->disconnect();
        return 1;
    }
    ShowUpdateError(ctx, failure);
    ctx.downloadDone = 1;
    return 0;
}

}  // namespace quorvix
