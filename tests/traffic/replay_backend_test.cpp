// The replaying board on small recordings written out by hand.
#include "sim/replay_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/virtual_clock.h"

namespace quorvix::sim {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kHeader = R"({"recording":"quorvix-hid","version":1})"
                                     "\n";

// Line 2 on: a search, an open, a write, a time-out, a reply, a close.
constexpr std::string_view kSession =
    R"({"t":0,"us":5,"call":"enumerate","devices":[{"board":"p","path":"p","vid":"0416","pid":"a316"}]}
{"t":5,"us":7,"call":"open","board":"p","path":"p","vid":"0416","pid":"a316","result":"ok","handle":1}
{"t":12,"us":9,"call":"write","board":"p","handle":1,"data":"00a1","result":"ok"}
{"t":21,"us":5000000,"call":"read","board":"p","handle":1,"timeout_ms":5000,"result":"timeout"}
{"t":5000021,"us":11,"call":"read","board":"p","handle":1,"timeout_ms":5000,"result":"ok","data":"00b2"}
{"t":5000032,"us":0,"call":"close","board":"p","handle":1}
)";

struct Replay {
    // Parses the header plus the given records into a ReplayBackend named test.jsonl on its own
    // virtual clock. keepTiming chooses whether each call sleeps its recorded "us".
    explicit Replay(std::string_view records, bool keepTiming = false) {
        std::string error;
        auto calls = ParseRecording(std::string(kHeader) + std::string(records), error);
        EXPECT_TRUE(calls.has_value()) << error;
        // If parsing fails, the test is marked failed and the backend replays an empty recording,
        // so the case still runs.
        backend =
            std::make_unique<ReplayBackend>(calls ? std::move(*calls) : std::vector<RecordedCall>{},
                                            "test.jsonl", clock, keepTiming);
    }
    // Opens with vendor 0x0416 and product 0xA316 and keeps only the device. The device is nullptr
    // when the replay refuses the open.
    std::unique_ptr<HidDevice> open(const std::string& path) {
        return backend->open({path, 0x0416, 0xA316}).device;
    }
    // finish comes before difference, so records the host never reached also show up as a
    // difference.
    std::string finish() {
        backend->finish();
        return backend->difference();
    }

    // Declared before backend, which uses it, so the clock is built first and destroyed last.
    testing::VirtualClock clock;
    std::unique_ptr<ReplayBackend> backend;
    // Declared after backend, so it is destroyed before the backend.
    std::unique_ptr<HidDevice> kept;  // a device the host still holds at the end
};

// Fills 64 bytes with 0xEE before the read, then cuts the buffer to the bytes returned. A compare
// then sees only the report, never the filler.
HidReadResult Read(HidDevice& device, Bytes& into, std::uint32_t timeoutMs = 300) {
    into.assign(64, 0xEE);
    HidReadResult result = device.read(into, timeoutMs);
    into.resize(result.bytes);
    return result;
}

TEST(ReplayBackend, AnswersTheHostsCallsFromTheRecording) {
    // Both modes must answer the same calls the same way; only the time slept differs.
    for (const bool keepTiming : {false, true}) {
        SCOPED_TRACE(keepTiming ? "recorded timing" : "at once");
        Replay replay(kSession, keepTiming);
        const auto listed = replay.backend->enumerate();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].path, "p");
        EXPECT_EQ(listed[0].productId, 0xA316);
        auto device = replay.open("p");
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->write(Bytes{0x00, 0xA1}));
        Bytes report;
        EXPECT_EQ(Read(*device, report).status, HidStatus::timeout);
        EXPECT_EQ(Read(*device, report).status, HidStatus::ok);
        EXPECT_EQ(report, (Bytes{0x00, 0xB2}));
        device.reset();
        EXPECT_EQ(replay.finish(), "");
        // A replayed time-out lasts the host's own time-out; the recorded timing is the
        // calls' recorded durations.
        EXPECT_EQ(replay.clock.sleptUs(), keepTiming ? 5 + 7 + 9 + 5'000'000 + 11 : 300'000u);
    }
}

