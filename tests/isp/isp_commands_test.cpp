/*
 * Exercises the ISP command helpers against a simulated boot loader. It checks the reports they
 * write, how they move the context's packet number, what they log and which host alerts they
 * raise. TappedRig runs commands against the simulated board and records every written report
 * through a PacketTap. ScriptRig swaps the context's device for a ScriptedDevice, which answers
 * reads from a fixed script and lets the virtual clock run whenever a read times out. Reply waits,
 * the final checksum check, the version display and the switch to the application are each checked
 * on their success path and on their failure paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/diag.h"
#include "isp/isp_commands.h"
#include "sim/boot_loader.h"
#include "tests/isp/packet_tap.h"
#include "usb/open_device.h"
#include "usb/product_table.h"

namespace quorvix {
namespace {

using testing::BoardWithFaults;
using testing::Report;
using testing::Rig;
using testing::ScriptedDevice;
using testing::TappedRig;

// Copies the half-open byte range [from, to) of a report; the casts keep the iterator arithmetic
// in the signed difference type.
std::vector<std::uint8_t> Bytes(const Report& report, std::size_t from, std::size_t to) {
    return {report.begin() + static_cast<std::ptrdiff_t>(from),
            report.begin() + static_cast<std::ptrdiff_t>(to)};
}

// True when part occurs anywhere in text.
bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Opens the boot loader by its VIDPID_LDROM identity; storing the result in aCodeDevice sends
// RunApRom's writes through the rig's tap.
std::unique_ptr<HidDevice> OpenDeviceUsbForTest(Context& ctx) {
    return OpenDeviceUsb(ctx, VIDPID_LDROM);
}

// With the default packet number 1, one 65-byte report is expected: a leading 0, then three
// little-endian 32-bit words and zero padding.
TEST(SyncPackno, SendsTheNumberTwiceAndAdvancesIt) {
    TappedRig t;
    ASSERT_EQ(syncPackno(t.ctx()), 1);
    ASSERT_EQ(t.tap.written.size(), 1u);
    const Report& packet = t.tap.written[0];
    EXPECT_EQ(packet[0], 0);
    // Command 0xA4, then packet number 1, then the number to synchronise to, which is also 1.
    EXPECT_EQ(Bytes(packet, 1, 13),
              (std::vector<std::uint8_t>{0xA4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    // Bytes 13 to 64 are all padding.
    EXPECT_EQ(Bytes(packet, 13, 65), std::vector<std::uint8_t>(52, 0));
    // The number moves on by one once the packet is sent.
    EXPECT_EQ(t.ctx().packNo, 2);
    EXPECT_TRUE(Holds(t.rig.logText(),
                      " OpenDeviceUsb( 0416, a316) Success\n syncPackno(0001) success.\n"));
    // The reply is left for the caller.
    ASSERT_EQ(READ_PKNO_FROM_FW(t.ctx(), 2), 1);
}

// Both failures raise a K17 alert and return 0. Without a device nothing is written and packNo
// stays 1; a write that was tried but failed still takes number 1 and leaves 2.
TEST(SyncPackno, FailuresAlertAndOnlyATriedWriteUsesTheNumber) {
    {
        Rig rig("none");
        EXPECT_EQ(syncPackno(*rig.ctx), 0);
        ASSERT_EQ(rig.host.alerts.size(), 1u);
        EXPECT_EQ(rig.host.alerts[0].title, "ERROR (K17)");
        EXPECT_EQ(rig.host.alerts[0].text, "aCodeDevice = NULL");
        EXPECT_EQ(rig.ctx->packNo, 1);
    }
    {
        TappedRig t;
        // PacketTap counts attempts from 1, so a bound of 1 makes the very first write fail.
        t.tap.failWritesFrom = 1;
        EXPECT_EQ(syncPackno(t.ctx()), 0);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (K17)");
        EXPECT_EQ(t.rig.host.alerts[0].text, "CMD_SYNC_PACKNO()  = Fail");
        EXPECT_EQ(t.ctx().packNo, 2);
        // Without a successful write no success line is logged.
        EXPECT_FALSE(Holds(t.rig.logText(), "success"));
    }
}

// A boot loader that answers from a script; time-outs let the virtual clock run.
struct ScriptRig {
    // Hands ownership of the scripted device to the context and keeps a raw pointer for the test.
    // The time-out hook captures this, so the rig must stay where it was built. startUs is taken
    // last, so elapsedMs counts only the test's own calls.
    ScriptRig() {
        auto owned = std::make_unique<ScriptedDevice>();
        device = owned.get();
        device->onTimeout = [this](std::uint32_t ms) { rig.clock.sleepMs(ms); };
        rig.ctx->aCodeDevice.store(std::move(owned));
        startUs = rig.clock.nowUs();
    }
    // Whole milliseconds of virtual time since construction, rounded down.
    std::uint64_t elapsedMs() { return (rig.clock.nowUs() - startUs) / 1000; }

    Rig rig;
    ScriptedDevice* device = nullptr;
    std::uint64_t startUs = 0;
};

// Waiting for 4, the replies numbered 2 and 3 are dropped. 0x00050004 is accepted because its low
// half 0x0004 matches, so three reads happen. That reply stays in InputReport, where its checksum
// can still be read. Only the wait line is logged and no alert is raised.
TEST(ReadPacketNumber, DropsOtherNumbersAndComparesOnlyTheLowSixteenBits) {
    ScriptRig s;
    s.device->script = {ScriptedDevice::Reply(2), ScriptedDevice::Reply(3),
                        ScriptedDevice::Reply(0x00050004, 0x1234)};
    ASSERT_EQ(READ_PKNO_FROM_FW(*s.rig.ctx, 4), 1);
    EXPECT_EQ(s.device->reads, 3);
    EXPECT_EQ(Le16(&s.rig.ctx->InputReport[IspReply::kChecksum]), 0x1234);
    EXPECT_EQ(s.rig.logText(), "<pre>\nWait READ_PKNO_FROM_FW(0004)...\n");
    EXPECT_TRUE(s.rig.host.alerts.empty());
}

// A silent boot loader uses up the wait's bound; one whose handle fails has left the bus,
// and the wait ends at once.
TEST(ReadPacketNumber, GivesUpAtTheBoundOrAtAFailedReadWithAnAlertThatSaysWhy) {
    // reads is what the device gives once its script is used up; elapsedMs is the virtual time the
    // wait is expected to take.
    struct Case {
        HidStatus reads;
        std::uint64_t elapsedMs;
        const char* text;
        const char* logLine;
    };
    // Each timed-out read advances the clock by its own time-out, so the silent case ends at
    // exactly kReplyWaitMs (5000 ms in the text). A failed read moves no time, so that case ends
    // after 0 ms.
    const Case cases[] = {
        {HidStatus::timeout, kReplyWaitMs,
         "No reply with packet number 05c2 from the boot loader within 5000 ms",
         " READ_PKNO_FROM_FW(05c2) Fail, no reply within 5000 ms\n"},
        {HidStatus::failed, 0, "The boot loader has left the bus: no reply with packet number 05c2",
         " READ_PKNO_FROM_FW(05c2) Fail, the boot loader has left the bus\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptRig s;
        s.device->whenIdle = c.reads;
        // The only scripted reply carries 0x05c1, one below the awaited number, so it is dropped
        // before the idle status is reached.
        s.device->script = {ScriptedDevice::Reply(0x05c1)};
        EXPECT_EQ(READ_PKNO_FROM_FW(*s.rig.ctx, 0x05c2), 0);
        EXPECT_EQ(s.elapsedMs(), c.elapsedMs);
        // The overall wait is split into reads that each ask for at most kReportReadTimeoutMs.
        for (std::uint32_t timeout : s.device->timeouts)
            EXPECT_LE(timeout, kReportReadTimeoutMs);
        ASSERT_EQ(s.rig.host.alerts.size(), 1u);
        EXPECT_EQ(s.rig.host.alerts[0].title, "ERROR (READ_PKNO)");
        EXPECT_EQ(s.rig.host.alerts[0].text, c.text);
        EXPECT_TRUE(Holds(s.rig.logText(), c.logLine));
    }
}

// The reply numbered 0x05c0 is dropped and the next one matches. The reply is dumped as its first
// 21 bytes in hex: checksum 0x0102, packet number 0x05c2 and final sum 0xaf25 appear byte by byte,
// low byte first. A single SUCCESS heading follows.
TEST(FinalChecksum, MatchLogsTheReplyAndOneSuccessLine) {
    ScriptRig s;
    s.rig.ctx->expectedFinalCkSum = 0xAF25;
    auto answer = ScriptedDevice::Reply(0x05c2, 0x0102);
    PutLe16(&answer.reply[IspReply::kFinalChecksum], 0xAF25);
    s.device->script = {ScriptedDevice::Reply(0x05c0), answer};
    ASSERT_EQ(checkFinalCkSum(*s.rig.ctx, 0x05c2), 1);
    s.rig.ctx->logFile.close();  // the last line has no line end yet
    EXPECT_EQ(s.rig.logText(),
              "<pre>\nWait READ_PKNO_FROM_FW(05c2)...\n\n# Pkg of final cksum #\n"
              "00, 02, 01, 00, 00, c2, 05, 00, 00, 25, af, 00, 00, 00, 00, 00, 00, 00, 00, 00, 00, "
              "<h1>Final-ckSum 0xaf25 SUCCESS</h1>");
    EXPECT_TRUE(s.rig.host.alerts.empty());
}

// The first reply already has the awaited number 6, but its final sum 0xAF24 differs from the
// expected 0xAF25. The check returns 0 with no further reads, raises one "ua" alert and logs the
// same text.
TEST(FinalChecksum, DifferenceFailsAtOnceWithOneLineAndOneAlert) {
    ScriptRig s;
    s.rig.ctx->expectedFinalCkSum = 0xAF25;
    auto answer = ScriptedDevice::Reply(6);
    PutLe16(&answer.reply[IspReply::kFinalChecksum], 0xAF24);
    s.device->script = {answer};
    EXPECT_EQ(checkFinalCkSum(*s.rig.ctx, 6), 0);
    s.rig.ctx->logFile.close();
    // Both sums are shown as four lower-case hex digits without a prefix.
    const std::string text = "Final-ckSum returned af24 (should be af25) not match";
    ASSERT_EQ(s.rig.host.alerts.size(), 1u);
    EXPECT_EQ(s.rig.host.alerts[0].title, "ERROR (ua)");
    EXPECT_EQ(s.rig.host.alerts[0].text, text);
    const std::string log = s.rig.logText();
    // The log ends with exactly the alert's text.
    EXPECT_EQ(log.substr(log.size() - text.size()), text);
    EXPECT_FALSE(Holds(log, "SUCCESS"));
}

// An empty script makes the wait time out. Its READ_PKNO alert is the only one, and no reply dump
// is written.
TEST(FinalChecksum, NoReplyPassesTheWaitsFailureOn) {
    ScriptRig s;
    EXPECT_EQ(checkFinalCkSum(*s.rig.ctx, 6), 0);
    ASSERT_EQ(s.rig.host.alerts.size(), 1u);
    EXPECT_EQ(s.rig.host.alerts[0].title, "ERROR (READ_PKNO)");
    EXPECT_FALSE(Holds(s.rig.logText(), "# Pkg of final cksum #"));
}

// quietAlerts 0 lets the information box appear. The request goes out with packet number 7, and
// the reply's number 8 becomes the context's packNo.
TEST(VersionDisplay, ShowsTheReplyAndTakesItsPacketNumber) {
    TappedRig t;
    t.ctx().quietAlerts = 0;
    t.ctx().packNo = 7;
    ASSERT_EQ(DisplayIspVersion(t.ctx()), 1);
    ASSERT_EQ(t.tap.written.size(), 1u);
    EXPECT_EQ(Bytes(t.tap.written[0], 1, 9),
              (std::vector<std::uint8_t>{0xA6, 0, 0, 0, 7, 0, 0, 0}));
    // This is the reply's number, 7 + 1.
    EXPECT_EQ(t.ctx().packNo, 8);
    ASSERT_EQ(t.rig.host.alerts.size(), 1u);
    EXPECT_EQ(t.rig.host.alerts[0].title, "CMD_GET_VERSION");
    EXPECT_EQ(t.rig.host.alerts[0].icon, AlertIcon::information);
    // The checksum of the request: 0xA6 + 7.
    EXPECT_EQ(t.rig.host.alerts[0].text, "00 ad 00 00 00\n(PackNo)08 00 00 00\n(IspVer)27");
}

// The three cases are no board at all, a board that ignores the first packet, and a write that
// fails at once. Each raises a single K10 alert and returns 0; SIZE_MAX leaves every write
// working.
TEST(VersionDisplay, FailuresGiveTheirErrorAlerts) {
    struct Case {
        const char* board;
        const char* fault;
        std::size_t failWritesFrom;
        const char* text;
    };
    const Case cases[] = {
        {"none", nullptr, SIZE_MAX, "aCodeDevice = NULL"},
        {"ldrom", "no-reply@1", SIZE_MAX, "CMD_GET_VERSION()  = Fail"},
        {"ldrom", nullptr, 1, "CMD_GET_VERSION()  = Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Boards without faults use their plain configuration.
        TappedRig t(c.fault ? BoardWithFaults(c.board, {c.fault}) : *sim::BoardConfigFor(c.board));
        t.tap.failWritesFrom = c.failWritesFrom;
        t.ctx().quietAlerts = 0;
        EXPECT_EQ(DisplayIspVersion(t.ctx()), 0);
        ASSERT_EQ(t.rig.host.alerts.size(), 1u);
        EXPECT_EQ(t.rig.host.alerts[0].title, "ERROR (K10)");
        EXPECT_EQ(t.rig.host.alerts[0].text, c.text);
    }
}

// The version request goes out with 7 and its reply carries 8. The run command is sent with 8 + 1
// = 9, which ends up as packNo. Afterwards the boot loader leaves the bus, and the application
// appears once appDelayMs has passed on the virtual clock.
TEST(RunApRom, SendsRunApRomWithTheVersionReplysNumberPlusOne) {
    TappedRig t;
    t.ctx().packNo = 7;
    // Reopening through the tap's backend makes both of RunApRom's writes land in tap.written.
    t.ctx().aCodeDevice.store(OpenDeviceUsbForTest(t.ctx()));
    RunApRom(t.ctx());
    ASSERT_EQ(t.tap.written.size(), 2u);
    EXPECT_EQ(Bytes(t.tap.written[1], 1, 9),
              (std::vector<std::uint8_t>{0xAB, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(t.ctx().packNo, 9);
    EXPECT_TRUE(Holds(t.rig.logText(), " RunApRom(), send CMD_GET_VERSION, packno=8\n"));
    // The boot loader identity is gone as soon as the run command is handled.
    EXPECT_FALSE(t.rig.board->isPresent(sim::Identity::ldrom));
    t.rig.clock.advanceMs(t.rig.board->config().appDelayMs);
    EXPECT_TRUE(t.rig.board->isPresent(sim::Identity::application));
}

// When the version reply never comes, the reply buffer reads as number 0, so the run command
// carries 0 + 1 = 1. The board expected 9 and records one protocol violation.
TEST(RunApRom, AFailedVersionReadLeavesTheClearedReplyAndSendsNumberOne) {
    TappedRig t(BoardWithFaults("ldrom", {"no-reply@1"}));
    t.ctx().packNo = 7;
    t.ctx().aCodeDevice.store(OpenDeviceUsbForTest(t.ctx()));
    RunApRom(t.ctx());
    ASSERT_EQ(t.tap.written.size(), 2u);
    EXPECT_EQ(Bytes(t.tap.written[1], 1, 9),
              (std::vector<std::uint8_t>{0xAB, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(Holds(t.rig.logText(), " RunApRom(), send CMD_GET_VERSION, packno=0\n"));
    // The packet carries what the protocol does not expect, and the board says so.
    const auto violations = t.rig.board->takeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].rule, "packet number 1, expected 9");
}

// A reply that no one waited for is still queued on the handle: the version request must
// not take it for its own answer.
TEST(RunApRom, AReplyLeftInTheQueueIsNoAnswerToTheVersionRequest) {
    // A sync packet is written by hand so that its reply, numbered 2, sits unread on the handle.
    // RunApRom starting from 7 must skip that reply, take 8 from its own reply and send 9.
    TappedRig t;
    t.ctx().aCodeDevice.store(OpenDeviceUsbForTest(t.ctx()));
    StartIspPacket(t.ctx(), IspCommand::CMD_SYNC_PACKNO, 1);
    PutLe32(&t.ctx().OutputReport[IspPacket::kSyncPackNo], 1);
    ASSERT_TRUE(WriteIspPacket(t.ctx()));
    t.rig.clock.advanceMs(1);  // its reply (number 2) has come
    t.ctx().packNo = 7;
    EXPECT_EQ(RunApRom(t.ctx()), 1);
    EXPECT_TRUE(Holds(t.rig.logText(), " RunApRom(), send CMD_GET_VERSION, packno=8\n"));
    // The packet number field of the last packet written, the run command, holds 9.
    EXPECT_EQ(Le32(&t.tap.written.back()[IspPacket::kPackNo]), 9u);
}

// A reply number of 0xFFFFFFFF is logged as signed (-1). The run command's number wraps around to
// 0 in 32 bits.
TEST(RunApRom, TakesAllThirtyTwoBitsOfTheVersionReplyAndCountsOnAsTheDeviceDoes) {
    ScriptRig s;
    s.device->script = {ScriptedDevice::Reply(0xFFFFFFFF)};
    RunApRom(*s.rig.ctx);
    ASSERT_EQ(s.device->written.size(), 2u);
    EXPECT_EQ(Le32(&s.device->written[1][IspPacket::kPackNo]), 0u);
    EXPECT_TRUE(Holds(s.rig.logText(), " RunApRom(), send CMD_GET_VERSION, packno=-1\n"));
}

// On the "x1-ldrom" board, the application brings up the X1 interface 0c12:1cf7. The wait lasts at
// least appDelayMs and overshoots it by at most one search pause plus one read time-out.
TEST(RunApRomCommand, WaitsForTheApplicationsX1Interface) {
    TappedRig t("x1-ldrom");
    t.ctx().quietAlerts = 0;
    const std::uint64_t start = t.rig.clock.nowMs();
    ASSERT_EQ(RunApRomCommand(t.ctx()), 1);
    const std::uint64_t waited = t.rig.clock.nowMs() - start;
    EXPECT_GE(waited, t.rig.board->config().appDelayMs);
    EXPECT_LE(waited,
              t.rig.board->config().appDelayMs + kApplicationSearchPauseMs + kReportReadTimeoutMs);
    // The command finds the application but does not keep it in boardDevice.
    EXPECT_FALSE(t.ctx().boardDevice);
    const std::string log = t.rig.logText();
    const auto sent = log.find(" RunApRom() Sended, wait X1_UPGB_VIDPID\n");
    const auto found = log.find(
        " OpenDeviceUsb( 0c12, 1cf7) Success\n RunApRom() Success, found X1_UPGB_VIDPID\n");
    ASSERT_NE(sent, std::string::npos);
    ASSERT_NE(found, std::string::npos);
    // With the default packet number 1 the version reply carries 2. That line is logged before the
    // "Sended" line, which comes before the "found" line.
    EXPECT_LT(log.find(" RunApRom(), send CMD_GET_VERSION, packno=2\n"), sent);
    EXPECT_LT(sent, found);
    ASSERT_EQ(t.rig.host.alerts.size(), 1u);
    EXPECT_EQ(t.rig.host.alerts[0].title, "found ApRom (found X1_UPGB_VIDPID)");
    EXPECT_EQ(t.rig.host.alerts[0].text, "RunApRom() Success\n");
}

// When no boot loader is present, one alert says so, the command still searches, and it returns 1
// with a second "found" alert.
TEST(RunApRomCommand, WithoutTheBootLoaderItTellsSoAndStillLooksForTheApplication) {
    Rig rig("x1");
    rig.ctx->quietAlerts = 0;
    ASSERT_EQ(RunApRomCommand(*rig.ctx), 1);
    ASSERT_EQ(rig.host.alerts.size(), 2u);
    EXPECT_EQ(rig.host.alerts[0].title, "LDROM (VID_0416&PID_A316) not found ");
    EXPECT_EQ(rig.host.alerts[0].text, "it is already ApRom now");
    EXPECT_EQ(rig.host.alerts[1].title, "found ApRom (found X1_UPGB_VIDPID)");
}

// This application never shows the X1 interface, so the search runs until kApplicationWaitMs
// (10000 ms in the log). The command then fails with one RunApRom alert.
TEST(RunApRomCommand, AnApplicationWithoutX1InterfaceEndsTheWaitAtItsBound) {
    Rig rig("ldrom");
    const std::uint64_t start = rig.clock.nowMs();
    EXPECT_EQ(RunApRomCommand(*rig.ctx), 0);
    const std::uint64_t waited = rig.clock.nowMs() - start;
    EXPECT_GE(waited, kApplicationWaitMs);
    EXPECT_LE(waited, kApplicationWaitMs + kApplicationSearchPauseMs + kReportReadTimeoutMs);
    ASSERT_EQ(rig.host.alerts.size(), 1u);
    EXPECT_EQ(rig.host.alerts[0].title, "ERROR (RunApRom)");
    const std::string log = rig.logText();
    EXPECT_TRUE(Holds(log, " RunApRom() Fail, X1_UPGB_VIDPID not found within 10000 ms\n"));
    EXPECT_FALSE(Holds(log, "Success, found"));
}

}  // namespace
}  // namespace quorvix
