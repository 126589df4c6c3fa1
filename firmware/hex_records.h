// Decoding of a B image: the Intel HEX text walked one 16-byte record at a time, each
// with its 16-bit load address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/context.h"
#include "firmware/hex_image.h"

namespace quorvix {

struct HexRecord {
    std::uint16_t address = 0;
    std::array<std::uint8_t, 16> data{};
};

class HexRecordReader {
public:
    explicit HexRecordReader(std::string_view text);

    // The next record (its two log lines written), or std::nullopt at the end of the text
    // or on a malformed line: then problem() says why, and the walk stays ended. Lines
    // that hold fewer than 16 data bytes are skipped. Drains the message queue before
    // every line it takes.
    std::optional<HexRecord> ReadHexRecord(Context& ctx);

    // Line 0 and an empty reason while nothing went wrong.
    const HexProblem& problem() const { return problem_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t lineNumber_ = 0;
    HexProblem problem_;
};

}  // namespace quorvix