// Each case runs the host's calls until it departs from kSession.
struct DifferenceCase {
    const char* name;
    // Makes the host's calls on a fresh replay of kSession. Each text in texts must appear
    // somewhere in the difference.
    std::function<void(Replay&)> host;
    std::vector<std::string> texts;
};

void UpToTheWrite(Replay& r, std::unique_ptr<HidDevice>& device) {
    r.backend->enumerate();
    device = r.open("p");
}

TEST(ReplayBackend, TheFirstDifferenceEndsTheRunWithTheRecordsLine) {
    const DifferenceCase cases[] = {
        {"a byte of a write",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
             // A write that differs is refused: write returns false, and the recorded and host
             // bytes are both shown.
             EXPECT_FALSE(d->write(Bytes{0x00, 0xA2}));
         },
         {"replay: test.jsonl: line 4: the host's write on handle 1 (p) differs",
          "  recorded: 00 a1\n  host:     00 a2\n  first difference at byte 1"}},
        {"a longer write",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
             // A write whose first bytes match the recording but runs longer still differs. Byte 2
             // is the first one past the recording.
             EXPECT_FALSE(d->write(Bytes{0x00, 0xA1, 0x00}));
         },
         {"line 4:", "host:     00 a1 00", "first difference at byte 2"}},
        {"another call",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
             Bytes report;
             // A read where the recording has a write fails at once and names the recorded write
             // with its bytes.
             EXPECT_EQ(Read(*d, report).status, HidStatus::failed);
         },
         {"line 4: the host calls read on handle 1 (p) where the recording has write on handle "
          "1 (p): 00 a1"}},
        {"another device",
         [](Replay& r) {
             r.backend->enumerate();
             EXPECT_EQ(r.open("q"), nullptr);
         },
         {"line 3: the host opens q; the recording opens p"}},
        {"a buffer too small for the report",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
             d->write(Bytes{0x00, 0xA1});
             Bytes report;
             Read(*d, report);
             std::array<std::uint8_t, 1> small{};
             EXPECT_EQ(d->read(small, 300).status, HidStatus::failed);
         },
         {"line 6: the host reads into 1 bytes; the recorded report has 2"}},
        {"a call beyond the recording's end",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
             d->write(Bytes{0x00, 0xA1});
             Bytes report;
             Read(*d, report);
             Read(*d, report);
             d.reset();
             EXPECT_EQ(r.open("p"), nullptr);
         },
         {"the recording ends at line 7, and the host calls open of p"}},
        {"a host that stops short",
         [](Replay& r) {
             UpToTheWrite(r, r.kept);
             r.kept->write(Bytes{0x00, 0xA1});
         },
         {"line 5: the host stopped where the recording has read on handle 1 (p)"}},
        {"a handle closed early",
         [](Replay& r) {
             std::unique_ptr<HidDevice> d;
             UpToTheWrite(r, d);
         },
         {"line 4: the host calls close on handle 1 (p) where the recording has write"}},
    };
    for (const DifferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Replay replay(kSession);
        c.host(replay);
        const std::string difference = replay.finish();
        for (const std::string& text : c.texts)
            EXPECT_THAT(difference, HasSubstr(text));
        // From then on the board is gone.
        EXPECT_TRUE(replay.backend->enumerate().empty());
        // Open fails too, whatever the path.
        EXPECT_EQ(replay.open("p"), nullptr);
        // A second finish keeps the first difference and adds nothing from later calls.
        EXPECT_EQ(replay.finish(), difference) << "the first difference is the one kept";
    }
}

