// The tap and the recorder on the simulated board, read back by the replaying board.
#include "usb/hid_tap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "isp/update_a.h"
#include "sim/recording.h"
#include "sim/replay_backend.h"
#include "tests/support/rig.h"
#include "usb/traffic_recorder.h"

namespace quorvix {
namespace {

using ::testing::HasSubstr;

// Binary mode, so a test counts the bytes the recorder wrote, line ends included, with no
// translation.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An A-code update recorded through the tap, beside a device whose path needs escaping.
struct Recorded {
    // The other device has a path with a quote, a backslash and a 0x01 byte. The recording must
    // escape this path and read it back unchanged. It is listed before the simulated board. A
    // recorder that fails to open fails the test here.
    Recorded() {
        rig.hid->addOtherDevice({{"odd \"path\" \\ \x01", 0x1234, 0x5678}, true});
        EXPECT_TRUE(recorder.open(path.string(), "test 1.0", "sim:ldrom")) << recorder.error();
    }
    int updateA() {
        // The tap forwards each call to the simulated board and passes a copy to the recorder. The
        // device is closed before the recorder, so the close is written as the file's last call.
        HidTap tap(*rig.hid, rig.clock, {&recorder});
        Context ctx(rig.host, rig.clock, tap);
        const int result = UpdateA(ctx, "rc");
        ctx.aCodeDevice.close();
        EXPECT_TRUE(recorder.close()) << recorder.error();
        return result;
    }
    // If the file does not load, the failure is added and an empty list comes back, so later
    // checks fail on size and do not crash.
    std::vector<sim::RecordedCall> calls() const {
        std::string error;
        auto loaded = sim::LoadRecording(path.string(), error);
        EXPECT_TRUE(loaded.has_value()) << error;
        return loaded ? *loaded : std::vector<sim::RecordedCall>{};
    }

    // Declared before path, whose value needs the rig's folder, so members are built in the order
    // this needs.
    testing::Rig rig{"ldrom"};
    std::filesystem::path path = rig.dir() / "update-a.jsonl";
    TrafficRecorder recorder;
};

// Replays calls for a fresh UpdateA; gives its result and the replay's difference.
std::pair<int, std::string> Replay(std::vector<sim::RecordedCall> calls) {
    testing::VirtualClock clock;
    testing::RecordingHost host;
    sim::ReplayBackend replay(std::move(calls), "update-a.jsonl", clock, false);
    Context ctx(host, clock, replay);
    const int result = UpdateA(ctx, "rc");
    ctx.aCodeDevice.close();
    replay.finish();
    return {result, replay.difference()};
}

TEST(HidTap, RecordsEveryCallOfAnUpdateAsTheReplayReadsIt) {
    Recorded recorded;
    ASSERT_EQ(recorded.updateA(), 1);
    const std::string text = FileText(recorded.path);
    EXPECT_THAT(
        text.substr(0, text.find('\n')),
        HasSubstr(R"({"recording":"quorvix-hid","version":1,"program":"test 1.0","system":")"));
    EXPECT_THAT(text.substr(0, text.find('\n')), HasSubstr(R"("backend":"sim:ldrom","start":")"));

    const std::vector<sim::RecordedCall> calls = recorded.calls();
    // At least the search, the open, one write and the close.
    ASSERT_GE(calls.size(), 4u);
    ASSERT_EQ(calls[0].kind, sim::CallKind::enumerate);
    ASSERT_EQ(calls[0].devices.size(), 2u);
    EXPECT_EQ(calls[0].devices[0].path, "odd \"path\" \\ \x01");
    // The other device stays first; the simulated board follows it under its own path.
    EXPECT_EQ(calls[0].devices[1].path, "sim:ldrom#1");
    EXPECT_EQ(calls[0].devices[1].productId, 0xA316);
    EXPECT_EQ(calls[1].kind, sim::CallKind::open);
    EXPECT_EQ(calls[1].device.path, "sim:ldrom#1");
    EXPECT_EQ(calls[1].handle, 1u);
    EXPECT_EQ(calls.back().kind, sim::CallKind::close);
    std::size_t writes = 0;
    std::size_t replies = 0;
    for (const sim::RecordedCall& call : calls) {
        if (call.kind == sim::CallKind::write) {
            ++writes;
            // Every write has the same length, whatever the packet, so the last packet is padded
            // to full size.
            EXPECT_EQ(call.data.size(), 65u) << "line " << call.line;
        }
        if (call.kind == sim::CallKind::read) {
            EXPECT_EQ(call.board, "sim:ldrom#1");
            // Only reads that brought a report count as replies. Time-outs and failures are left
            // out.
            if (call.status == HidStatus::ok) ++replies;
        }
    }
    // The sync packet, the first, 734 continuation packets and the last, each answered
    // once (the boot loader says nothing unasked, so the drop before each packet finds
    // nothing).
    EXPECT_EQ(writes, 737u);
    EXPECT_EQ(replies, 737u);

    // A fresh UpdateA is replayed at once, with no timing, and must reach the same success with no
    // difference.
    const auto [result, difference] = Replay(calls);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(difference, "");
}

TEST(HidTap, AHostThatSendsOtherBytesFailsAtThatRecord) {
    Recorded recorded;
    ASSERT_EQ(recorded.updateA(), 1);
    std::vector<sim::RecordedCall> calls = recorded.calls();
    std::size_t changed = 0;
    for (std::size_t i = 0, writes = 0; i < calls.size() && changed == 0; ++i) {
        if (calls[i].kind == sim::CallKind::write && ++writes == 300) {
            calls[i].data[40] ^= 0x01;
            changed = calls[i].line;
        }
    }
    const auto [result, difference] = Replay(calls);
    // The replay refuses the changed write, so this UpdateA fails and the difference names that
    // record's line.
    EXPECT_EQ(result, 0);
    EXPECT_THAT(difference, HasSubstr("line " + std::to_string(changed) + ": the host's write"));
    EXPECT_THAT(difference, HasSubstr("first difference at byte 40"));
}

TEST(HidTap, EachLineReachesTheFileAtOnce) {
    Recorded recorded;
    // A tap of its own on the still-open recorder, with no update run, so the file holds only what
    // this one call added.
    HidTap tap(*recorded.rig.hid, recorded.rig.clock, {&recorded.recorder});
    tap.enumerate();
    // Still open: a session that is killed now keeps its header and its first call.
    const std::string text = FileText(recorded.path);
    // Two line ends: the header and the enumerate call. Both reach the file while the recorder is
    // still open.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_THAT(text,
                HasSubstr(R"("call":"enumerate","devices":[{"board":"odd \"path\" \\ \u0001")"));
}

}  // namespace
}  // namespace quorvix
