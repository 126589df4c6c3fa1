// The check of an image from outside the program: what passes, the first bad line and
// its reason for what doesn't, and the alert before any device is touched.
#include <gtest/gtest.h>

#include "firmware/hex_image.h"
#include "firmware/image_check.h"
#include "tests/firmware/hex_fixtures.h"
#include "tests/support/rig.h"

namespace quorvix::testing {
namespace {

// Full records of 16 bytes at 0000 and 0010, and a shorter one of 8 bytes at 0010. In Intel HEX a
// record of n data bytes is 11 + 2n characters before its line end, so a full one is 43.
const std::string kFull0 = Rec(0x0000, 0, Bytes(0x00, 16));
const std::string kFull1 = Rec(0x0010, 0, Bytes(0x10, 16));
const std::string kShort1 = Rec(0x0010, 0, Bytes(0x10, 8));

// n full data records from address 0 on (the 16-bit address field wraps).
std::string FullRecords(unsigned n) {
    // 4096 records fill 0000 to FFFF exactly. With a 4097th record, 16 × 4096 is cast to a 16-bit
    // 0000, and the checks read that as a wrap, not as the next address.
    std::string records;
    for (unsigned i = 0; i < n; ++i)
        records += Rec(static_cast<std::uint16_t>(16 * i), 0, Bytes(i, 16));
    return records;
}

TEST(VerifyHexImage, AcceptsTheShapesTheDecodersTake) {
    // Each case pairs a name for SCOPED_TRACE with text that must pass. The last two go past 64 KB
    // in two ways: an extended linear address record with upper address 0001, and an extended
    // segment address record whose segment 1000 times 16 gives 10000.
    const std::vector<std::pair<const char*, std::string>> good = {
        {"full records, start and end",
         kExtendedAddress + kFull0 + kFull1 + kStart171 + kEndOfFile},
        {"a shorter last record, no start record",
         kExtendedAddress + kFull0 + kShort1 + kEndOfFile},
        {"LF line ends, lower case, no line end at the end",
         ":020000040000fa\n:10000000a0b1c2d3e4f5a6b7c8d9eafbacbdcedf38\n:00000001ff"},
        {"blank lines", kExtendedAddress + "\r\n" + kFull0 + kEndOfFile + "\r\n\r\n"},
        {"data up to the last address", kExtendedAddress + FullRecords(4096) + kEndOfFile},
        {"records of 32 bytes, as srec_cat writes them",
         kExtendedAddress + Rec(0, 0, Bytes(0, 32)) + Rec(0x20, 0, Bytes(1, 8)) + kEndOfFile},
        {"data beyond 64 KB after an extended linear address record",
         kExtendedAddress + FullRecords(4096) + ":020000040001F9\r\n" + kFull0 + kEndOfFile},
        {"data beyond 64 KB after an extended segment address record",
         kExtendedAddress + FullRecords(4096) + ":020000021000EC\r\n" + kFull0 + kEndOfFile},
    };
    for (const auto& [name, text] : good) {
        SCOPED_TRACE(name);
        HexProblem problem;
        // On a failure the output shows the line where the check stopped and the reason.
        EXPECT_TRUE(VerifyHexImage(text, problem)) << problem.line << ": " << problem.reason;
    }
}

TEST(VerifyHexImage, NamesTheFirstBadLineAndWhy) {
    std::string badChecksum = kFull1;
    // Index 41 is the first checksum digit of a 43-character record (':' at 0, count 1–2, address
    // 3–6, type 7–8, data 9–40). Whatever digit it held, it ends up different, so the record sum
    // no longer matches.
    badChecksum[41] = badChecksum[41] == '0' ? '1' : '0';
    // reason is matched as a substring, so a case can hold just the stable part of a message, such
    // as "should be at 0000".
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty text", "", 0, "the text holds no record"},
        {"no ':' first", kExtendedAddress + kFull0.substr(1), 2, "does not begin with ':'"},
        {"too short", kExtendedAddress + ":1000\r\n", 2, "too short for a record"},
        {"not hexadecimal", kExtendedAddress + ":10000000" + std::string(32, 'g') + "00\r\n", 2,
         "'g' at column 10 is not a hexadecimal digit"},
        {"count and length disagree", kExtendedAddress + Rec(0, 0, Bytes(0, 16)).insert(9, "00"), 2,
         "the byte count 16 asks for a line of 43 characters, it has 45"},
        {"wrong checksum", kExtendedAddress + kFull0 + badChecksum + kEndOfFile, 3,
         "the record checksum is"},
        {"no extended address record first", kFull0 + kEndOfFile, 1,
         "the first record is not the extended linear address record"},
        {"extended address for another address", ":020000040001F9\r\n" + kFull0 + kEndOfFile, 1,
         "the first record is not the extended linear address record"},
        {"a gap between data records",
         kExtendedAddress + kFull0 + Rec(0x0020, 0, Bytes(0, 16)) + kEndOfFile, 3,
         "the data record at 00020 should be at 00010"},
        {"data not from address 0", kExtendedAddress + Rec(0x0010, 0, Bytes(0, 16)) + kEndOfFile, 2,
         "should be at 0000"},
        {"an empty data record", kExtendedAddress + ":0000000000\r\n" + kEndOfFile, 2,
         "a data record of 0 bytes"},
        {"data after a shorter record",
         kExtendedAddress + kFull0 + kShort1 + Rec(0x0018, 0, Bytes(0, 16)) + kEndOfFile, 4,
         "a data record follows the shorter one of line 3"},
        {"data past FFFF without an address record",
         kExtendedAddress + FullRecords(4097) + kEndOfFile, 4098,
         "the data record at 00000 should be at 10000"},
        {"an extended linear address record that leaves a gap",
         kExtendedAddress + kFull0 + ":020000040001F9\r\n" + kFull1 + kEndOfFile, 3,
         "an address record for 10000 where the data go on at 00010"},
        {"an extended segment address record that leaves a gap",
         kExtendedAddress + kFull0 + ":020000021000EC\r\n", 3,
         "an address record for 10000 where the data go on at 00010"},
        {"more than an A image can hold",
         kExtendedAddress + FullRecords(4096) + ":020000040001F9\r\n" + FullRecords(4096) +
             kEndOfFile,
         8194, "more than an image can hold"},
        {"no data at all", kExtendedAddress + kEndOfFile, 2, "the image holds no data record"},
        {"a start record of the wrong size", kExtendedAddress + kFull0 + Rec(0, 5, "0171"), 3,
         "the start linear address record is not of 4 bytes"},
        {"data after the start record", kExtendedAddress + kFull0 + kStart171 + kFull1, 4,
         "a record of type 00 where the image's end belongs"},
        {"an end record with data", kExtendedAddress + kFull0 + Rec(0, 1, "00"), 3,
         "the end-of-file record is not :00000001FF"},
        {"no end record", kExtendedAddress + kFull0 + kStart171, 0,
         "the text ends without the end-of-file record"},
        {"text after the end record", kExtendedAddress + kFull0 + kEndOfFile + kFull1, 4,
         "a record follows the end-of-file record"},
        {"a stray character after the end record", kExtendedAddress + kFull0 + kEndOfFile + "x", 4,
         "does not begin with ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HexProblem problem;
        // A failing check must also fill problem; line is compared even where it is 0.
        EXPECT_FALSE(VerifyHexImage(c.text, problem));
        EXPECT_EQ(problem.line, c.line);
        EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << problem.reason;
    }
}

TEST(DescribeHexImage, TakesAnImageThatBeginsWithItsData) {
    HexImageSummary summary;
    HexProblem problem;
    // Unlike VerifyHexImage, the description accepts text without the leading extended linear
    // address record and reports that through extendedLinearAddress.
    ASSERT_TRUE(DescribeHexImage(kFull0 + kShort1 + kStart171 + kEndOfFile, summary, problem))
        << problem.reason;
    EXPECT_FALSE(summary.extendedLinearAddress);
    // lines counts the start and end records too.
    EXPECT_EQ(summary.lines, 4u);
    EXPECT_EQ(summary.dataRecords, 2u);
    // 24 bytes is 16 from the full record plus 8 from the shorter one, which is also the last
    // record.
    EXPECT_EQ(summary.dataBytes, 24u);
    EXPECT_EQ(summary.lastRecordBytes, 8u);
    EXPECT_EQ(summary.startLinearAddress, 0x171u);
}

TEST(CheckImageBeforeUse, AlertsWithTheImageTheLineAndTheReason) {
    Rig rig;  // quiet alerts, as in the wizard: errors show all the same
    const std::string text = kExtendedAddress + kFull0 + ":10001000\r\n" + kEndOfFile;
    // 0 means the image is refused. The alert still appears, even though the rig keeps alerts
    // quiet.
    EXPECT_EQ(CheckImageBeforeUse(*rig.ctx, "tmp.hex", text), 0);
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    const Alert& alert = rig.host.alerts[0];
    EXPECT_EQ(alert.title, "ERROR (image)");
    EXPECT_EQ(alert.icon, AlertIcon::error);
    EXPECT_EQ(alert.text,
              "The image \"tmp.hex\" can't be used: line 3: the line of 9 characters is too short "
              "for a record.");
    // The same alert text also goes to the log.
    EXPECT_NE(rig.logText().find(alert.text), std::string::npos);
}

TEST(CheckImageBeforeUse, PassesAGoodImageSilently) {
    Rig rig;
    // Alerts are not quiet here, so an empty alert list shows that the good image raised none, not
    // that one was muted.
    rig.ctx->quietAlerts = 0;
    EXPECT_EQ(CheckImageBeforeUse(*rig.ctx, "A.hex", kExtendedAddress + kFull0 + kEndOfFile), 1);
    EXPECT_TRUE(rig.host.alerts.empty());
}

std::FILE* FileHolding(const std::string& text) {
    // The text goes into a temporary file that is rewound, so a reader starts at its first byte,
    // as with a freshly opened file.
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

TEST(CheckImageFileBeforeUse, LeavesTheFileWhereItWasForTheDecoding) {
    Rig rig;
    std::FILE* file = FileHolding(kExtendedAddress + kFull0 + kShort1 + kStart171 + kEndOfFile);
    ASSERT_EQ(CheckImageFileBeforeUse(*rig.ctx, "tmp.hex", file), 1);
    std::vector<std::uint8_t> image;
    HexProblem problem;
    // Loading from the same FILE* right after the check finds the 24 data bytes only if the check
    // left the read position where it found it.
    EXPECT_TRUE(LoadHexImage(*rig.ctx, file, image, problem)) << problem.reason;
    EXPECT_EQ(rig.ctx->dataTotalLen, 24);
    std::fclose(file);
    EXPECT_TRUE(rig.host.alerts.empty());
}

TEST(CheckImageFileBeforeUse, RefusesABadFileWithTheAlert) {
    Rig rig;
    // Without the end-of-file record the problem has no line, so the alert carries no "line n:"
    // part, unlike the alert in the test above.
    std::FILE* file = FileHolding(kExtendedAddress + kFull0 + kStart171);
    EXPECT_EQ(CheckImageFileBeforeUse(*rig.ctx, "tmp.hex", file), 0);
    std::fclose(file);
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].title, "ERROR (image)");
    EXPECT_EQ(rig.host.alerts[0].text,
              "The image \"tmp.hex\" can't be used: the text ends without the end-of-file record.");
}

}  // namespace
}  // namespace quorvix::testing
