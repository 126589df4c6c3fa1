// The embedded images: found by id with their exact size, and the two that the
// transfers take decode as those transfers need.
#include <gtest/gtest.h>

#include <algorithm>

#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "firmware/hex_records.h"
#include "firmware/image_check.h"
#include "tests/support/rig.h"
#include "tools/image_maker.h"

namespace quorvix::testing {
namespace {

TEST(Catalogue, FindsTheImagesByIdAndNothingForIdZeroOrUnknownIds) {
    const auto ids = EmbeddedImageIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), kEmbeddedImageA), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), kEmbeddedImageB), ids.end());
    for (const int id : ids)
        EXPECT_TRUE(FindEmbeddedImage(id).has_value()) << id;
    EXPECT_FALSE(FindEmbeddedImage(0).has_value());
    EXPECT_FALSE(FindEmbeddedImage(306).has_value());
    EXPECT_FALSE(FindEmbeddedImage(-305).has_value());
}

TEST(Catalogue, ImageADecodesToItsLengthAndSumsToItsFinalChecksum) {
    const std::string_view text = *FindEmbeddedImage(kEmbeddedImageA);
    EXPECT_EQ(text.size(), 115820u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2576);
    HexProblem problem;
    EXPECT_TRUE(VerifyHexImage(text, problem)) << problem.line << ": " << problem.reason;

    Rig rig;
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(LoadHexImage(*rig.ctx, text, image, problem)) << problem.reason;
    EXPECT_EQ(rig.ctx->dataTotalLen, 41160);
    EXPECT_EQ(image.size(), 41160u);
    EXPECT_EQ(tools::Sum16(image), EmbeddedImageAFinalChecksum());
    // The decoding stops after the shorter last data record, line 2,574: the start
    // linear address record and the end record are not read.
    EXPECT_EQ(rig.host.drains, 2574);
}

TEST(Catalogue, ImageBWalksTo512RecordsFromAddress0To1FF0) {
    const std::string_view text = *FindEmbeddedImage(kEmbeddedImageB);
    Rig rig;
    HexRecordReader reader(text);
    std::vector<std::uint8_t> data;
    std::uint16_t expectedAddress = 0;
    int records = 0;
    while (const auto record = reader.ReadHexRecord(*rig.ctx)) {
        EXPECT_EQ(record->address, expectedAddress);
        expectedAddress = static_cast<std::uint16_t>(expectedAddress + 16);
        data.insert(data.end(), record->data.begin(), record->data.end());
        ++records;
    }
    EXPECT_EQ(records, 512);
    EXPECT_EQ(expectedAddress, 0x2000);
    EXPECT_EQ(reader.problem().reason, "");

    // The records carry the same bytes as the image that the A decoder makes of the text.
    std::vector<std::uint8_t> image;
    HexProblem problem;
    ASSERT_TRUE(LoadHexImage(*rig.ctx, text, image, problem));
    EXPECT_EQ(data, image);
}

#if defined(QUORVIX_EMBEDS_DEMO_IMAGES)
TEST(Catalogue, CarriesTheGeneratedDemoImagesAndTheirChecksum) {
    for (const int id : {kEmbeddedImageA, kEmbeddedImageB}) {
        std::string text;
        std::string error;
        ASSERT_TRUE(
            tools::MakeHexImage(tools::RequestFor(*tools::FindCatalogueRow(id)), text, error));
        EXPECT_EQ(*FindEmbeddedImage(id), text) << id;
    }
    EXPECT_EQ(EmbeddedImageAFinalChecksum(), 0xAF25);
}
#endif

}  // namespace
}  // namespace quorvix::testing
