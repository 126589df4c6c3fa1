/*
 * Checks an Intel HEX image text in two layers before any decoder sees it. Walk splits the text
 * into lines, ParseRecord checks each non-blank line's syntax and checksum, and one ShapeCheck,
 * fed every record in order, keeps the stage, the next expected address and the current base. The
 * first problem stops the walk with its text line number and reason. The public checks add the B
 * chip's limits, read a file and seek back, and turn a problem into a log line and an alert.
 */
#include "firmware/image_check.h"

#include <array>
#include <optional>

#include "diag/diag.h"
#include "firmware/hex_text.h"

namespace quorvix {

namespace {

constexpr std::size_t kHeaderChars = 9;      // ':', count, address, type
constexpr std::size_t kMinRecordChars = 11;  // a header and a checksum
constexpr std::size_t kFullRecordBytes = 16;
// One segment is 64 KB: a data record may not cross its end, and later base addresses must fall on
// a multiple of it.
constexpr std::uint32_t kSegmentSize = 0x10000;

enum RecordType : std::uint8_t {
    kData = 0x00,
    kEndOfFile = 0x01,
    kExtendedSegmentAddress = 0x02,
    kExtendedLinearAddress = 0x04,
    kStartLinearAddress = 0x05,
};

// One parsed record; data holds 255 bytes because the one-byte count can ask for no more.
struct Record {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::array<std::uint8_t, 255> data{};
};

// The base address that an extended address record sets, if it is one.
std::optional<std::uint32_t> BaseAddress(const Record& record) {
    // Only a 2-byte record at offset 0 can set a base. Linear data 0x0001 gives 0x10000 (shift
    // 16); segment data 0x1000 also gives 0x10000 (shift 4).
    if (record.count != 2 || record.address != 0) return std::nullopt;
    const std::uint32_t value = std::uint32_t{record.data[0]} << 8 | record.data[1];
    if (record.type == kExtendedLinearAddress) return value << 16;
    if (record.type == kExtendedSegmentAddress) return value << 4;
    return std::nullopt;
}

// Reads one line as a record: ':' first, hexadecimal digits only, as many as the byte
// count asks for, and a right checksum. The line has no line end.
bool ParseRecord(std::string_view line, Record& record, std::string& reason) {
    // Walk passes only non-empty lines, so line[0] exists.
    if (line[0] != ':') {
        reason = "the line does not begin with ':'";
        return false;
    }
    if (line.size() < kMinRecordChars) {
        reason = hex::Printf("the line of %zu characters is too short for a record", line.size());
        return false;
    }
    std::array<std::uint8_t, 4> header{};
    std::size_t bad = 0;
    if (!hex::ReadBytes(line, 1, header.size(), header.data(), bad)) {
        reason = hex::NotADigitReason(line, bad);
        return false;
    }
    record.count = header[0];
    record.address = static_cast<std::uint16_t>(header[1] << 8 | header[2]);
    record.type = header[3];
    // Each data byte takes two characters: a count of 0x10 needs 11 + 32 = 43 characters.
    const std::size_t expected = kMinRecordChars + 2 * std::size_t{record.count};
    if (line.size() != expected) {
        reason = hex::Printf("the byte count %u asks for a line of %zu characters, it has %zu",
                             record.count, expected, line.size());
        return false;
    }
    std::uint8_t checksum = 0;
    if (!hex::ReadBytes(line, kHeaderChars, record.count, record.data.data(), bad) ||
        !hex::ReadBytes(line, line.size() - 2, 1, &checksum, bad)) {
        reason = hex::NotADigitReason(line, bad);
        return false;
    }
    unsigned sum = 0;
    for (std::uint8_t byte : header)
        sum += byte;
    for (std::size_t i = 0; i < record.count; ++i)
        sum += record.data[i];
    // Bytes plus checksum must sum to 0 mod 256. For :00000001FF the sum is 1, so 0xFF is needed;
    // a sum whose low byte is 0 needs 0, because 0x100 wraps in the cast.
    const auto needed = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    if (checksum != needed) {
        reason =
            hex::Printf("the record checksum is %02X, the record needs %02X", checksum, needed);
        return false;
    }
    return true;
}

// Where the walk through the records stands.
enum class Stage { first, data, afterStart, ended };

// Checks the order and addresses of parsed records and writes what it accepts into the caller's
// summary; take is called once per record in text order, then atEnd once.
class ShapeCheck {
public:
    ShapeCheck(HexImageSummary& summary, bool requireExtendedAddress)
        : summary_(summary), requireExtendedAddress_(requireExtendedAddress) {}

