// Commands that use the update server: the download alone, and the whole update.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/update_all.h"
#include "cli/all_boards.h"
#include "cli/command.h"
#include "cli/json_line.h"
#include "cli/session.h"
#include "firmware/index_line.h"
#include "firmware/online_update.h"
#include "firmware/temp_files.h"
#include "usb/identify.h"

namespace quorvix::cli {

namespace {

// What the start screen does while it is drawn: the download, with the version taken.
int FetchForStartScreen(Context& ctx) {
    ctx.versionLookup = 1;
    const int result = FetchLatestFirmware(ctx);
    ctx.versionLookup = 0;
    ctx.onlineVersionShown = 1;
    return result;
}

// The image's server path as the local index names it.
std::string ImagePathInIndex(const Context& ctx) {
    std::ifstream index(IndexFileName(ctx), std::ios::binary);
    const auto line = FindProductLine(index);
    if (!line) return "(no product line in " + std::string(IndexFileName(ctx)) + ")";
    const auto field = ParseProductLine(*line).imagePath;
    if (!field) return "(none in the product line)";
    return ImageServerPath(*field).value_or("(refused)");
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int RunFetch(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("fetch", "takes no arguments");
    Context& ctx = session.ctx();
    DeleteTemporaryFiles();
    if (FetchForStartScreen(ctx) == 0) return kExitFailed;
    const std::string version = Trimmed(ctx.latestVersion.data());
    std::error_code ec;
    const auto size = std::filesystem::file_size(kDownloadedImageFile, ec);
    if (session.options().json) {
        JsonLine line;
        line.add("event", "fetch").add("version", version);
        line.add("final_checksum", std::uint64_t{ctx.expectedFinalCkSum});
        line.add("image", ImagePathInIndex(ctx)).add("file", kDownloadedImageFile);
        line.add("bytes", std::uint64_t{ec ? 0 : size}).print();
    } else {
        std::printf("Latest version:          %s\n", version.empty() ? "(none)" : version.c_str());
        std::printf("Expected final checksum: 0x%04x\n", ctx.expectedFinalCkSum);
        std::printf("Image on the server:     %s\n", ImagePathInIndex(ctx).c_str());
    }
    if (ec) {
        std::fprintf(stderr, "quorvix-update: no image was downloaded\n");
        return kExitFailed;
    }
    if (!session.options().json) {
        std::printf("Downloaded to:           %s (%llu bytes)\n", kDownloadedImageFile,
                    static_cast<unsigned long long>(size));
    }
    return kExitOk;
}

int NoDownload() {
    std::fprintf(stderr,
                 "quorvix-update update --all: the download failed; no board was touched\n");
    return kExitFailed;
}

// As the program runs it: the temporary files of an earlier run deleted, the start
// screen's download, the START button's identification and UpdateAll, and the temporary
// files deleted at the end.
int RunUpdate(Session& session, std::span<const std::string> args) {
    if (!args.empty()) return UsageError("update", "takes no arguments");
    Context& ctx = session.ctx();
    DeleteTemporaryFiles();
    FetchForStartScreen(ctx);
    const std::string version = Trimmed(ctx.latestVersion.data());
    if (session.options().json) {
        JsonLine().add("event", "fetch").add("version", version).print();
    } else if (!version.empty()) {
        std::printf("Latest version: %s\n", version.c_str());
    }
    const BoardUpdate update{"update", BoardsWanted::any, true, [](Context& board) {
                                 board.STATUS_OF_PNG = 0;
                                 if (findUsbProduct(board) != -1) return UpdateAll(board);
                                 board.STATUS_OF_PNG = -1;
                                 return 0;
                             }};
    // With several boards the download is done once, here, and shared by all of them.
    const int status = session.options().all && !std::filesystem::exists(kDownloadedImageFile)
                           ? NoDownload()
                           : RunOnBoards(session, update);
    DeleteTemporaryFiles();
    if (status == kExitOk && !session.options().json && !session.options().all)
        std::printf("The update is complete.\n");
    return status;
}

const CommandRegistration kFetch{
    {"fetch", "",
     "download the update index and the latest image to tmp.hex, and show its version and "
     "checksum",
     &RunFetch}};
const CommandRegistration kUpdate{
    {"update", "",
     "the whole update: download the latest image, write it through the boot loader and "
     "send the board back to its application",
     &RunUpdate}};

}  // namespace

}  // namespace quorvix::cli
