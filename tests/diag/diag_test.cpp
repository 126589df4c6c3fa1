/*
 * Tests the alert and log helpers against a fresh Rig per case, whose host records the alerts
 * shown and whose log text is read back from disk. ShowAlert picks its icon from the title alone,
 * and quiet mode hides only information alerts. The log starts with a pre tag, keeps markup as
 * written, and reaches the disk one completed line at a time. A log path that can't be opened, or
 * that is a link, gives one notice and later writes go nowhere. FormatLog and LogStatusBits
 * produce bounded, fixed-format text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diag/diag.h"
#include "tests/support/rig.h"

namespace quorvix {
namespace {

using testing::Rig;

// Upper-case ERROR anywhere in the title gives the error icon, even after NOTICE, and NOTICE alone
// gives the warning icon. Lower-case or other titles give the information icon, and only those are
// hidden when quiet is 1, in which case ShowAlert returns 0.
TEST(ShowAlert, IconComesFromTheTitleAndQuietModeHidesOnlyInformation) {
    struct Case {
        const char* title;
        int quiet;
        bool shown;
        AlertIcon icon;
    };
    const Case cases[] = {
        {"ERROR (K17)", 1, true, AlertIcon::error},
        {"NOTICE (sb)", 1, true, AlertIcon::warning},
        {"ERROR and NOTICE", 1, true, AlertIcon::error},
        {"NOTICE then ERROR", 0, true, AlertIcon::error},
        {"error (k17)", 0, true, AlertIcon::information},
        {"error (k17)", 1, false, AlertIcon::information},
        {"ok", 1, false, AlertIcon::information},
        {"ok", 0, true, AlertIcon::information},
        {"Notice", 0, true, AlertIcon::information},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.ctx->quietAlerts = c.quiet;
        // The text holds ERROR on purpose: the icon and the quiet check must come from the title
        // only.
        const int result = ShowAlert(*rig.ctx, c.title, "text with ERROR in it");
        SCOPED_TRACE(c.title);
        ASSERT_EQ(rig.host.alerts.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(result, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(rig.host.alerts[0].icon, c.icon);
            EXPECT_EQ(rig.host.alerts[0].title, c.title);
        }
    }
}

TEST(ShowAlert, TextIsNeverSearched) {
    Rig rig;
    ShowAlert(*rig.ctx, "ok", "ERROR NOTICE");
    EXPECT_TRUE(rig.host.alerts.empty());
}

// "<pre>\n" is written once when the log opens. The h1 and b tags go out as given, and no closing
// pre is added.
TEST(Log, StartsWithPreAndKeepsMarkupUnclosed) {
    Rig rig;
    WriteLog(*rig.ctx, "<h1>Final-ckSum 0xaf25 SUCCESS</h1>");
    LogF(*rig.ctx, " <b>dataTotalLen:%ld</b>\n", 41160L);
    EXPECT_EQ(rig.logText(),
              "<pre>\n<h1>Final-ckSum 0xaf25 SUCCESS</h1> <b>dataTotalLen:41160</b>\n");
}

// The first read happens before the log closes, so it shows only what has been flushed. "a part
// line" stays off the disk until the write that ends its line.
TEST(Log, CompletedLinesAreOnDiskBeforeTheFileIsClosed) {
    Rig rig;
    WriteLog(*rig.ctx, " syncPackno(0001) success.\n");
    WriteLog(*rig.ctx, "a part line");
    // Read while the log is still open, as after the process had been killed.
    EXPECT_EQ(rig.logText(), "<pre>\n syncPackno(0001) success.\n");
    WriteLog(*rig.ctx, " ends here\n");
    EXPECT_EQ(rig.logText(), "<pre>\n syncPackno(0001) success.\na part line ends here\n");
}

// The log's folder doesn't exist. OpenLog warns once with the path, later writes neither fail nor
// create the file, and the test goes on.
TEST(Log, AFolderThatRefusesTheLogGivesOneNoticeAndTheProgramGoesOn) {
    Rig rig;
    const auto missing = rig.dir() / "no such folder" / "log.htm";
    OpenLog(*rig.ctx, missing.string());
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].icon, AlertIcon::warning);
    EXPECT_NE(rig.host.alerts[0].text.find("no such folder"), std::string::npos);
    WriteLog(*rig.ctx, "goes nowhere\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

#if !defined(_WIN32)
// A symbolic link in the log's place makes OpenLog give a NOTICE (log) alert instead of writing
// through the link, so the target keeps its text.
TEST(Log, ALinkInTheLogsPlaceIsNotFollowed) {
    Rig rig;
    const auto target = rig.dir() / "precious.txt";
    std::ofstream(target) << "keep me\n";
    const auto link = rig.dir() / "log.htm.link";
    std::filesystem::create_symlink(target, link);
    OpenLog(*rig.ctx, link.string());
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].title, "NOTICE (log)");
    WriteLog(*rig.ctx, "goes nowhere\n");
    // Closing flushes anything buffered, so the read below would see any write that had gone
    // through the link.
    rig.ctx->logFile.close();
    std::ifstream file(target);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(text, "keep me\n");
}
#endif

// The 400 characters are cut to 255 and followed by a NUL so data() ends there. Filling the buffer
// with 'x' first makes a missing terminator show up as trailing x's.
TEST(FormatLog, CutsALongTextAt255CharactersAndTerminatesIt) {
    LogBuffer buffer;
    buffer.fill('x');
    const std::string longText(400, 'a');
    FormatLog(buffer, "%s", longText.c_str());
    EXPECT_EQ(std::string(buffer.data()), std::string(255, 'a'));
}

// Bits are written from bit 7 down to bit 0. For example, 0xC4 is 128+64+4, which gives
// "11000100".
TEST(LogStatusBits, WritesBitSevenFirst) {
    struct Case {
        std::uint8_t status;
        const char* bits;
    };
    for (const Case c : {Case{0xC4, "11000100"}, Case{0x00, "00000000"}, Case{0xD0, "11010000"},
                         Case{0x01, "00000001"}}) {
        Rig rig;
        LogStatusBits(*rig.ctx, c.status);
        EXPECT_EQ(rig.logText(), std::string("<pre>\n(Status) bit7_ ") + c.bits + " _bit0\n");
    }
}

}  // namespace
}  // namespace quorvix