    // The reason why the record can't stand here, or an empty text.
    std::string take(const Record& record);
    std::string atEnd() const;

private:
    std::string takeFirst(const Record& record);
    std::string takeData(const Record& record);
    std::string takeEnd(const Record& record, bool start);
    std::string takeBase(std::uint32_t base);

    HexImageSummary& summary_;
    bool requireExtendedAddress_;
    Stage stage_ = Stage::first;
    // The absolute address the next data record must start at; each accepted data record moves it
    // on by its count.
    std::uint32_t nextAddress_ = 0;
    // The base set by the last accepted address record, added to each record's 16-bit address.
    std::uint32_t base_ = 0;
    // The record count at which a data record under 16 bytes was taken; nonzero means only the
    // image's end may follow.
    std::size_t shortRecordLine_ = 0;
};

std::string ShapeCheck::take(const Record& record) {
    // Counts records taken; blank lines never reach here.
    ++summary_.lines;
    switch (stage_) {
        case Stage::first:
            return takeFirst(record);
        case Stage::data:
            if (record.type == kData) return takeData(record);
            // In the data stage an address record that BaseAddress accepts moves the base; any
            // other record must belong to the end.
            if (const auto base = BaseAddress(record)) return takeBase(*base);
            return takeEnd(record, record.type == kStartLinearAddress);
        case Stage::afterStart:
            // After a start linear address record only the end-of-file record fits; passing false
            // makes a second start record an unexpected type.
            return takeEnd(record, false);
        case Stage::ended:
            break;
    }
    return "a record follows the end-of-file record";
}

std::string ShapeCheck::takeFirst(const Record& record) {
    stage_ = Stage::data;
    // The optional equals 0 only for an extended address record with base 0, linear or segment;
    // both set extendedLinearAddress.
    if (BaseAddress(record) == 0u) {
        summary_.extendedLinearAddress = true;
        return {};
    }
    // DescribeHexImage lets a data record come first; its address must then be 0, since
    // nextAddress_ and base_ start at 0.
    if (requireExtendedAddress_ || record.type != kData) {
        return "the first record is not the extended linear address record for address 0 "
               "(:020000040000FA)";
    }
    return takeData(record);
}

std::string ShapeCheck::takeData(const Record& record) {
    if (shortRecordLine_ != 0) {
        return hex::Printf("a data record follows the shorter one of line %zu", shortRecordLine_);
    }
    if (record.count == 0) return "a data record of 0 bytes";
    const std::uint32_t address = base_ + record.address;
    if (address != nextAddress_) {
        return hex::Printf(
            "the data record at %05X should be at %05X, right after the data before it",
            static_cast<unsigned>(address), static_cast<unsigned>(nextAddress_));
    }
    // Example: with base_ 0 and nextAddress_ 0xFFF8, a record of 16 bytes at 0xFFF8 would reach
    // 0x10008, so it is refused here.
    if (record.address + std::uint32_t{record.count} > kSegmentSize) {
        return "the data record runs past the end of its 64 KB segment";
    }
    if (address + record.count > kMaxImageBytes) {
        return hex::Printf("the data go beyond %u bytes, more than an image can hold",
                           static_cast<unsigned>(kMaxImageBytes));
    }
    nextAddress_ += record.count;
    ++summary_.dataRecords;
    summary_.dataBytes += record.count;
    summary_.lastRecordBytes = record.count;
    // Only the last data record may hold fewer than 16 bytes; remembering where it came lets
    // takeData and takeBase refuse whatever follows it except the end.
    if (record.count < kFullRecordBytes) shortRecordLine_ = summary_.lines;
    return {};
}

// Past the first record, an extended address record may only carry on where the data
// stopped, at the start of a segment: the decoders take the data as one run from 0.
std::string ShapeCheck::takeBase(std::uint32_t base) {
    if (shortRecordLine_ != 0) {
        return hex::Printf("an address record follows the shorter data record of line %zu",
                           shortRecordLine_);
    }
    // Example: after 4096 records of 16 bytes nextAddress_ is 0x10000, so :020000040001F9 is
    // accepted; a base of 0x20000 there, or any base off a segment boundary, is not.
    if (base != nextAddress_ || base % kSegmentSize != 0) {
        return hex::Printf("an address record for %05X where the data go on at %05X",
                           static_cast<unsigned>(base), static_cast<unsigned>(nextAddress_));
    }
    base_ = base;
    return {};
}

std::string ShapeCheck::takeEnd(const Record& record, bool start) {
    if (summary_.dataRecords == 0) return "the image holds no data record";
    if (start) {
        if (record.count != 4 || record.address != 0) {
            return "the start linear address record is not of 4 bytes at address 0";
        }
        summary_.startLinearAddress = static_cast<std::uint32_t>(
            record.data[0] << 24 | record.data[1] << 16 | record.data[2] << 8 | record.data[3]);
        stage_ = Stage::afterStart;
        return {};
    }
    if (record.type == kEndOfFile) {
        if (record.count != 0 || record.address != 0) {
            return "the end-of-file record is not :00000001FF";
        }
        stage_ = Stage::ended;
        return {};
    }
    return hex::Printf("a record of type %02X where the image's end belongs", record.type);
}

std::string ShapeCheck::atEnd() const {
    if (stage_ == Stage::first) return "the text holds no record";
    if (stage_ != Stage::ended) return "the text ends without the end-of-file record";
    return {};
}

bool Walk(std::string_view text, HexImageSummary& summary, HexProblem& problem,
          bool requireExtendedAddress) {
    summary = {};
    problem = {};
    if (text.size() > kMaxHexTextBytes) {
        problem = {0, hex::TooLargeReason(text.size())};
        return false;
    }
    ShapeCheck shape(summary, requireExtendedAddress);
    Record record;
    hex::LineCursor lines(text);
    std::string_view rawLine;
    // LineCursor counts blank lines too, so a problem names the line as it stands in the text.
    while (lines.next(rawLine)) {
        // Blank lines are skipped by both decoders and carry nothing.
        const std::string_view line = hex::WithoutCarriageReturns(rawLine);
        if (line.empty()) continue;
        std::string reason;
        if (!ParseRecord(line, record, reason)) {
            problem = {lines.number(), std::move(reason)};
            return false;
        }
        reason = shape.take(record);
        if (!reason.empty()) {
            problem = {lines.number(), std::move(reason)};
            return false;
        }
    }
    problem.reason = shape.atEnd();
    return problem.reason.empty();
}

}  // namespace

bool VerifyHexImage(std::string_view text, HexProblem& problem) {
    HexImageSummary summary;
    return Walk(text, summary, problem, true);
}

bool DescribeHexImage(std::string_view text, HexImageSummary& summary, HexProblem& problem) {
    return Walk(text, summary, problem, false);
}

std::string DescribeProblem(std::string_view name, const HexProblem& problem) {
    std::string text = "The image \"" + std::string(name) + "\" can't be used: ";
    if (problem.line != 0) text += "line " + std::to_string(problem.line) + ": ";
    return text + problem.reason + ".";
}

namespace {

// Gives 0 so each check can return it directly as its failure value.
int RefuseImage(Context& ctx, std::string_view name, const HexProblem& problem) {
    const std::string message = DescribeProblem(name, problem);
    WriteLog(ctx, " " + message + "\n");
    ShowAlert(ctx, "ERROR (image)", message);
    return 0;
}

}  // namespace

int CheckImageBeforeUse(Context& ctx, std::string_view name, std::string_view text) {
    HexProblem problem;
    if (VerifyHexImage(text, problem)) return 1;
    return RefuseImage(ctx, name, problem);
}

int CheckBImageBeforeUse(Context& ctx, std::string_view name, std::string_view text) {
    HexImageSummary summary;
    HexProblem problem;
    if (!Walk(text, summary, problem, true)) return RefuseImage(ctx, name, problem);
    // The byte total must equal 16 per record: 3 records holding 48 bytes pass, 3 whose last holds
    // 8 (40 bytes) are refused.
    if (summary.dataBytes != summary.dataRecords * kFullRecordBytes) {
        return RefuseImage(ctx, name,
                           {0, hex::Printf("the last data record holds %zu bytes; the B code "
                                           "goes out in records of 16 bytes only",
                                           summary.lastRecordBytes)});
    }
    // 0x2000 is 8192 bytes, 512 records of 16.
    if (summary.dataBytes > kBImageBytes) {
        return RefuseImage(ctx, name,
                           {0, hex::Printf("it holds %zu bytes, more than the B chip's %zu",
                                           summary.dataBytes, kBImageBytes)});
    }
    return 1;
}

int CheckImageFileBeforeUse(Context& ctx, std::string_view name, std::FILE* file) {
    const long start = std::ftell(file);
    std::string text;
    std::array<char, 65536> chunk;
    std::size_t size = 0;
    // One byte past the limit is enough for the check to refuse the text.
    while (text.size() <= kMaxHexTextBytes &&
           (size = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        text.append(chunk.data(), size);
    }
    // The seek back happens before the check, so the caller decodes from where it started; a
    // failed ftell, a read error or a failed seek each refuse the image.
    if (start < 0 || std::ferror(file) || std::fseek(file, start, SEEK_SET) != 0) {
        return RefuseImage(ctx, name, {0, "the file can't be read"});
    }
    return CheckImageBeforeUse(ctx, name, text);
}

}  // namespace quorvix
