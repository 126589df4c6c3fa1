// The B image decoder: which lines give records, what it logs, and how it ends on a
// line it can't read.
#include <gtest/gtest.h>

#include "firmware/hex_records.h"
#include "tests/firmware/hex_fixtures.h"
#include "tests/support/rig.h"

namespace quorvix::testing {
namespace {

// Everything a single pass over a text yields: the records, how the walk ended, the queue drains
// and the log text.
struct Walk {
    std::vector<HexRecord> records;
    HexProblem problem;
    int drains = 0;
    std::string log;
};

Walk WalkAll(const std::string& text) {
    Rig rig;
    HexRecordReader reader(text);
    Walk walk;
    while (const auto record = reader.ReadHexRecord(*rig.ctx))
        walk.records.push_back(*record);
    walk.problem = reader.problem();
    walk.drains = rig.host.drains;
    walk.log = rig.logText();
    return walk;
}

// Upper-case "ADDR:" followed by the data digits, so a record compares directly with the case
// strings.
std::string Describe(const HexRecord& record) {
    char text[64];
    std::snprintf(text, sizeof text, "%04X:", record.address);
    std::string described = text;
    for (std::uint8_t byte : record.data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        described += text;
    }
    return described;
}

struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> records;  // "ADDR:" and 32 digits
};

// Unlike the A decoder, this one reads the first line too. Address, start and end records don't
// stop the walk, and the count and type fields don't decide whether a line gives a record. A
// longer record gives only its first 16 bytes.
TEST(ReadHexRecord, GivesEveryFull16ByteRecordWithItsAddress) {
    const std::string fullAt20 = Rec(0x0020, 0, Bytes(0x20, 16));
    const std::vector<Case> cases = {
        {"the first line is read like every other",
         Rec(0x1230, 0, Bytes(0x30, 16)) + kEndOfFile,
         {"1230:" + Bytes(0x30, 16)}},
        {"extended address, start, end records and shorter records give none",
         kExtendedAddress + Rec(0, 0, Bytes(0, 12)) + Rec(0x10, 0, Bytes(0, 14)) + fullAt20 +
             kStart171 + kEndOfFile,
         {"0020:" + Bytes(0x20, 16)}},
        {"a record of 15 bytes gives no record, not its checksum as a 16th byte",
         Rec(0x0000, 0, Bytes(0, 15)) + Rec(0x0000, 0, Bytes(0, 15)).substr(0, 41) + "\n" +
             fullAt20,
         {"0020:" + Bytes(0x20, 16)}},
        {"a record of more than 16 bytes gives its first 16",
         Rec(0x0040, 0, Bytes(0x40, 20)),
         {"0040:" + Bytes(0x40, 16)}},
        {"the walk does not stop at any record and keeps the line order",
         Rec(0x1FF0, 0, Bytes(1, 16)) + kEndOfFile + ":020000040001F9\r\n" +
             Rec(0x0000, 0, Bytes(2, 16)),
         {"1FF0:" + Bytes(1, 16), "0000:" + Bytes(2, 16)}},
        {"lower case, LF line ends, blank lines and a last line without line end",
         "\n\n:10ab0000a0b1c2d3e4f5a6b7c8d9eafbacbdcedf00\n\r\n" +
             Rec(0x10, 0, Bytes(0x10, 16)).substr(0, 43),
         {"AB00:A0B1C2D3E4F5A6B7C8D9EAFBACBDCEDF", "0010:" + Bytes(0x10, 16)}},
        {"type and count fields are not read",
         ":FFFFFFFF" + Bytes(7, 16) + "00\r\n",
         {"FFFF:" + Bytes(7, 16)}},
        {"an empty text gives no record", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk walk = WalkAll(c.text);
        std::vector<std::string> described;
        for (const HexRecord& record : walk.records)
            described.push_back(Describe(record));
        EXPECT_EQ(described, c.records);
        EXPECT_EQ(walk.problem.line, 0u);
        EXPECT_EQ(walk.problem.reason, "");
    }
}

// Each record logs its address and first five bytes as read from the text, then the same bytes
// after conversion, in lower case.
TEST(ReadHexRecord, WritesTwoLogLinesPerRecord) {
    const Walk walk =
        WalkAll(kExtendedAddress + Rec(0x1FF0, 0, "C94EB0F53C49DCB7F67D0652928DD36F"));
    EXPECT_EQ(walk.log, "<pre>\n(txt) @1FF0, C94EB0F53C ...\n(txt to int) c94eb0f53c ...\n");
}

// The four lines taken are the address record, the data record, the start record and the end
// record. Only the data record gives a record, yet each of the four drains the queue.
TEST(ReadHexRecord, DrainsTheQueueBeforeEveryLineItTakesAlsoThoseItSkips) {
    // Four lines, one of them skipped; the empty lines between them are no lines.
    const Walk walk =
        WalkAll(kExtendedAddress + "\n\n" + Rec(0, 0, Bytes(0, 16)) + kStart171 + kEndOfFile);
    EXPECT_EQ(walk.drains, 4);
}

TEST(ReadHexRecord, EndsTheWalkWithTheLineAndReasonOfALineItCannotRead) {
    const std::string good = Rec(0x0000, 0, Bytes(0, 16));
    struct Bad {
        const char* name;
        std::string line;
        const char* reason;
    };
    const std::vector<Bad> bads = {
        {"address", ":100G0000" + Bytes(0, 16) + "00\r\n", "'G' at column 5"},
        {"data", ":10001000" + Bytes(0, 15) + " 1" + "00\r\n", "' ' at column 40"},
        {"control character", ":10001000" + Bytes(0, 15) + "1\x7F" + "00\r\n",
         "\\x7F at column 41"},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        Rig rig;
        const std::string text = kExtendedAddress + good + bad.line + good + kEndOfFile;
        HexRecordReader reader(text);
        ASSERT_TRUE(reader.ReadHexRecord(*rig.ctx).has_value());
        EXPECT_FALSE(reader.ReadHexRecord(*rig.ctx).has_value());
        EXPECT_EQ(reader.problem().line, 3u);
        // The column counts from 1, including the colon. In the "data" case, the 9 head characters
        // plus 30 good digits put the space at column 40.
        EXPECT_EQ(reader.problem().reason, std::string(bad.reason) + " is not a hexadecimal digit");
        // The walk stays ended: the good line after the bad one is not given.
        EXPECT_FALSE(reader.ReadHexRecord(*rig.ctx).has_value());
        EXPECT_EQ(reader.problem().line, 3u);
    }
}

}  // namespace
}  // namespace quorvix::testing
