/*
 * Exercises UpdateA, which writes firmware into the simulated board's APROM from the embedded
 * image ("rc") or from a downloaded "tmp.hex" ("file"), and UpdateAFromFile with a file made on
 * the spot. Bad source names and missing or broken downloads must be refused before any device is
 * opened. The expected final checksum is set by an "rc" run and stays in the context for later
 * "file" runs. InFolder changes the working folder so the relative "tmp.hex" resolves inside the
 * rig's folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "isp/update_a.h"
#include "tests/isp/packet_tap.h"
#include "tools/image_maker.h"

namespace quorvix {
namespace {

using testing::TappedRig;

// The search starts again one character past each match, so overlapping matches are counted too.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Decodes embedded image A the way UpdateA would; a decoding failure is recorded by EXPECT_TRUE,
// but whatever was decoded is still returned.
std::vector<std::uint8_t> EmbeddedImageA(Context& ctx) {
    std::vector<std::uint8_t> image;
    HexProblem problem;
    EXPECT_TRUE(LoadHexImage(ctx, *FindEmbeddedImage(kEmbeddedImageA), image, problem));
    return image;
}

// Runs the test in the rig's folder, where "tmp.hex" is looked for.
class InFolder {
public:
    // Changes the process-wide working folder and restores the old one when the object is
    // destroyed.
    explicit InFolder(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes line ends as given; the temporary stream is closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << text;
}

// The preset 0x1234 is replaced by the embedded image's own final sum. The 41160 bytes are sent
// with 735 "remain" lines and a last package of 8 bytes numbered 1473 (0x05c1). A single final
// wait for 0x05c2 follows.
TEST(UpdateA, WritesTheEmbeddedImageAndChecksItsOwnFinalChecksum) {
    TappedRig t;
    t.ctx().expectedFinalCkSum = 0x1234;
    ASSERT_EQ(UpdateA(t.ctx(), "rc"), 1);
    // Closing the log flushes the last line before it is read.
    t.ctx().logFile.close();
    EXPECT_EQ(t.ctx().expectedFinalCkSum, EmbeddedImageAFinalChecksum());
    EXPECT_EQ(t.rig.board->aprom, EmbeddedImageA(t.ctx()));
    EXPECT_EQ(t.ctx().dataTotalLen, 41'160);
    const std::string log = t.rig.logText();
    EXPECT_TRUE(log.starts_with("<pre>\n <b>dataTotalLen:41160</b>\n"));
    EXPECT_EQ(Count(log, " remain "), 735u);
    EXPECT_EQ(Count(log, "*** 8 bytes in the LAST PACKAGE, PACK NUMBER =1473 (05c1) ***\n"), 1u);
    EXPECT_EQ(Count(log, "Wait READ_PKNO_FROM_FW(05c2)...\n"), 1u);
    EXPECT_EQ(Count(log, "<h1>Final-ckSum 0xaf25 SUCCESS</h1>"), 1u);
    EXPECT_TRUE(log.ends_with("\n<h1>transfered A code, Done</h1>\n"));
}

TEST(UpdateA, AnUnknownSourceIsRefusedBeforeTheDeviceIsOpened) {
    // Case matters: "RC" and "File" are refused just like an empty name or a file name.
    for (const char* source : {"RC", "File", "", "tmp.hex"}) {
        SCOPED_TRACE(source);
        TappedRig t;
        EXPECT_EQ(UpdateA(t.ctx(), source), 0);
        EXPECT_EQ(t.rig.hid->opens(), 0u);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (UPDATEA)");
        EXPECT_EQ(t.rig.host.alerts[0].text, "UNKNOW FW SOURCE-TYPE");
    }
}

TEST(UpdateA, AMissingOrBrokenDownloadIsRefusedBeforeTheDeviceIsOpened) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no "tmp.hex"
        const char* title;
    };
    // A copy of the embedded hex text.
    std::string broken(*FindEmbeddedImage(kEmbeddedImageA));
    // Offset 12 from the first "\r\n:10" skips the line end, the colon, the count, four address
    // digits and two type digits, and lands on the second digit of the first data byte.
    broken[broken.find("\r\n:10") + 12] ^= 1;  // one data digit off: the record's checksum fails
    // A missing file gets the plain "ERROR" title with the path in its text; a broken or empty
    // file gets "ERROR (image)".
    const Case cases[] = {
        {"missing", std::nullopt, "ERROR"},
        {"broken", broken, "ERROR (image)"},
        {"empty", std::string(), "ERROR (image)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TappedRig t;
        InFolder folder(t.rig.dir());
        if (c.text) WriteFile(kDownloadedImageFile, *c.text);
        EXPECT_EQ(UpdateA(t.ctx(), "file"), 0);
        EXPECT_EQ(t.rig.hid->opens(), 0u);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, c.title);
        if (!c.text) {
            // The path as the platform writes it.
#if defined(_WIN32)
            EXPECT_EQ(t.rig.host.alerts[0].text, "Fail to load \".\\tmp.hex\"");
#else
            EXPECT_EQ(t.rig.host.alerts[0].text, "Fail to load \"./tmp.hex\"");
#endif
        }
    }
}

// Before any "rc" run the expected sum is still 0, so the first "file" run fails its final check.
// After an "rc" run has stored the image's sum, the same file passes. Clearing aprom shows that
// the second "file" run did the writing.
TEST(UpdateA, TheDownloadKeepsTheFinalChecksumThatWasStoredLast) {
    TappedRig t;
    InFolder folder(t.rig.dir());
    WriteFile(kDownloadedImageFile, std::string(*FindEmbeddedImage(kEmbeddedImageA)));
    // Never stored: 0, which the embedded image's sum is not.
    EXPECT_EQ(UpdateA(t.ctx(), "file"), 0);
    EXPECT_EQ(t.rig.host.alerts.back().title, "ERROR (ua)");
    // An earlier "rc" run's value stays in force.
    ASSERT_EQ(UpdateA(t.ctx(), "rc"), 1);
    t.rig.board->aprom.clear();
    ASSERT_EQ(UpdateA(t.ctx(), "file"), 1);
    EXPECT_EQ(t.rig.board->aprom, EmbeddedImageA(t.ctx()));
}

// The generated image has 1000 data bytes whose 16-bit sum is 0x4242. That same value is set as
// the expected final checksum.
TEST(UpdateA, AUsersFileIsCheckedDecodedAndSent) {
    TappedRig t;
    tools::ImageRequest request;
    request.dataBytes = 1000;
    request.finalChecksum = 0x4242;
    std::string text;
    std::string error;
    ASSERT_TRUE(tools::MakeHexImage(request, text, error)) << error;
    const auto path = t.rig.dir() / "mine.hex";
    WriteFile(path, text);
    t.ctx().expectedFinalCkSum = 0x4242;
    ASSERT_EQ(UpdateAFromFile(t.ctx(), path.string(), path.string()), 1);
    EXPECT_EQ(t.rig.board->aprom.size(), 1000u);
    EXPECT_EQ(tools::Sum16(t.rig.board->aprom), 0x4242);
}

}  // namespace
}  // namespace quorvix
