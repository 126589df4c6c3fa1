#include "firmware/index_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvix {
namespace {

struct LineCase {
    const char* line;
    std::optional<std::string> version;
    std::optional<std::uint16_t> checkSum;
    std::optional<std::string> imagePath;
};

TEST(IndexLine, FieldsAreTakenByTheirContent) {
    using std::nullopt;
    const LineCase cases[] = {
        {"QuorvixPad,V1.07,0xAF25,A107.hex,\n", "V1.07", 0xAF25, "A107.hex"},
        {"QuorvixPad,V1.07,0xAF25,A107.hex\n", "V1.07", 0xAF25, "A107.hex\n"},
        {"x,QuorvixPad,V2.00,0Xaf259,B200.HEX,\n", "V2.00", 0xAF25, "B200.HEX"},
        {"QuorvixPad,V2.00,chk0x12,B200.hex,\n", "V2.00", 0, "B200.hex"},
        {"QuorvixPad,V2.00,0x2A\n", "V2.00", 0x2A, nullopt},
        // Runs of commas and leading commas make no empty fields; spaces stay.
        {",,QuorvixPad,,,v3 beta,,0x12,, dir/A 3.Hex,\n", "v3 beta", 0x12, " dir/A 3.Hex"},
        // The later version and checksum win; nothing after the image is looked at.
        {"QuorvixPad,V1,0x11,V2,0x22,a.hex,V3,0x33,b.hex\n", "V2", 0x22, "a.hex"},
        // Only three spellings of the suffix name an image.
        {"QuorvixPad,V1,0x11,a.hEx,b.HEx\n", "V1", 0x11, nullopt},
        // "0x" alone gives no digits; more than four digits give the first four.
        {"QuorvixPad,0x\n", nullopt, 0, nullopt},
        {"QuorvixPad,0x123456\n", nullopt, 0x1234, nullopt},
        // One field can play several roles.
        {"QuorvixPad,v0x1F.hex\n", "v0x1F.hex\n", 0, "v0x1F.hex\n"},
        {"QuorvixPad,", nullopt, nullopt, nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const IndexEntry entry = ParseProductLine(c.line);
        EXPECT_EQ(entry.version, c.version);
        EXPECT_EQ(entry.checkSum, c.checkSum);
        EXPECT_EQ(entry.imagePath, c.imagePath);
    }
}

TEST(IndexLine, ServerPathDropsTheLineEndAndRefusesControlCharacters) {
    EXPECT_EQ(ImageServerPath("A107.hex"), "A107.hex");
    EXPECT_EQ(ImageServerPath("A107.hex\n"), "A107.hex");
    EXPECT_EQ(ImageServerPath("A107.hex\r\n"), "A107.hex");
    EXPECT_EQ(ImageServerPath(" sub dir/A.hex"), " sub dir/A.hex");
    EXPECT_EQ(ImageServerPath("A.hex\r\nDELE x"), std::nullopt);
    EXPECT_EQ(ImageServerPath("A\t.hex"), std::nullopt);
    EXPECT_EQ(ImageServerPath("A.hex\x7f"), std::nullopt);
}

TEST(IndexLine, TheFirstProductLineDecidesAndNothingAfterItIsRead) {
    std::istringstream in(
        "Other,V9,0x9999,o.hex\r\n"
        "QuorvixPad,V1,0x0001,one.hex\r\n"
        "QuorvixPad,V2,0x0002,two.hex\r\n");
    EXPECT_EQ(FindProductLine(in), "QuorvixPad,V1,0x0001,one.hex\n");
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "QuorvixPad,V2,0x0002,two.hex\r");

    std::istringstream none("QuorvixPad\nquorvixpad,V1,a.hex\n");
    EXPECT_EQ(FindProductLine(none), std::nullopt);
}

TEST(IndexLine, LongLinesArriveInPiecesOf511Characters) {
    // The image field begins after character 511: the first piece holds the key but no
    // image, and ends the search.
    const std::string head = "QuorvixPad,V1.00,0x1234," + std::string(500, 'p') + ",";
    const std::string line = head + "far.hex," + std::string(600 - head.size() - 8, 'q') + "\n";
    ASSERT_EQ(line.size(), 601u);
    std::istringstream in(line);
    const auto piece = FindProductLine(in);
    ASSERT_TRUE(piece.has_value());
    EXPECT_EQ(piece->size(), kIndexPieceChars);
    const IndexEntry entry = ParseProductLine(*piece);
    EXPECT_EQ(entry.checkSum, 0x1234);
    EXPECT_EQ(entry.imagePath, std::nullopt);

    // A carriage return dropped before the newline does not count against the piece.
    std::istringstream exact(std::string(510, 'a') + "\r\nb");
    std::string first;
    ASSERT_TRUE(ReadIndexPiece(exact, first));
    EXPECT_EQ(first, std::string(510, 'a') + "\n");
    ASSERT_TRUE(ReadIndexPiece(exact, first));
    EXPECT_EQ(first, "b");
    EXPECT_FALSE(ReadIndexPiece(exact, first));
}

TEST(IndexLine, TheKeyInALaterPieceStillMakesAProductLine) {
    std::istringstream in(std::string(511, 'x') + "QuorvixPad,V7,0x77,seven.hex\n");
    EXPECT_EQ(FindProductLine(in), "QuorvixPad,V7,0x77,seven.hex\n");
}

}  // namespace
}  // namespace quorvix
