#include "firmware/hex_image.h"

#include <array>
#include <cstring>

#include "diag/diag.h"
#include "firmware/hex_text.h"

namespace quorvix {

namespace {

constexpr std::size_t kCountOffset = 1;
constexpr std::size_t kTypeOffset = 7;
constexpr std::size_t kDataOffset = 9;
constexpr std::uint8_t kFullRecordBytes = 16;
constexpr std::uint8_t kDataRecord = 0;
constexpr std::uint8_t kExtendedSegmentAddress = 2;
constexpr std::uint8_t kExtendedLinearAddress = 4;

// One decoding: the image buffer, whose capacity is half the text's length, and where
// the walk through the lines is.
class ImageDecoder {
public:
    enum class Next { more, done, failed };

    ImageDecoder(Context& ctx, std::vector<std::uint8_t>& image, std::size_t capacity,
                 HexProblem& problem)
        : ctx_(ctx), image_(image), capacity_(capacity), problem_(problem) {
        image_.reserve(capacity_);
    }

    Next take(std::string_view line, std::size_t number);

    Next fail(std::size_t number, std::string reason) {
        problem_ = {number, std::move(reason)};
        return Next::failed;
    }

    bool finish(bool ok) {
        ctx_.dataTotalLen = static_cast<std::int32_t>(image_.size());
        return ok;
    }

private:
    bool continuesInNextSegment(std::string_view line, std::uint8_t count, std::uint8_t type) const;

    Context& ctx_;
    std::vector<std::uint8_t>& image_;
    std::size_t capacity_;
    HexProblem& problem_;
    bool firstLineSeen_ = false;
};

// An extended linear or segment address record that names the address right after the
// data decoded so far: an image beyond 64 KB goes on in the next segment (and a repeated
// record of address 0 before any data changes nothing). Any other address record ends
// the image, as any record but data does.
bool ImageDecoder::continuesInNextSegment(std::string_view line, std::uint8_t count,
                                          std::uint8_t type) const {
    std::array<std::uint8_t, 2> value{};
    std::size_t bad = 0;
    if (count != 2 || line.size() < kDataOffset + 4 ||
        !hex::ReadBytes(line, kDataOffset, 2, value.data(), bad)) {
        return false;
    }
    const std::uint32_t field = std::uint32_t{value[0]} << 8 | value[1];
    const std::uint32_t base = type == kExtendedLinearAddress    ? field << 16
                               : type == kExtendedSegmentAddress ? field << 4
                                                                 : 0;
    return base == image_.size();
}

// The decoder reads only the byte count, the record type and the data, by their fixed
// offsets; the load address and the record checksum are not looked at (an image from
// outside the program has passed VerifyHexImage before it gets here).
ImageDecoder::Next ImageDecoder::take(std::string_view rawLine, std::size_t number) {
    // Empty lines (runs of line ends) are no lines: they neither drain the queue nor
    // count as the first line.
    if (rawLine.empty()) return Next::more;
    DrainMessageQueue(ctx_);
    const std::string_view line = hex::WithoutCarriageReturns(rawLine);
    if (line.empty()) return Next::more;
    // A file's lines end at a NUL (they are C strings); a text in memory fails on one as
    // well, so that the two sources never decode the same bytes differently.
    if (line.find('\0') != std::string_view::npos) {
        return fail(number, "the line holds a NUL character");
    }
    if (!firstLineSeen_) {
        firstLineSeen_ = true;
        return Next::more;
    }
    // A line too short for the fields read, a field that is not hexadecimal, a count
    // promising more data than the line holds: the decoding ends there, failed, so that
    // an image cut short or garbled never reaches a device as if it were whole.
    if (line.size() < kDataOffset) {
        return fail(number, hex::Printf("the line of %zu characters ends before its byte count "
                                        "and record type",
                                        line.size()));
    }
    std::uint8_t count = 0;
    std::uint8_t type = 0;
    if (!hex::ReadByte(line, kCountOffset, count)) {
        return fail(number, hex::NotADigitReason(line, hex::FirstNonDigit(line, kCountOffset)));
    }
    if (!hex::ReadByte(line, kTypeOffset, type)) {
        return fail(number, hex::NotADigitReason(line, hex::FirstNonDigit(line, kTypeOffset)));
    }
    if (type != kDataRecord && continuesInNextSegment(line, count, type)) return Next::more;
    if (count != kFullRecordBytes && type != kDataRecord) return Next::done;
    const std::size_t available = (line.size() - kDataOffset) / 2;
    if (count > available) {
        return fail(number, hex::Printf("the byte count %u promises more data than the line's "
                                        "%zu characters hold",
                                        count, line.size()));
    }
    // Unreachable for a text in memory, whose data can't outgrow half of it; a file can
    // grow after its length was taken.
    if (count > capacity_ - image_.size()) {
        return fail(number, hex::Printf("the data outgrow the image buffer of %zu bytes "
                                        "(half the text's length)",
                                        capacity_));
    }
    const std::size_t start = image_.size();
    image_.resize(start + count);
    std::size_t badOffset = 0;
    if (!hex::ReadBytes(line, kDataOffset, count, image_.data() + start, badOffset)) {
        image_.resize(start);
        return fail(number, hex::NotADigitReason(line, badOffset));
    }
    return count < kFullRecordBytes ? Next::done : Next::more;
}

void Begin(Context& ctx, std::vector<std::uint8_t>& image, HexProblem& problem) {
    problem = {};
    image.clear();
    ctx.dataTotalLen = 0;
}

}  // namespace

bool LoadHexImage(Context& ctx, std::string_view text, std::vector<std::uint8_t>& image,
                  HexProblem& problem) {
    Begin(ctx, image, problem);
    if (text.size() > kMaxHexTextBytes) {
        problem = {0, hex::TooLargeReason(text.size())};
        return false;
    }
    ImageDecoder decoder(ctx, image, text.size() / 2, problem);
    hex::LineCursor lines(text);
    std::string_view line;
    while (lines.next(line)) {
        const ImageDecoder::Next next = decoder.take(line, lines.number());
        if (next == ImageDecoder::Next::failed) return decoder.finish(false);
        if (next == ImageDecoder::Next::done) break;
    }
    return decoder.finish(true);
}

namespace {

// The bytes from the file's current position to its end, or -1 when the file can't seek.
long RemainingLength(std::FILE* file) {
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, start, SEEK_SET) != 0 || end < start) return -1;
    return end - start;
}

}  // namespace

