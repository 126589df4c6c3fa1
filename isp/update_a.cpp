#include "isp/update_a.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "diag/diag.h"
#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "firmware/image_check.h"
#include "isp/a_transfer.h"

namespace quorvix {

namespace {

// How the alert names the downloaded image: as a path of the platform's own.
#if defined(_WIN32)
constexpr std::string_view kDownloadedImageShown = ".\\tmp.hex";
#else
constexpr std::string_view kDownloadedImageShown = "./tmp.hex";
#endif

// What the platform reports for a resource that the program does not carry
// (ERROR_RESOURCE_NAME_NOT_FOUND).
constexpr unsigned kResourceNotFoundError = 0x716;

int DecodeAndSend(Context& ctx, std::string_view name, std::string_view text) {
    std::vector<std::uint8_t> image;
    HexProblem problem;
    if (!LoadHexImage(ctx, text, image, problem)) {
        const std::string reason = DescribeProblem(name, problem);
        LogF(ctx, " %s\n", reason.c_str());
        ShowAlert(ctx, "ERROR (UPDATEA)", reason);
        return 0;
    }
    return SendImageA(ctx, image);
}

int UpdateFromEmbeddedImage(Context& ctx) {
    const std::optional<std::string_view> text = FindEmbeddedImage(kEmbeddedImageA);
    if (!text) {
        LogF(ctx, "hRes = FindResource(), GetLastError(): 0x%x \n", kResourceNotFoundError);
        ShowAlert(ctx, "ERROR", "Resource (.HEX) FAIL !!! ");
        return 0;
    }
    ctx.expectedFinalCkSum = EmbeddedImageAFinalChecksum();
    return DecodeAndSend(ctx, std::to_string(kEmbeddedImageA), *text);
}

// The file's text as it reads in text mode, at most one byte beyond what an image text may
// hold (so that the check refuses a larger file without it being read whole).
std::optional<std::string> ReadImageText(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char chunk[16 * 1024];
    std::size_t got = 0;
    while (text.size() <= kMaxHexTextBytes &&
           (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

}  // namespace

int UpdateA(Context& ctx, std::string_view source) {
    if (source == "rc") return UpdateFromEmbeddedImage(ctx);
    if (source == "file") return UpdateAFromFile(ctx, kDownloadedImageFile, kDownloadedImageShown);
    ShowAlert(ctx, "ERROR (UPDATEA)", "UNKNOW FW SOURCE-TYPE");
    return 0;
}

int UpdateAFromFile(Context& ctx, const std::string& path, std::string_view shownName) {
    const std::optional<std::string> text = ReadImageText(path);
    if (!text) {
        ShowAlert(ctx, "ERROR", "Fail to load \"" + std::string(shownName) + "\"");
        return 0;
    }
    // The image comes from outside the program: it must be well formed before any of it
    // goes to the device.
    if (CheckImageBeforeUse(ctx, shownName, *text) == 0) return 0;
    return DecodeAndSend(ctx, shownName, *text);
}

}  // namespace quorvix
