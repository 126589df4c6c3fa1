// The A image decoder: which lines it takes, where it stops, and how it ends on text it
// can't read safely, from a text in memory and from a file alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "firmware/hex_image.h"
#include "tests/firmware/hex_fixtures.h"
#include "tests/support/rig.h"

namespace quorvix::testing {
namespace {

// Turns pairs of hex digits into bytes. An odd trailing digit is dropped.
std::vector<std::uint8_t> ToBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// dataTotalLen starts at -1, so a decoder that never sets it fails the later comparison with the
// image size.
struct Outcome {
    bool ok = false;
    std::vector<std::uint8_t> image;
    std::int32_t dataTotalLen = -1;
    HexProblem problem;
    int drains = 0;
};

enum class Source { text, file };

// Decodes on a fresh Rig, either from the text or from a temporary file holding the same bytes. It
// then copies out the length the context recorded and the host's drain count before the Rig goes
// away.
Outcome Decode(Source source, const std::string& text) {
    Rig rig;
    Outcome outcome;
    if (source == Source::text) {
        outcome.ok = LoadHexImage(*rig.ctx, text, outcome.image, outcome.problem);
    } else {
        // std::tmpfile opens in binary update mode, so CR LF and NUL bytes reach the decoder as
        // written. The rewind is needed because the write leaves the position at the end.
        std::FILE* file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        outcome.ok = LoadHexImage(*rig.ctx, file, outcome.image, outcome.problem);
        std::fclose(file);
    }
    outcome.dataTotalLen = rig.ctx->dataTotalLen;
    outcome.drains = rig.host.drains;
    return outcome;
}

struct Case {
    const char* name;
    std::string text;
    std::string image;  // hexadecimal digits
    std::size_t badLine = 0;
    const char* reason = nullptr;  // a part of it; null when the decoding succeeds
};

// Three full records at consecutive addresses whose data continues from one to the next: 00..0F,
// 10..1F and 20..2F.
const std::string kFull0 = Rec(0x0000, 0, Bytes(0x00, 16));
const std::string kFull1 = Rec(0x0010, 0, Bytes(0x10, 16));
const std::string kFull2 = Rec(0x0020, 0, Bytes(0x20, 16));

// 64 KB of data records, an address record for the next segment and one more record.
Case NextSegment(const char* name, const std::string& addressRecord) {
    Case c{name, kExtendedAddress, ""};
    for (unsigned i = 0; i < 4096; ++i) {
        c.text += Rec(static_cast<std::uint16_t>(16 * i), 0, Bytes(0x00, 16));
        c.image += Bytes(0x00, 16);
    }
    c.text += addressRecord + Rec(0, 0, Bytes(0x40, 16)) + kEndOfFile;
    c.image += Bytes(0x40, 16);
    return c;
}

// Cases without a reason must succeed. The rest name the failing line and a part of its reason,
// and still expect the bytes taken before that line.
std::vector<Case> Cases() {
    // Rules these cases fix: the first line is skipped, a 16-byte record is data whatever its
    // type, addresses and checksums are not checked so bytes land in line order, and a second
    // address record, the start record, the end record or a shorter record ends the decoding.
    return {
        NextSegment("an extended linear address record for the next 64 KB goes on",
                    ":020000040001F9\r\n"),
        NextSegment("an extended segment address record for the next 64 KB goes on",
                    ":020000021000EC\r\n"),
        {"16-byte records stop at the start address record",
         kExtendedAddress + kFull0 + kFull1 + kStart171 + kFull2 + kEndOfFile, Bytes(0x00, 32)},
        {"16-byte records stop at the end-of-file record without a start record",
         kExtendedAddress + kFull0 + kFull1 + kEndOfFile + kFull2, Bytes(0x00, 32)},
        {"a shorter record is the last one taken; nothing after it is read",
         kExtendedAddress + kFull0 + Rec(0x10, 0, Bytes(0x10, 8)) + kFull2 + "garbage\r\n",
         Bytes(0x00, 24)},
        {"the first line is skipped even when it is a data record", kFull0 + kFull1 + kEndOfFile,
         Bytes(0x10, 16)},
        {"a second extended linear address record stops the decoding",
         kExtendedAddress + kFull0 + ":020000040001F9\r\n" + kFull1 + kEndOfFile, Bytes(0x00, 16)},
        {"a repeated address record of 0 before any data changes nothing",
         kExtendedAddress + kExtendedAddress + kFull0 + kEndOfFile, Bytes(0x00, 16)},
        {"a data record of count 0 adds nothing and stops",
         kExtendedAddress + kFull0 + ":00001000F0\r\n" + kFull1, Bytes(0x00, 16)},
        {"lower-case digits decode like upper case",
         kExtendedAddress + ":10000000a0b1c2d3e4f5a6b7c8d9eafbacbdcedf00\r\n" + kEndOfFile,
         "A0B1C2D3E4F5A6B7C8D9EAFBACBDCEDF"},
        {"a data record of more than 16 bytes is taken whole and the decoding goes on",
         kExtendedAddress + Rec(0, 0, Bytes(0x00, 20)) + kFull1 + kEndOfFile,
         Bytes(0x00, 20) + Bytes(0x10, 16)},
        {"a 16-byte record is data whatever its type",
         kExtendedAddress + Rec(0, 5, Bytes(0x40, 16)) + kEndOfFile, Bytes(0x40, 16)},
        {"addresses and checksums are not read: bytes lie in line order",
         kExtendedAddress + ":10F00000" + Bytes(0x10, 16) + "00\r\n" + ":10000000" +
             Bytes(0x00, 16) + "00\r\n" + kEndOfFile,
         Bytes(0x10, 16) + Bytes(0x00, 16)},
        {"LF line ends, blank lines and a last line without its line end",
         "\n:020000040000FA\n\r\n\n" + Rec(0, 0, Bytes(0, 16)).substr(0, 43) + "\n\n\r\n" +
             ":00000001FF",
         Bytes(0x00, 16)},
        {"the end of the text ends the decoding", kExtendedAddress + kFull0 + kFull1,
         Bytes(0x00, 32)},
        {"an empty text gives an empty image", "", ""},

        {"a line too short for its byte count and type",
         kExtendedAddress + kFull0 + ":1000\r\n" + kEndOfFile, Bytes(0x00, 16), 3,
         "ends before its byte count and record type"},
        {"a count that is not hexadecimal", kExtendedAddress + ":1G00000000\r\n", "", 2,
         "'G' at column 3 is not a hexadecimal digit"},
        {"a record type that is not hexadecimal", kExtendedAddress + ":100000x0\r\n", "", 2,
         "'x' at column 8"},
        {"a data byte that is not hexadecimal keeps the lines before it",
         kExtendedAddress + kFull0 + ":10001000000102030405060708090A0B0C0D0E0Z00\r\n",
         Bytes(0, 16), 3, "'Z' at column 41"},
        {"a control character in the data",
         kExtendedAddress + ":10000000\x01"
                            "0000000000000000000000000000000000000000\r\n",
         "", 2, "\\x01 at column 10"},
        {"a count that promises more data than the line holds",
         kExtendedAddress + ":10000000AABBCCDD\r\n" + kEndOfFile, "", 2,
         "the byte count 16 promises more data"},
        {"a last line cut short without its line end",
         kExtendedAddress + kFull0 + kFull1.substr(0, 30), Bytes(0x00, 16), 3,
         "promises more data"},
    };
}

// Both sources must agree on success, image, recorded length and problem for every case.
TEST(LoadHexImage, FollowsItsRulesAndStopsSafelyFromTextAndFile) {
    for (const Case& c : Cases()) {
        for (const Source source : {Source::text, Source::file}) {
            SCOPED_TRACE(std::string(c.name) + (source == Source::text ? " (text)" : " (file)"));
            const Outcome outcome = Decode(source, c.text);
            EXPECT_EQ(outcome.ok, c.reason == nullptr) << outcome.problem.reason;
            EXPECT_EQ(outcome.image, ToBytes(c.image));
            EXPECT_EQ(outcome.dataTotalLen, static_cast<std::int32_t>(outcome.image.size()));
            if (c.reason != nullptr) {
                EXPECT_EQ(outcome.problem.line, c.badLine);
                EXPECT_NE(outcome.problem.reason.find(c.reason), std::string::npos)
                    << outcome.problem.reason;
            }
        }
    }
}

TEST(LoadHexImage, DrainsTheQueueBeforeEveryLineItTakes) {
    // Three lines are taken: the first (skipped), the data record and the end record;
    // the empty line between them is no line, and the line after the end is not taken.
    const std::string text = kExtendedAddress + "\n" + kFull0 + kEndOfFile + kFull1;
    // Four lines of text, but the blank line doesn't count and kFull1 after the end record is
    // never reached, so the queue drains 3 times.
    EXPECT_EQ(Decode(Source::text, text).drains, 3);
    EXPECT_EQ(Decode(Source::file, text).drains, 3);
}

TEST(LoadHexImage, AFileLineLongerThanTheLineBufferEndsTheDecoding) {
    const std::string longLine = ":10000000" + std::string(1100, '0') + "\r\n";
    const Outcome outcome = Decode(Source::file, kExtendedAddress + longLine + kEndOfFile);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.problem.line, 2u);
    EXPECT_EQ(outcome.problem.reason, "the line is longer than 1022 characters");
    EXPECT_TRUE(outcome.image.empty());
}

TEST(LoadHexImage, ALineWithANulCharacterEndsTheDecodingFromEitherSource) {
    // Character 20 lies inside the data digits of the record at 0x10. The line before it, kFull0,
    // is still taken, as the image check below expects.
    std::string line = kFull1;
    line[20] = '\0';
    for (const Source source : {Source::text, Source::file}) {
        const Outcome outcome = Decode(source, kExtendedAddress + kFull0 + line + kEndOfFile);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.problem.line, 3u);
        EXPECT_EQ(outcome.problem.reason, "the line holds a NUL character");
        EXPECT_EQ(outcome.image, ToBytes(Bytes(0x00, 16)));
    }
    // A NUL at the very start of a short record: the text must not take bytes that the
    // file, whose line ends at the NUL, never sees.
    const std::string nulFirst = std::string(":\n") + '\0' + "0100000000";
    // The text decoder fails on this record. The file decoder's line ends at the NUL, so whatever
    // its outcome, it must take none of the bytes that follow.
    EXPECT_FALSE(Decode(Source::text, nulFirst).ok);
    EXPECT_TRUE(Decode(Source::file, nulFirst).image.empty());
}

TEST(LoadHexImage, RefusesAFileLargerThanAnImageTextMayBeBeforeAllocating) {
    Rig rig;
    const auto path = rig.dir() / "huge.hex";
    std::ofstream(path) << kExtendedAddress;
    std::filesystem::resize_file(path, kMaxHexTextBytes + 1);  // sparse: nothing is written
    std::FILE* file = std::fopen(path.string().c_str(), "r");
    ASSERT_NE(file, nullptr);
    // The image is prefilled so the test proves that a refused file clears it instead of leaving
    // old bytes.
    std::vector<std::uint8_t> image{1, 2, 3};
    HexProblem problem;
    EXPECT_FALSE(LoadHexImage(*rig.ctx, file, image, problem));
    std::fclose(file);
    EXPECT_EQ(problem.line, 0u);
    EXPECT_NE(problem.reason.find("larger than"), std::string::npos);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(rig.ctx->dataTotalLen, 0);
    EXPECT_EQ(rig.host.drains, 0);
}

}  // namespace
}  // namespace quorvix::testing
