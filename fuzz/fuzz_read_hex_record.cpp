// ReadHexRecord walked to the end: never a read outside the text, at most one record a
// line, and an ended walk stays ended.
#include <algorithm>

#include "firmware/hex_records.h"
#include "fuzz/fuzz_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvix;
    static fuzz::FuzzContext fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;

    HexRecordReader reader(text);
    std::size_t records = 0;
    while (reader.ReadHexRecord(fuzz.ctx))
        ++records;
    FUZZ_CHECK(records <= lines);
    FUZZ_CHECK(reader.problem().line <= lines);
    FUZZ_CHECK(reader.problem().reason.empty() == (reader.problem().line == 0));
    FUZZ_CHECK(!reader.ReadHexRecord(fuzz.ctx));
    return 0;
}
