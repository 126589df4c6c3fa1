/*
 * Updates the board's B code from the embedded image or from a file. The text is read and checked,
 * then split into 16-byte records that SendBRecord sends one at a time. Only after the last
 * record, and only when the parse ended cleanly, is the burn started through FinishBTransfer.
 */
#include "board/update_b.h"

#include <fstream>
#include <iterator>

#include "board/b_transfer.h"
#include "diag/diag.h"
#include "firmware/catalogue.h"
#include "firmware/hex_records.h"
#include "firmware/image_check.h"
#include "usb/open_device.h"

namespace quorvix {

namespace {

constexpr const char* kTitle = "ERROR (UpdateB)";
constexpr std::size_t kRecordBytes = 16;

// The records that the transfer will send, for the progress events; 0 when the text
// does not say (a text that is not well formed).
std::uint64_t FullRecords(std::string_view text) {
    HexImageSummary summary;
    HexProblem problem;
    if (!DescribeHexImage(text, summary, problem) || summary.dataRecords == 0) return 0;
    // A last record shorter than 16 bytes is not counted: 100 data records with 8 bytes in the
    // last give 99.
    return summary.dataRecords - (summary.lastRecordBytes < kRecordBytes ? 1 : 0);
}

bool ReadTextFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const auto size = file.tellg();
    // The size is checked before anything is read. A file larger than kMaxHexTextBytes, or one
    // whose size cannot be told, is refused.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxHexTextBytes) return false;
    file.seekg(0);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

int UpdateBFromText(Context& ctx, std::string_view text) {
    ctx.boardDevice.store(OpenDeviceUsb(ctx, VIDPID_P3P4));
    if (!ctx.boardDevice) {
        ShowAlert(ctx, kTitle, "VIDPID (0c12,1cf?) not found");
        return 0;
    }
    // totalRecords only feeds the progress events; written starts at 1.
    BTransfer transfer{FullRecords(text)};
    HexRecordReader reader(text);
    // Each record is sent as soon as it is read. The first failed record ends the update with no
    // burn.
    while (const auto record = reader.ReadHexRecord(ctx)) {
        if (SendBRecord(ctx, transfer, record->address, record->data) == 0) return 0;
    }
    if (!reader.problem().reason.empty()) {
        // Burning what came before the bad line would leave the chip with part of an image.
        const std::string text = DescribeProblem("B image", reader.problem());
        LogF(ctx, " UpdateB stopped: %s\n", text.c_str());
        ShowAlert(ctx, kTitle, text);
        return 0;
    }
    return FinishBTransfer(ctx);
}

int UpdateB(Context& ctx) {
    const auto text = FindEmbeddedImage(kEmbeddedImageB);
    if (!text) {
        ShowAlert(ctx, kTitle, "The embedded B image is missing");
        return 0;
    }
    return UpdateBFromText(ctx, *text);
}

int UpdateBFromFile(Context& ctx, const std::string& path) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        ShowAlert(ctx, kTitle, "Open file = fail");
        return 0;
    }
    // A file image is checked before any frame is sent, while the embedded image goes straight to
    // the transfer.
    if (CheckBImageBeforeUse(ctx, path, text) == 0) return 0;
    return UpdateBFromText(ctx, text);
}

}  // namespace quorvix
