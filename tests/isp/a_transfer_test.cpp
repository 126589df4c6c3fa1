/*
 * Tests how an A image is sent to a simulated boot loader over a tapped HID rig: the exact debug
 * log, how each image size splits into packets, and how faults end the transfer. Send sets the
 * expected final sum from the image, runs SendImageA, and closes the log file so that logText sees
 * all of it. The tap records the written reports, and the board keeps what arrived in aprom. In
 * every case the first packet carries 48 bytes, each continuation packet 56, and the last packet
 * the rest, which may be empty. Packet numbers rise by 2 from 3.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "isp/a_transfer.h"
#include "isp/isp_commands.h"
#include "isp/transfer_log.h"
#include "tests/isp/packet_tap.h"

namespace quorvix {
namespace {

using testing::BoardWithFaults;
using testing::Report;
using testing::TappedRig;

// Pseudo-random bytes from mt19937 with a fixed seed give the same image on every run, so sums
// such as 5b5b can be asserted.
std::vector<std::uint8_t> Image(std::size_t size, unsigned seed = 7) {
    std::vector<std::uint8_t> image(size);
    std::mt19937 random(seed);
    for (auto& byte : image)
        byte = static_cast<std::uint8_t>(random());
    return image;
}

std::uint16_t Sum16(const std::vector<std::uint8_t>& image) {
    // The sum wraps to 16 bits, the width of the final checksum.
    return static_cast<std::uint16_t>(std::accumulate(image.begin(), image.end(), 0u));
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Searching again from at + 1 counts overlapping matches as well.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool Holds(const std::string& text, const std::string& part) {
    return Count(text, part) > 0;
}

// Runs the transfer of image against the rig's simulated boot loader, expecting its sum.
int Send(TappedRig& t, const std::vector<std::uint8_t>& image) {
    // SendImageA compares the boot loader's final checksum against this value, so it must be set
    // before the transfer starts.
    t.ctx().expectedFinalCkSum = Sum16(image);
    const int result = SendImageA(t.ctx(), image);
    // Closing the log file lets logText() read the complete text afterwards.
    t.ctx().logFile.close();
    return result;
}

TEST(SendImageA, LogsEveryPacketAsTheDebugLogShowsIt) {
    // 107 bytes, 0 to 106: 48 go in the first packet, 56 in one continuation and 3 in the last.
    // The final checksum is 0 + 1 + … + 106 = 5671 = 0x1627.
    std::vector<std::uint8_t> image(107);
    std::iota(image.begin(), image.end(), std::uint8_t{0});
    TappedRig t;
    ASSERT_EQ(Send(t, image), 1);
    EXPECT_EQ(t.rig.logText(),
              "<pre>\n"
              " <b>dataTotalLen:107</b>\n"
              " OpenDeviceUsb( 0416, a316) Success\n"
              " syncPackno(0001) success.\n"
              "Wait READ_PKNO_FROM_FW(0002)...\n"
              "\n"
              "00 \n"
              "__ 00 __ 00 03 00 __ 00 __ 00 __ 00 __ 00 __ 00 \n"
              "__ 01 __ 03 __ 05 __ 07 __ 09 __ 0b __ 0d __ 0f \n"
              "__ 11 __ 13 __ 15 __ 17 __ 19 __ 1b __ 1d __ 1f \n"
              "__ 21 __ 23 __ 25 __ 27 __ 29 __ 2b __ 2d __ 2f \n"
              "Wait READ_PKNO_FROM_FW(0004)...\n"
              "-------------------------------------------------------------\n"
              "\n"
              "__, 31, __, 33, __, 35, __, 37, __, 39, __, 3b, __, 3d, __, 3f, \n"
              "__, 41, __, 43, __, 45, __, 47, __, 49, __, 4b, __, 4d, __, 4f, \n"
              "__, 51, __, 53, __, 55, __, 57, __, 59, __, 5b, __, 5d, __, 5f, \n"
              "__, 61, __, 63, __, 65, __, 67, ## 107 remain 3 ##\n"
              "00 \n"
              "__ 00 __ 00 05 00 __ 00 __ 31 __ 33 __ 35 __ 37 \n"
              "__ 39 __ 3b __ 3d __ 3f __ 41 __ 43 __ 45 __ 47 \n"
              "__ 49 __ 4b __ 4d __ 4f __ 51 __ 53 __ 55 __ 57 \n"
              "__ 59 __ 5b __ 5d __ 5f __ 61 __ 63 __ 65 __ 67 \n"
              "Wait READ_PKNO_FROM_FW(0006)...\n"
              "ckSum_w:1089 , ckSum_r:1089\n"
              "-------------------------------------------------------------\n"
              "*** 3 bytes in the LAST PACKAGE, PACK NUMBER =7 (0007) ***\n"
              "## 107 remain 0 ##\n"
              "00 \n"
              "__ 00 __ 00 07 00 __ 00 __ 69 __ 00 __ 00 __ 00 \n"
              "__ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 \n"
              "__ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 \n"
              "__ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 __ 00 \n"
              "Wait READ_PKNO_FROM_FW(0008)...\n"
              "\n"
              "# Pkg of final cksum #\n"
              "00, 42, 01, 00, 00, 08, 00, 00, 00, 27, 16, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, "
              "<h1>Final-ckSum 0x1627 "
              "SUCCESS</h1>-------------------------------------------------------------\n"
              "\n"
              "<h1>transfered A code, Done</h1>\n");
    // The board must hold exactly the image, without the zero padding of the last packet.
    EXPECT_EQ(t.rig.board->aprom, image);
}

TEST(SendImageA, SplitsEveryImageSizeIntoTheRightPackets) {
    struct Case {
        std::size_t size;
        std::size_t continuations;
        std::size_t lastBytes;
        std::uint32_t lastPackNo;
    };
    // For a size s, there are (s − 48) / 56 continuations, the last packet carries (s − 48) mod 56
    // bytes, and its number is 5 + 2 × continuations. For 41,160: 41,112 = 734 × 56 + 8, so 734
    // continuations, 8 bytes and packet 1473.
    const Case cases[] = {
        {48, 0, 0, 5},           // the first packet takes it all
        {103, 0, 55, 5},         // no continuation packet
        {104, 1, 0, 7},          // an empty last packet
        {160, 2, 0, 9},          // 56 left after a continuation packet: one more, then an empty one
        {41'160, 734, 8, 1473},  // the size of the embedded image
        {70'000, 1249, 8, 2503},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TappedRig t;
        const auto image = Image(c.size);
        ASSERT_EQ(Send(t, image), 1);
        EXPECT_EQ(t.rig.board->aprom, image);
        EXPECT_EQ(t.ctx().dataTotalLen, static_cast<std::int32_t>(c.size));
        EXPECT_EQ(t.ctx().packNo, 2);
        // Only the pause after the first packet and the one after the final check, and the
        // wait for each reply.
        const std::uint64_t packets = c.continuations + 3;
        EXPECT_EQ(t.rig.clock.sleptUs(), 10'000u + packets * t.rig.board->config().replyDelayUs);

        // written[1] is the first data packet and the last entry is the last data packet.
        ASSERT_EQ(t.tap.written.size(), c.continuations + 3);
        const Report& first = t.tap.written[1];
        EXPECT_EQ(first[IspPacket::kCommand], 0xA0);
        EXPECT_EQ(Le32(&first[IspPacket::kPackNo]), 3u);
        EXPECT_EQ(Le32(&first[IspPacket::kTotalLength]), c.size);
        // Byte 15 of the first packet is 1 only for images larger than 65,535 bytes.
        EXPECT_EQ(first[15], c.size > 65'535 ? 1 : 0);
        for (std::size_t i = 0; i < c.continuations; ++i) {
            const Report& packet = t.tap.written[2 + i];
            // Continuation packets carry no command: the four bytes from kCommand read as 0.
            EXPECT_EQ(Le32(&packet[IspPacket::kCommand]), 0u);
            EXPECT_EQ(Le32(&packet[IspPacket::kPackNo]), 5 + 2 * i);
        }
        const Report& last = t.tap.written.back();
        EXPECT_EQ(Le32(&last[IspPacket::kCommand]), 0u);
        EXPECT_EQ(Le32(&last[IspPacket::kPackNo]), c.lastPackNo);
        // Past its data, the last packet must be filled with zeros.
        for (std::size_t i = IspPacket::kData + c.lastBytes; i < last.size(); ++i) {
            EXPECT_EQ(last[i], 0) << "position " << i;
        }

        const std::string log = t.rig.logText();
        // There is one " remain " line per continuation plus one for the last packet. Only
        // continuations log a checksum comparison.
        EXPECT_EQ(Count(log, " remain "), c.continuations + 1);
        EXPECT_EQ(Count(log, "ckSum_w:"), c.continuations);
        char line[96];
        std::snprintf(line, sizeof line,
                      "*** %zu bytes in the LAST PACKAGE, PACK NUMBER =%u (%04x) ***\n",
                      c.lastBytes, c.lastPackNo, c.lastPackNo);
        EXPECT_TRUE(Holds(log, line)) << line;
        // The final checksum wait uses the packet number after the last packet's.
        std::snprintf(line, sizeof line,
                      "Wait READ_PKNO_FROM_FW(%04x)...\n\n# Pkg of final cksum #",
                      c.lastPackNo + 1);
        EXPECT_TRUE(Holds(log, line)) << line;
        EXPECT_EQ(Count(log, "SUCCESS</h1>"), 1u);
    }
}

TEST(SendImageA, MarksTheByteAtOffset65535OnlyInAContinuationPacket) {
    struct Case {
        std::size_t size;
        std::size_t marks;
    };
    // 65,542 bytes: the last packet starts at offset 65,512 and carries it.
    const Case cases[] = {{70'000, 1}, {65'542, 0}, {65'535, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TappedRig t;
        const auto image = Image(c.size);
        ASSERT_EQ(Send(t, image), 1);
        const std::string log = t.rig.logText();
        EXPECT_EQ(Count(log, "(IDX65535)"), c.marks);
        if (c.marks == 0) continue;
        // Offset 65,535 is field offset 23 of its packet: odd, so its byte is shown.
        char entry[32];
        std::snprintf(entry, sizeof entry, "%02x, (IDX65535)__, ", image[65'535]);
        EXPECT_TRUE(Holds(log, entry)) << entry;
    }
}

TEST(SendImageA, EachFaultEndsTheTransferWithItsAlertWithinTheBound) {
    struct Case {
        const char* fault;
        const char* title;
        const char* text;
        std::size_t packetsWritten;
    };
    // A fault is keyed to the 1-based index of a written report. With 180 bytes the reports run
    // from 1 to 5: report 2 is the first data packet, 3 and 4 are continuations, and 5 is the last
    // packet. packetsWritten shows where each fault stopped the sending.
    const Case cases[] = {
        {"no-reply@1", "ERROR (READ_PKNO)",
         "No reply with packet number 0002 from the boot loader within 5000 ms", 1},
        {"no-reply@4", "ERROR (READ_PKNO)",
         "No reply with packet number 0008 from the boot loader within 5000 ms", 4},
        {"unplug@3", "ERROR (READ_PKNO)",
         "The boot loader has left the bus: no reply with packet number 0006", 3},
        {"bad-checksum@3", "ERROR (UPDATEA)", "CHECKSUM FAIL", 3},
        {"bad-final", "ERROR (ua)", "Final-ckSum returned 5b5c (should be 5b5b) not match", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TappedRig t(BoardWithFaults("ldrom", {c.fault}));
        const auto image = Image(48 + 2 * 56 + 20);
        // The sum is pinned so that the bad-final fault's answer, 5b5c, can be matched in the
        // alert text.
        ASSERT_EQ(Sum16(image), 0x5b5b);
        const std::uint64_t start = t.rig.clock.nowMs();
        EXPECT_EQ(Send(t, image), 0);
        // Each fault must end the run within one reply wait plus 10 ms of the rig's clock.
        EXPECT_LE(t.rig.clock.nowMs() - start, kReplyWaitMs + 10);
        EXPECT_EQ(t.tap.written.size(), c.packetsWritten);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, c.title);
        EXPECT_EQ(t.rig.host.alerts[0].text, c.text);
        const std::string log = t.rig.logText();
        EXPECT_FALSE(Holds(log, "SUCCESS"));
        EXPECT_FALSE(Holds(log, "transfered A code"));
    }
}

TEST(SendImageA, ACheckedChecksumDifferenceIsLoggedOnce) {
    // With 200 bytes, report 3 is the first continuation. The board answers its checksum plus one
    // and the run stops there, so only one comparison is logged.
    TappedRig t(BoardWithFaults("ldrom", {"bad-checksum@3"}));
    const auto image = Image(200);
    EXPECT_EQ(Send(t, image), 0);
    const std::uint16_t sum = PacketChecksum(Report(t.tap.written[2]));
    char line[48];
    std::snprintf(line, sizeof line, "ckSum_w:%02x , ckSum_r:%02x\n", sum, sum + 1);
    const std::string log = t.rig.logText();
    EXPECT_TRUE(Holds(log, line)) << line;
    EXPECT_EQ(Count(log, "ckSum_w:"), 1u);
}

TEST(SendImageA, RepliesThatAreNotComparedOrComeLateDoNotFailIt) {
    // The first and the last packet's own checksums are not compared; stale replies are
    // dropped.
    for (const char* fault : {"bad-checksum@2", "bad-checksum@5", "stale@3"}) {
        SCOPED_TRACE(fault);
        TappedRig t(BoardWithFaults("ldrom", {fault}));
        const auto image = Image(48 + 2 * 56 + 20);
        ASSERT_EQ(Send(t, image), 1);
        EXPECT_EQ(t.rig.board->aprom, image);
        EXPECT_TRUE(t.rig.host.alerts.empty());
    }
}

TEST(SendImageA, AFailedWriteEndsItWithoutSendingAgain) {
    struct Case {
        std::size_t failingWrite;  // 2: the first packet, 3: a continuation, 4: the last
        bool entriesLogged;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.failingWrite);
        TappedRig t;
        t.tap.failWritesFrom = c.failingWrite;
        EXPECT_EQ(Send(t, Image(48 + 56 + 20)), 0);
        // attempts equal to the failing write's index means nothing was sent again after the
        // failure.
        EXPECT_EQ(t.tap.attempts, c.failingWrite);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (UPDATEA)");
        EXPECT_EQ(t.rig.host.alerts[0].text, "FAIL to WRITE");
        const std::string log = t.rig.logText();
        // A continuation packet's byte entries are written while it is filled.
        EXPECT_EQ(log.ends_with(", \n") || log.ends_with(", "), c.entriesLogged);
        EXPECT_FALSE(Holds(log, "SUCCESS"));
    }
}

TEST(SendImageA, RefusesAnImageShorterThanTheFirstPacketBeforeOpeningTheDevice) {
    // Any size below the 48 bytes of the first packet is refused before the HID device is opened.
    for (std::size_t size : {0u, 1u, 47u}) {
        SCOPED_TRACE(size);
        TappedRig t;
        EXPECT_EQ(Send(t, Image(size)), 0);
        EXPECT_EQ(t.rig.hid->opens(), 0u);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (UPDATEA)");
    }
}

TEST(SendImageA, WithoutTheBootLoaderTheSynchronisationFails) {
    TappedRig t("none");
    EXPECT_EQ(Send(t, Image(200)), 0);
    ASSERT_EQ(t.rig.host.alerts.size(), 1u);
    EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (K17)");
}

TEST(SendImageA, ProgressGoesToThePictureInWizardModeAndToTheBarOtherwise) {
    const auto image = Image(41'160);
    {
        // By default the rig's alerts are quiet, as in the wizard, so progress goes to
        // STATUS_OF_PNG and the bar keeps its single 0.
        TappedRig t;
        t.ctx().STATUS_OF_PNG = 0;
        std::vector<std::int32_t> steps;
        // onDrain records the picture number each time the host drains, which gives the sequence
        // of pictures shown.
        t.rig.host.onDrain = [&] { steps.push_back(t.ctx().STATUS_OF_PNG); };
        ASSERT_EQ(Send(t, image), 1);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(steps.back(), 18);
        // Every picture from 0 to 18 is shown on the way; 19 comes with the final check.
        EXPECT_EQ(std::set<std::int32_t>(steps.begin(), steps.end()).size(), 19u);
        EXPECT_FALSE(t.rig.host.progressBarShown);
        EXPECT_EQ(t.rig.host.progressBar, std::vector<int>{0});
        EXPECT_EQ(t.rig.host.lastTransfer,
                  std::make_pair(std::uint64_t{41'160}, std::uint64_t{41'160}));
    }
    {
        TappedRig t;
        t.ctx().quietAlerts = 0;
        t.ctx().STATUS_OF_PNG = 0;
        ASSERT_EQ(Send(t, image), 1);
        EXPECT_TRUE(t.rig.host.progressBarShown);
        const auto& bar = t.rig.host.progressBar;
        // 735 is one more than the 734 continuations of a 41,160-byte image.
        ASSERT_EQ(bar.size(), 735u);
        EXPECT_EQ(bar.front(), 0);
        EXPECT_EQ(bar.back(), 91);
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
        // Outside wizard mode the picture number stays where it was set.
        EXPECT_EQ(t.ctx().STATUS_OF_PNG, 0);
    }
}

TEST(LogText, HexAndDecimalEntriesReadAsPrintfWritesThem) {
    for (std::uint32_t value :
         {0u, 5u, 0xFFu, 0x100u, 0x1089u, 0x3FC0u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        for (int digits : {2, 4}) {
            LogText text;
            // Values wider than the digit count must come out whole, since %0*x pads but never
            // truncates: 0x10000 with 2 digits reads 10000.
            text.addHex(value, digits);
            char expected[16];
            std::snprintf(expected, sizeof expected, "%0*x", digits, value);
            EXPECT_EQ(text.view(), expected);
        }
        LogText text;
        text.addDecimal(value);
        EXPECT_EQ(text.view(), std::to_string(value));
    }
}

}  // namespace
}  // namespace quorvix
