// LoadHexImage from a text in memory and from a file: never a read or write outside the
// text or the buffer, and both sources agree where both succeed.
#include <cstdio>

#include "firmware/hex_image.h"
#include "fuzz/fuzz_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvix;
    static fuzz::FuzzContext fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::uint8_t> fromText;
    HexProblem problem;
    const bool textOk = LoadHexImage(fuzz.ctx, text, fromText, problem);
    FUZZ_CHECK(fromText.size() == static_cast<std::size_t>(fuzz.ctx.dataTotalLen));
    FUZZ_CHECK(fromText.size() <= size / 2);
    FUZZ_CHECK(textOk == problem.reason.empty());

    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (size == 0 || file == nullptr) return 0;
    std::vector<std::uint8_t> fromFile;
    const bool fileOk = LoadHexImage(fuzz.ctx, file, fromFile, problem);
    std::fclose(file);
    FUZZ_CHECK(fromFile.size() == static_cast<std::size_t>(fuzz.ctx.dataTotalLen));
    FUZZ_CHECK(fromFile.size() <= size / 2);
    if (textOk && fileOk) FUZZ_CHECK(fromText == fromFile);
    return 0;
}
