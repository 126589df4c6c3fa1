// The image check: whatever it passes, both decoders take whole and agree with.
#include "firmware/hex_image.h"
#include "firmware/hex_records.h"
#include "firmware/image_check.h"
#include "fuzz/fuzz_context.h"

// Checks the hex image verifier against the other readers of the same text. When VerifyHexImage
// refuses, it must give a reason. When it accepts, DescribeHexImage must have succeeded and seen
// an extended linear address, LoadHexImage must load exactly dataBytes bytes, and HexRecordReader
// must yield records that lie back to back and match the loaded image. The reader must also end
// with no problem.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvix;
    // Static, so one context is built once and then serves every input of the run.
    static fuzz::FuzzContext fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    HexProblem problem;
    HexImageSummary summary;
    const bool described = DescribeHexImage(text, summary, problem);
    if (!VerifyHexImage(text, problem)) {
        FUZZ_CHECK(!problem.reason.empty());
        return 0;
    }
    FUZZ_CHECK(described && summary.extendedLinearAddress);

    std::vector<std::uint8_t> image;
    FUZZ_CHECK(LoadHexImage(fuzz.ctx, text, image, problem));
    FUZZ_CHECK(image.size() == summary.dataBytes);

    HexRecordReader reader(text);
    std::size_t records = 0;
    while (const auto record = reader.ReadHexRecord(fuzz.ctx)) {
        // Each record must sit 16 bytes after the one before, starting at address 0. For example,
        // the third record must have address 32 and must equal image bytes 32 to 47.
        FUZZ_CHECK(record->address == records * 16);
        FUZZ_CHECK(
            std::equal(record->data.begin(), record->data.end(), image.begin() + 16 * records));
        ++records;
    }
    FUZZ_CHECK(reader.problem().reason.empty());
    // A trailing partial record would make this count differ from dataBytes / 16, because the
    // division rounds down.
    FUZZ_CHECK(records == summary.dataBytes / 16);
    return 0;
}
