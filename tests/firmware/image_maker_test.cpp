// The demo image generator: every catalogue row in its exact shape, deterministic data,
// and the final checksum it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "firmware/image_check.h"
#include "tools/image_maker.h"

namespace quorvix::testing {
namespace {

using tools::CatalogueRow;
using tools::FindCatalogueRow;
using tools::ImageRequest;

// Builds the request for a catalogue row through RequestFor and renders it as HEX text. A failure
// is reported as a test error, but the text is still returned.
std::string Make(int id, std::uint64_t seed = tools::kDefaultSeed) {
    const CatalogueRow* row = FindCatalogueRow(id);
    EXPECT_NE(row, nullptr) << id;
    std::string text;
    std::string error;
    EXPECT_TRUE(tools::MakeHexImage(tools::RequestFor(*row, seed), text, error)) << error;
    return text;
}

// Produces the raw data bytes of a request, without the HEX records around them.
std::vector<std::uint8_t> DataOf(const ImageRequest& request) {
    std::vector<std::uint8_t> data;
    std::string error;
    EXPECT_TRUE(tools::MakeImageData(request, data, error)) << error;
    return data;
}

// The fields agree with each other. Row 234 has 512 records of 16 bytes, which makes 8192 bytes.
// Its 514 lines are the extended address record, the data and the end record. With CRLF endings
// that is 17 + 512 × 45 + 13 = 23070 characters. Rows with a start record have one line more.
struct Shape {
    int id;
    std::size_t textSize;
    std::size_t lines;
    std::size_t records;
    std::size_t dataBytes;
    std::size_t last;
    std::uint32_t start;  // 0: no start linear address record
};

// The catalogue of the embedded images.
const Shape kCatalogue[] = {
    {213, 79161, 1761, 1758, 28128, 16, 0x171},  {224, 95938, 2134, 2131, 34092, 12, 0x171},
    {226, 94903, 2111, 2108, 33724, 12, 0x171},  {233, 117080, 2604, 2601, 41608, 8, 0x171},
    {234, 23070, 514, 512, 8192, 16, 0},         {237, 116045, 2581, 2578, 41240, 8, 0x171},
    {242, 98106, 2182, 2179, 34864, 16, 0x171},  {244, 97071, 2159, 2156, 34496, 16, 0x171},
    {252, 96012, 2136, 2133, 34116, 4, 0x171},   {254, 94903, 2111, 2108, 33724, 12, 0x171},
    {258, 140406, 3122, 3119, 49904, 16, 0x171}, {259, 23070, 514, 512, 8192, 16, 0},
    {260, 139596, 3104, 3101, 49616, 16, 0x171}, {261, 84312, 1876, 1873, 29956, 4, 0xD5},
    {262, 23070, 514, 512, 8192, 16, 0},         {263, 84312, 1876, 1873, 29956, 4, 0xD5},
    {265, 23070, 514, 512, 8192, 16, 0},         {272, 23070, 514, 512, 8192, 16, 0},
    {273, 23070, 514, 512, 8192, 16, 0},         {275, 23070, 514, 512, 8192, 16, 0},
    {277, 85498, 1902, 1899, 30380, 12, 0xD5},   {278, 23070, 514, 512, 8192, 16, 0},
    {281, 52452, 1168, 1165, 18628, 4, 0xD5},    {282, 52603, 1171, 1168, 18684, 12, 0xD5},
    {287, 107341, 2387, 2385, 38151, 7, 0x940D}, {292, 90501, 2013, 2010, 32160, 16, 0x1E1},
    {293, 90546, 2014, 2011, 32176, 16, 0x1E1},  {298, 85011, 1891, 1888, 30208, 16, 0x171},
    {304, 66913, 1489, 1486, 23772, 12, 0x171},  {305, 115820, 2576, 2573, 41160, 8, 0x171},
    {307, 78470, 1746, 1743, 27880, 8, 0xD5},    {308, 23070, 514, 512, 8192, 16, 0},
    {309, 78470, 1746, 1743, 27880, 8, 0xD5},    {310, 23070, 514, 512, 8192, 16, 0},
};

TEST(ImageMaker, MakesEveryCatalogueRowInItsExactShape) {
    // The table must cover the whole catalogue, not just a part of it.
    EXPECT_EQ(tools::CatalogueRows().size(), std::size(kCatalogue));
    for (const Shape& shape : kCatalogue) {
        SCOPED_TRACE(shape.id);
        const std::string text = Make(shape.id);
        EXPECT_EQ(text.size(), shape.textSize);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                  shape.lines);
        // The CR count must equal the LF count, as CRLF line ends give.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'),
                  std::count(text.begin(), text.end(), '\n'));
        // Hexadecimal digits must be upper case.
        EXPECT_TRUE(
            std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
        EXPECT_TRUE(text.ends_with("\r\n:00000001FF\r\n"));

        HexImageSummary summary;
        HexProblem problem;
        ASSERT_TRUE(DescribeHexImage(text, summary, problem)) << problem.line << problem.reason;
        EXPECT_EQ(summary.dataRecords, shape.records);
        EXPECT_EQ(summary.dataBytes, shape.dataBytes);
        EXPECT_EQ(summary.lastRecordBytes, shape.last);
        // startLinearAddress is optional. A missing start record reads as 0, which matches the
        // rows whose start is 0.
        EXPECT_EQ(summary.startLinearAddress.value_or(0), shape.start);
        // Row 287 is the only one without an extended linear address record. The strict
        // VerifyHexImage rejects it, while DescribeHexImage still accepts it. Its 38151 bytes are
        // 2384 full records plus a last record of 7.
        const bool extendedAddress = shape.id != 287;
        EXPECT_EQ(summary.extendedLinearAddress, extendedAddress);
        EXPECT_EQ(text.starts_with(":020000040000FA\r\n"), extendedAddress);
        EXPECT_EQ(VerifyHexImage(text, problem), extendedAddress) << problem.reason;
    }
}

TEST(ImageMaker, IdenticalPairsAreIdenticalAndOtherImagesOfOneSizeDiffer) {
    // These pairs must render byte for byte the same, while the pairs in the loop below share only
    // their size.
    EXPECT_EQ(Make(265), Make(308));
    EXPECT_EQ(Make(273), Make(275));
    for (const auto& [a, b] : {std::pair{226, 254}, {261, 263}, {307, 309}, {234, 259}}) {
        SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
        EXPECT_EQ(Make(a).size(), Make(b).size());
        EXPECT_NE(Make(a), Make(b));
    }
}

TEST(ImageMaker, IsDeterministicForASeed) {
    // The same seed gives the same text, and another seed gives other data.
    EXPECT_EQ(Make(213, 7), Make(213, 7));
    EXPECT_NE(Make(213, 7), Make(213, 8));
}

TEST(ImageMaker, ImageAReachesItsFinalChecksumWhateverTheSeed) {
    for (const std::uint64_t seed : {tools::kDefaultSeed, std::uint64_t{1}, std::uint64_t{99}}) {
        ImageRequest request = tools::RequestFor(*FindCatalogueRow(305), seed);
        // Row 305's data must end on the same sum for each of three seeds, so the sum comes from
        // the request and not from the seed's data.
        EXPECT_EQ(tools::Sum16(DataOf(request)), 0xAF25);
    }
}

TEST(ImageMaker, ReachesAnyFinalChecksumTheLengthAllows) {
    // Edge cases: one byte reaches at most 00FF, and two zero bytes give 0000. 65,536 bytes are
    // tried with both a small and a large target.
    const std::vector<std::pair<std::size_t, std::uint16_t>> cases = {
        {1, 0x00FF}, {2, 0x0000}, {103, 0x1234}, {4096, 0xFFFF}, {65536, 0x0001}, {65536, 0xAF25}};
    for (const auto& [bytes, checksum] : cases) {
        SCOPED_TRACE(bytes);
        ImageRequest request;
        request.dataBytes = bytes;
        request.finalChecksum = checksum;
        const auto data = DataOf(request);
        EXPECT_EQ(data.size(), bytes);
        EXPECT_EQ(tools::Sum16(data), checksum);
        // Only a few bytes move (at most 32,768 to go, about 128 a byte): the rest are the
        // seed's own.
        request.finalChecksum.reset();
        const auto plain = DataOf(request);
        // inner_product with plus and not_equal_to counts the positions where the data made for
        // the target differ from the data made without one.
        const auto moved = std::inner_product(data.begin(), data.end(), plain.begin(), 0,
                                              std::plus<>(), std::not_equal_to<>());
        EXPECT_LE(moved, 300);
    }
}

TEST(ImageMaker, RefusesWhatNoImageOfTheShapesCanBe) {
    std::vector<std::uint8_t> data;
    std::string error;
    ImageRequest request;
    request.dataBytes = 1;
    request.finalChecksum = 0x1234;  // one byte sums to 255 at most
    EXPECT_FALSE(tools::MakeImageData(request, data, error));
    EXPECT_NE(error.find("sum"), std::string::npos);
    // Zero bytes, and one byte over kMaxImageBytes, are refused. request is reset each time, so no
    // checksum target is set and only the size is at fault.
    for (const std::size_t bytes : {std::size_t{0}, tools::kMaxImageBytes + 1}) {
        request = {};
        request.dataBytes = bytes;
        EXPECT_FALSE(tools::MakeImageData(request, data, error)) << bytes;
    }
}

}  // namespace
}  // namespace quorvix::testing