TEST(ReplayBackend, FailuresComeBackAsRecorded) {
    Replay replay(
        R"({"t":0,"us":1,"call":"open","board":"p","path":"p","vid":"0416","pid":"a316","result":"permission-denied"}
{"t":1,"us":1,"call":"open","board":"p","path":"p","vid":"0416","pid":"a316","result":"ok","handle":1}
{"t":2,"us":1,"call":"write","board":"p","handle":1,"data":"05","result":"failed","error":31}
{"t":3,"us":1,"call":"read","board":"p","handle":1,"timeout_ms":50,"result":"failed","error":1167}
{"t":4,"us":1,"call":"close","board":"p","handle":1}
)");
    // A refused open gives no device and carries the recorded error kind. The next record's open
    // then succeeds.
    const HidOpenResult refused = replay.backend->open({"p", 0x0416, 0xA316});
    EXPECT_EQ(refused.device, nullptr);
    EXPECT_EQ(refused.error, HidOpenError::permissionDenied);
    auto device = replay.open("p");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->write(Bytes{0x05}));
    // lastError gives the recorded error number of the latest failed call.
    EXPECT_EQ(device->lastError(), 31u);
    Bytes report;
    EXPECT_EQ(Read(*device, report).status, HidStatus::failed);
    EXPECT_EQ(device->lastError(), 1167u);
    device.reset();
    EXPECT_EQ(replay.finish(), "");
}

// Searches and the reads of a board that has left the bus repeat as often as time allows:
// the host may make more or fewer of them than were recorded.
constexpr std::string_view kPolls =
    R"({"t":0,"us":1,"call":"enumerate","devices":[]}
{"t":1,"us":1,"call":"enumerate","devices":[{"board":"p","path":"p","vid":"0416","pid":"a316"}]}
{"t":2,"us":1,"call":"open","board":"p","path":"p","vid":"0416","pid":"a316","result":"ok","handle":1}
{"t":3,"us":1,"call":"read","board":"p","handle":1,"timeout_ms":50,"result":"failed","error":1167}
{"t":4,"us":1,"call":"read","board":"p","handle":1,"timeout_ms":50,"result":"failed","error":1167}
{"t":5,"us":1,"call":"read","board":"p","handle":1,"timeout_ms":50,"result":"failed","error":1167}
{"t":6,"us":1,"call":"close","board":"p","handle":1}
{"t":7,"us":1,"call":"enumerate","devices":[]}
)";

TEST(ReplayBackend, RepeatedPollsAnswerFromTheNearestRecordedOne) {
    Replay more(kPolls);
    EXPECT_TRUE(more.backend->enumerate().empty());
    EXPECT_EQ(more.backend->enumerate().size(), 1u);
    // The host's third search has no record of its own, so it gets the answer of the last recorded
    // search, one device.
    EXPECT_EQ(more.backend->enumerate().size(), 1u) << "a surplus search: the last one's answer";
    auto device = more.open("p");
    ASSERT_NE(device, nullptr);
    Bytes report;
    // Five reads against three recorded failures: the extra reads repeat the same failure, and
    // finish still finds no difference.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Read(*device, report).status, HidStatus::failed) << i;
    device.reset();
    EXPECT_EQ(more.finish(), "");

    Replay fewer(kPolls);
    EXPECT_TRUE(fewer.backend->enumerate().empty());
    device = fewer.open("p");
    ASSERT_NE(device, nullptr);
    // One read where three were recorded. The rest are passed over without a difference.
    EXPECT_EQ(Read(*device, report).status, HidStatus::failed);
    device.reset();
    EXPECT_EQ(fewer.finish(), "");
}

TEST(ReplayBackend, AFirstSearchBeforeAnyRecordedOneTakesTheNextAhead) {
    Replay replay(
        R"({"t":0,"us":1,"call":"open","board":"p","path":"p","vid":"0416","pid":"a316","result":"failed"}
{"t":1,"us":1,"call":"enumerate","devices":[{"board":"p","path":"p","vid":"0416","pid":"a316"}]}
)");
    // The host searches first, while the recording begins with an open. The search takes the
    // answer of the next recorded search, one device.
    EXPECT_EQ(replay.backend->enumerate().size(), 1u);
    // The recorded open failed, so the host gets no device.
    EXPECT_EQ(replay.open("p"), nullptr);
    // This search meets its own record and gets the same list, and nothing is left for finish to
    // report.
    EXPECT_EQ(replay.backend->enumerate().size(), 1u);
    EXPECT_EQ(replay.finish(), "");
}

}  // namespace
}  // namespace quorvix::sim