bool LoadHexImage(Context& ctx, std::FILE* file, std::vector<std::uint8_t>& image,
                  HexProblem& problem) {
    Begin(ctx, image, problem);
    const long length = RemainingLength(file);
    if (length < 0) {
        problem = {0, "the file's length can't be found (it can't seek)"};
        return false;
    }
    if (static_cast<unsigned long>(length) > kMaxHexTextBytes) {
        problem = {0, hex::TooLargeReason(static_cast<std::size_t>(length))};
        return false;
    }
    ImageDecoder decoder(ctx, image, static_cast<std::size_t>(length) / 2, problem);
    char buffer[kMaxHexFileLineChars + 1];
    std::size_t number = 0;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        ++number;
        const std::size_t size = std::strlen(buffer);
        const bool ended = size > 0 && buffer[size - 1] == '\n';
        if (!ended && !std::feof(file)) {
            // fgets stops early only at a full buffer, or goes on past a NUL that strlen
            // stops at: either way what follows must not be read as a line of its own.
            if (std::ferror(file)) break;
            decoder.fail(number, size == kMaxHexFileLineChars
                                     ? hex::Printf("the line is longer than %zu characters",
                                                   kMaxHexFileLineChars - 1)
                                     : std::string("the line holds a NUL character"));
            return decoder.finish(false);
        }
        const ImageDecoder::Next next =
            decoder.take(std::string_view(buffer, ended ? size - 1 : size), number);
        if (next == ImageDecoder::Next::failed) return decoder.finish(false);
        if (next == ImageDecoder::Next::done) return decoder.finish(true);
    }
    if (std::ferror(file)) {
        decoder.fail(number + 1, "the file can't be read");
        return decoder.finish(false);
    }
    return decoder.finish(true);
}

}  // namespace quorvix
