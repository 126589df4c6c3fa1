/*
 * Drives the B chip's transfer through the update code and checks the flashed bytes, the exact log
 * lines, the alerts and STATUS_OF_PNG. Synthetic images are built as 16-byte records and written
 * out as Intel HEX text. Rig runs the simulated board, where named faults can be added;
 * ScriptedRig answers each read through callbacks. The checks cover whole transfers, one record at
 * a time through SendBRecord with its retries, the final wait for 0xC4 and 0xD0 in
 * FinishBTransfer, and the embedded and file images of UpdateB.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/b_transfer.h"
#include "board/board_command.h"
#include "board/update_b.h"
#include "diag/diag.h"
#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "tests/board/scripted_board.h"
#include "tests/board/sim_commands.h"
#include "tests/support/rig.h"
#include "usb/open_device.h"

namespace quorvix {
namespace {

using testing::Report;
using testing::Rig;
using testing::ScriptedBoard;
using testing::StatusReportOf;
using Names = std::vector<std::string>;

// A 16-bit address with 16 data bytes. Up to 4096 records fit before the address would wrap.
struct Record {
    std::uint16_t address;
    std::array<std::uint8_t, 16> data;
};

// Records of 16 bytes from address 0, as many as asked; 512 fill the B chip.
std::vector<Record> Image(std::size_t records) {
    std::vector<Record> image(records);
    for (std::size_t i = 0; i < records; ++i) {
        // For example, record 2 starts at address 32, and its byte 3 is 2 * 7 + 3 = 17. 512
        // records make 8192 bytes.
        image[i].address = static_cast<std::uint16_t>(i * 16);
        for (std::size_t j = 0; j < 16; ++j)
            image[i].data[j] = static_cast<std::uint8_t>(i * 7 + j);
    }
    return image;
}

std::vector<std::uint8_t> Bytes(const std::vector<Record>& image) {
    std::vector<std::uint8_t> bytes;
    for (const Record& r : image)
        bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    return bytes;
}

// The records as an Intel HEX text in the shape of the embedded images.
std::string HexText(const std::vector<Record>& image) {
    // Opens with an extended-address record for address 0 and ends with the end-of-file record;
    // every line ends in CRLF.
    std::string text = ":020000040000FA\r\n";
    // Room for two hex digits and the terminator.
    char field[4];
    for (const Record& r : image) {
        // Each data line's header is the byte count 0x10, the address high then low, and record
        // type 00.
        const std::uint8_t head[] = {0x10, static_cast<std::uint8_t>(r.address >> 8),
                                     static_cast<std::uint8_t>(r.address), 0x00};
        unsigned sum = 0;
        text += ':';
        for (std::uint8_t b : head) {
            std::snprintf(field, sizeof field, "%02X", b);
            text += field;
            sum += b;
        }
        for (std::uint8_t b : r.data) {
            std::snprintf(field, sizeof field, "%02X", b);
            text += field;
            sum += b;
        }
        // The checksum is the two's complement of the sum's low byte. Record 0 sums 16 + (0 + ...
        // + 15) = 136 = 0x88, so its checksum is 0x100 - 0x88 = 0x78.
        std::snprintf(field, sizeof field, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        (text += field) += "\r\n";
    }
    return text + ":00000001FF\r\n";
}

int Transfer(Context& ctx, const std::vector<Record>& image) {
    return UpdateBFromText(ctx, HexText(image));
}

// Joins title and text with "|" so a whole list of alerts compares in one step.
Names Alerts(const testing::RecordingHost& host) {
    Names alerts;
    for (const auto& a : host.alerts)
        alerts.push_back(a.title + "|" + a.text);
    return alerts;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

sim::BoardConfig AppWith(const std::vector<std::string>& faults) {
    sim::BoardConfig config = *sim::BoardConfigFor("app");
    std::string error;
    // A fault that fails to parse fails the test, but the remaining faults are still added.
    for (const auto& f : faults)
        EXPECT_TRUE(config.faults.add(f, error)) << error;
    return config;
}

TEST(UpdateBTransfer, AWholeImageIsTakenBurntAndConfirmed) {
    // Runs once with quiet alerts and once in engineering mode. The board's flash and the log must
    // match in both; only the progress bar and the final state differ.
    for (int quiet : {1, 0}) {
        SCOPED_TRACE(quiet);
        Rig rig("app");
        rig.ctx->quietAlerts = quiet;
        const auto image = Image(512);
        EXPECT_EQ(Transfer(*rig.ctx, image), 1);
        EXPECT_EQ(rig.board->bflash, Bytes(image));
        const std::string log = rig.logText();
        EXPECT_NE(log.find("\n<h1>transfered B code, Done</h1>\n P3P4 wait C4, X1 wait C4 too\n"
                           "(Status) bit7_ 11000100 _bit0\n Sended 5 3 1 42 (burn B), done.\n"
                           " P3P4 wait d0, X1 also wait d0\n(Status) bit7_ 11010000 _bit0\n"),
                  std::string::npos);
        EXPECT_NE(log.find("01 02 12 00 00 00 01 02 03 04  ... ReadFile() OK, return 64 bytes\n\n"),
                  std::string::npos);
        // One confirmation line per record.
        EXPECT_EQ(Count(log, " Run_WriteFileB() returned OK\n"), 512u);
        EXPECT_TRUE(rig.host.alerts.empty());
        // 8192 of 8192 bytes, so every record is counted exactly once.
        EXPECT_EQ(rig.host.lastTransfer, (std::pair<std::uint64_t, std::uint64_t>{8192, 8192}));
        if (quiet == 1) {
            EXPECT_EQ(rig.ctx->STATUS_OF_PNG, 19);
            EXPECT_TRUE(rig.host.progressBar.empty());
        } else {
            EXPECT_TRUE(rig.host.progressBarShown);
            EXPECT_EQ(rig.host.progressBar.back(), 102);
            EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -2);
        }
    }
}

// The board reports every millisecond and each transfer waits for its frame, so reports
// pile up between the host's commands: none of them may pass for an answer.
TEST(UpdateBTransfer, ReadsNoReportThatTheBoardSentBeforeItsCommand) {
    Rig rig("app");
    // A second backend on the same board with its own context, whose report timing follows the
    // comment above.
    sim::SimHidBackend framed(rig.board.get(), rig.clock, 1000);
    Context ctx(rig.host, rig.clock, framed);
    OpenLog(ctx, (rig.dir() / "framed.htm").string());
    EXPECT_EQ(Transfer(ctx, Image(512)), 1);
    EXPECT_EQ(framed.staleReads(), 0u);
    // Closes the log so its contents are on disk before it is read back.
    ctx.logFile.close();
    std::ifstream file(rig.dir() / "framed.htm");
    const std::string log{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(Count(log, "but it's not status"), 0u);
    EXPECT_NE(log.find(" P3P4 wait d0, X1 also wait d0\n(Status) bit7_ 11010000 _bit0\n"),
              std::string::npos);
}

TEST(UpdateBTransfer, TheBoardsFaultsAtTheEndFailTheTransfer) {
    const std::string unconfirmed =
        "ERROR (UpdateB)|CheckStatus(): no 0xD0, the burn of the B code is not confirmed";
    struct Case {
        const char* fault;
        Names alerts;
        const char* logLine;
        bool burnSent;
        std::int32_t screen;
    };
    const Case cases[] = {
        {"refuse",
         {"ERROR (UpdateB)|STATUS = NOT READY"},
         " P3P4 wait C4, X1 wait C4 too\n",
         false,
         19},
        {"no-c4",
         {"ERROR (UpdateB)|STATUS = NOT READY (no 0xC4: the board did not take the image)"},
         " No 0xc4 in 1000 status reports, give up\n",
         false,
         19},
        {"no-d0", {unconfirmed}, " Too many lost status happend when waiting 0xd0\n", true, -1},
        // Silent past the wait's bound: the time-outs end it as the reports would.
        {"quiet-burn@170000", {unconfirmed}, " Status read: no report within 5000 ms\n", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Rig rig(AppWith({c.fault}));
        EXPECT_EQ(Transfer(*rig.ctx, Image(512)), 0);
        EXPECT_EQ(Alerts(rig.host), c.alerts);
        EXPECT_NE(rig.logText().find(c.logLine), std::string::npos);
        const Names received = testing::Received(*rig.board);
        // The last command the board received shows whether the burn was sent. Faults before it
        // end on state 19; faults after it end on -1.
        EXPECT_EQ(received.back() == "application: burn B", c.burnSent);
        EXPECT_EQ(rig.ctx->STATUS_OF_PNG, c.screen);
    }
}

// Writing the chip may keep the board silent for longer than a read waits: the wait for
// 0xD0 reads on until its own bound.
TEST(UpdateBTransfer, ABoardSilentWhileItBurnsIsWaitedFor) {
    Rig rig(AppWith({"quiet-burn@8000"}));
    EXPECT_EQ(Transfer(*rig.ctx, Image(512)), 1);
    EXPECT_TRUE(rig.host.alerts.empty());
    const std::string log = rig.logText();
    EXPECT_NE(log.find(" P3P4 wait d0, X1 also wait d0\n Status read: no report within 5000 ms\n"
                       "(Status) bit7_ 11010000 _bit0\n"),
              std::string::npos);
}

// With exactly 100 lost statuses the write still succeeds. The 101st exceeds the limit and
// rewrites the line; after 11 such writes the transfer gives up.
TEST(UpdateBTransfer, HundredLostStatusesAreToleratedTheNextOneRewrites) {
    struct Case {
        const char* fault;
        int result;
        std::size_t writes;
        std::size_t overflows;
    };
    for (const Case c : {Case{"lost-status@100", 1, 1, 0}, Case{"lost-status@101", 0, 11, 11}}) {
        SCOPED_TRACE(c.fault);
        Rig rig(AppWith({c.fault}));
        rig.ctx->boardDevice.store(OpenDeviceUsb(*rig.ctx, VIDPID_P3P4));
        BTransfer transfer{1};
        const auto image = Image(1);
        EXPECT_EQ(SendBRecord(*rig.ctx, transfer, image[0].address, image[0].data), c.result);
        EXPECT_EQ(rig.board->app().received().size(), c.writes);
        // Two after one record in both cases, so rewrites after lost statuses do not advance it.
        EXPECT_EQ(transfer.written, 2);
        const std::string log = rig.logText();
        EXPECT_EQ(Count(log, "LOST STATUS over limit (>100), retry ...\n"), c.overflows);
        // The fault string is "lost-status@" (12 characters) followed by the count, so stoul reads
        // the count. Each write logs at most 101 skipped reports; for @101 that is 11 * 101.
        EXPECT_EQ(Count(log, " Readfile() returned OK, but it's not status, retry until 01 02 12"),
                  c.writes * std::min<std::size_t>(101, std::stoul(c.fault + 12)));
        if (c.result == 0) {
            EXPECT_EQ(Alerts(rig.host), Names{"ERROR (UpdateB)|Too many lost-Status (when ckSum)"});
            EXPECT_EQ(rig.ctx->STATUS_OF_PNG, -1);
        }
    }
}

TEST(UpdateBTransfer, AWrongEchoRewritesTheSameLineWithoutCountingIt) {
    Rig rig(AppWith({"bad-echo@2"}));
    rig.ctx->boardDevice.store(OpenDeviceUsb(*rig.ctx, VIDPID_P3P4));
    BTransfer transfer{3};
    for (const Record& r : Image(3))
        ASSERT_EQ(SendBRecord(*rig.ctx, transfer, r.address, r.data), 1);
    EXPECT_EQ(transfer.written, 4);
    const auto& received = rig.board->app().received();
    ASSERT_EQ(received.size(), 4u);
    // The second and third writes carry the same frame: the line with the bad echo is sent again.
    EXPECT_EQ(received[1].frame, received[2].frame);
    EXPECT_EQ(Count(rig.logText(), " CheckSum Fail! try again ...\n"), 1u);
    // 3 records of 16 bytes give 48 bytes; the rewrite is not counted twice.
    EXPECT_EQ(rig.host.lastTransfer, (std::pair<std::uint64_t, std::uint64_t>{48, 48}));
}

TEST(UpdateBTransfer, AnEchoWhoseErrorsCancelOutIsStillWrong) {
    testing::ScriptedRig rig;
    rig.board.onWrite = [](ScriptedBoard& board, const Report& frame) {
        Report echo(64, 0);
        std::copy(frame.begin(), frame.end(), echo.begin());
        echo[0] = 0x01;
        // Swapping two bytes keeps their sum, so only a byte-for-byte comparison catches this
        // echo.
        std::swap(echo[5], echo[6]);  // same sum, wrong bytes
        board.queued.push_back(echo);
    };
    EXPECT_EQ(Transfer(rig.ctx, Image(1)), 0);
    // The first write plus one retry for each mismatch up to the limit.
    EXPECT_EQ(rig.board.writes.size(), 1u + kEchoMismatchLimit);
    EXPECT_EQ(Alerts(rig.host), Names{"ERROR (UpdateB)|Too many CheckSum Fail (echo)"});
    EXPECT_EQ(rig.ctx.STATUS_OF_PNG, -1);
}

TEST(UpdateBTransfer, AFailedWriteOrReadEndsItWithTheErrorCode) {
    struct Case {
        const char* name;
        bool writesFail;
        HidStatus read;
        std::string text;
    };
    const Case cases[] = {
        {"write", true, HidStatus::ok, "WriteFileB = fail (Err:0x1f)"},
        {"read", false, HidStatus::failed, "Readfile = fail , getLastError()=0x1f"},
        {"no report", false, HidStatus::timeout, "Readfile = time-out, no report within 5000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptedRig rig;
        rig.board.writesFail = c.writesFail;
        rig.board.idle = [&](ScriptedBoard&) { return ScriptedBoard::Read{c.read, {}}; };
        EXPECT_EQ(Transfer(rig.ctx, Image(2)), 0);
        EXPECT_EQ(Alerts(rig.host), Names{"ERROR (UpdateB)|" + c.text});
        EXPECT_NE(rig.logText().find(c.text), std::string::npos);
        // A failed write or read leaves a state other than -1.
        EXPECT_NE(rig.ctx.STATUS_OF_PNG, -1);
    }
}

// The end of a transfer against a board that reports `before` until burn B and then
// `after(n)` for the n-th report after it.
struct EndScript {
    ScriptedBoard::Read before;
    std::function<ScriptedBoard::Read(int)> after;
};

TEST(UpdateBFinish, WaitsForC4ThenAtMost301ReportsForD0) {
    const ScriptedBoard::Read c4{HidStatus::ok, StatusReportOf(0xC4)};
    Report refusalReport = StatusReportOf(0xC0);
    refusalReport[1] = 0x01;
    refusalReport[2] = 0x03;
    const ScriptedBoard::Read refusal{HidStatus::ok, refusalReport};
    const ScriptedBoard::Read failed{HidStatus::failed, {}};
    // Builds a script that answers 0xD0 only on the at-th report after the burn and 0xC4 before
    // that.
    const auto d0At = [](int at) {
        return [at](int n) {
            return ScriptedBoard::Read{HidStatus::ok, StatusReportOf(n == at ? 0xD0 : 0xC4)};
        };
    };
    struct Case {
        const char* name;
        EndScript script;
        int result;
        Names alerts;
        int reads;
    };
    // The reads include the one report before the burn. 0xD0 on the 301st report after the burn is
    // still accepted (302 reads); on the 302nd it is not, and the wait gives up after 303 reads.
    const Case cases[] = {
        {"0xD0 first", {c4, d0At(1)}, 1, {}, 2},
        {"0xD0 on the 301st", {c4, d0At(301)}, 1, {}, 302},
        {"no 0xD0 in 301",
         {c4, d0At(302)},
         0,
         {"ERROR (UpdateB)|CheckStatus(): no 0xD0, the burn of the B code is not confirmed"},
         303},
        {"refused before burn", {refusal, d0At(1)}, 0, {"ERROR (UpdateB)|STATUS = NOT READY"}, 1},
        {"read fails before burn", {failed, d0At(1)}, 0, {"ERROR (UpdateB)|STATUS = NOT READY"}, 1},
        {"refused after burn",
         {c4, [&](int) { return refusal; }},
         0,
         {"ERROR (UpdateB)|CheckStatus()"},
         2},
        {"read fails after burn",
         {c4, [&](int) { return failed; }},
         0,
         {"ERROR (UpdateB)|CheckStatus()"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptedRig rig;
        int afterBurn = 0;
        // Before any write the board answers with the script's before read. After the burn command
        // is written, it counts the reports and answers with after(n).
        rig.board.idle = [&](ScriptedBoard& board) {
            const bool burnt = !board.writes.empty();
            return burnt ? c.script.after(++afterBurn) : c.script.before;
        };
        rig.ctx.boardDevice.store(OpenDeviceUsb(rig.ctx, VIDPID_P3P4));
        EXPECT_EQ(FinishBTransfer(rig.ctx), c.result);
        EXPECT_EQ(Alerts(rig.host), c.alerts);
        EXPECT_EQ(rig.board.reads, c.reads);
        // Only the case that runs out of reports logs the give-up line.
        const bool gaveUp = c.name == std::string("no 0xD0 in 301");
        EXPECT_EQ(rig.logText().find(" Too many lost status happend when waiting 0xd0\n") !=
                      std::string::npos,
                  gaveUp);
    }
}

}  // namespace
}  // namespace quorvix

namespace quorvix {
namespace {

TEST(UpdateB, WritesTheEmbeddedImageByAddress) {
    Rig rig("app");
    EXPECT_EQ(UpdateB(*rig.ctx), 1);
    std::vector<std::uint8_t> expected;
    HexProblem problem;
    ASSERT_TRUE(LoadHexImage(*rig.ctx, *FindEmbeddedImage(kEmbeddedImageB), expected, problem));
    // The embedded image fills the B chip: 8192 bytes.
    ASSERT_EQ(expected.size(), 8192u);
    EXPECT_EQ(rig.board->bflash, expected);
    EXPECT_EQ(rig.host.lastTransfer, (std::pair<std::uint64_t, std::uint64_t>{8192, 8192}));
}

TEST(UpdateB, WithoutTheBoardAlertsAndSendsNothing) {
    Rig rig("none");
    EXPECT_EQ(UpdateB(*rig.ctx), 0);
    // With no board present, the board lookup fails with this alert.
    EXPECT_EQ(Alerts(rig.host), Names{"ERROR (UpdateB)|VIDPID (0c12,1cf?) not found"});
}

TEST(UpdateB, ATextWithoutFullRecordsGoesStraightToTheWaitForC4) {
    testing::ScriptedRig rig;
    // Answers 0xC4 until something is written, then 0xD0.
    rig.board.idle = [](ScriptedBoard& board) {
        return ScriptedBoard::Read{HidStatus::ok,
                                   StatusReportOf(board.writes.empty() ? 0xC4 : 0xD0)};
    };
    // The single 12-byte record is not a full 16-byte one, so no data line is sent.
    EXPECT_EQ(UpdateBFromText(rig.ctx,
                              ":020000040000FA\r\n:0C000000000102030405060708090A0BB2\r\n"
                              ":00000001FF\r\n"),
              1);
    ASSERT_EQ(rig.board.writes.size(), 1u);
    EXPECT_EQ(rig.board.writes[0][1], kCmdStart);  // burn B, and no data line
}

TEST(UpdateB, AMalformedLineStopsTheTransferBeforeTheBurn) {
    Rig rig("app");
    std::string text = HexText(Image(3));
    const auto second = text.find(":10001000");
    // Puts a non-hex character into the second record's data, so only the first line reaches the
    // board.
    text[second + 12] = 'Z';
    EXPECT_EQ(UpdateBFromText(*rig.ctx, text), 0);
    EXPECT_EQ(testing::Received(*rig.board), (Names{"application: data line"}));
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].title, "ERROR (UpdateB)");
}

TEST(UpdateB, AFileIsCheckedBeforeTheBoardIsOpened) {
    struct Case {
        const char* name;
        std::optional<std::string> content;
        int result;
        std::string title;
    };
    std::string bad = HexText(Image(512));
    // Offset 20 from the CRLF lands on a data digit of the first data line. Flipping its low bit
    // turns one digit into another, so the line's checksum no longer matches.
    bad[bad.find("\r\n:10") + 20] ^= 1;  // a wrong record checksum
    // Eight more bytes after the last whole record: the transfer would skip them.
    std::string shortLast = HexText(Image(1));
    // Inserts an 8-byte record at address 0x10 just before the end-of-file line.
    shortLast.insert(shortLast.rfind(":00000001FF"), ":080010000001020304050607CC\r\n");
    const Case cases[] = {
        {"missing", std::nullopt, 0, "ERROR (UpdateB)"},
        {"bad checksum", bad, 0, "ERROR (image)"},
        {"a short last record", shortLast, 0, "ERROR (image)"},
        {"more than the B chip holds", HexText(Image(513)), 0, "ERROR (image)"},
        {"good", HexText(Image(512)), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("app");
        const auto path = (rig.dir() / "b.hex").string();
        if (c.content) std::ofstream(path, std::ios::binary) << *c.content;
        EXPECT_EQ(UpdateBFromFile(*rig.ctx, path), c.result);
        if (c.result == 1) {
            EXPECT_EQ(rig.board->bflash, Bytes(Image(512)));
            continue;
        }
        ASSERT_EQ(rig.host.alerts.size(), 1u);
        EXPECT_EQ(rig.host.alerts[0].title, c.title);
        if (!c.content) {
            EXPECT_EQ(rig.host.alerts[0].text, "Open file = fail");
        }
        // A rejected file never reaches device enumeration.
        EXPECT_EQ(rig.hid->enumerations(), 0u);
    }
}

}  // namespace
}  // namespace quorvix
