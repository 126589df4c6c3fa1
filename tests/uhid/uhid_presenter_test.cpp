/*
 * Runs a UhidPresenter over a BoardModel on a virtual clock, with a factory that hands out
 * FakeDevice objects in place of kernel devices. The tests then check what each virtual device was
 * described as, what it was sent and what it reported. Each FakeDevice shares a DeviceState with
 * the fixture, so the test can still see the descriptor, the queued host events and the sent input
 * reports after the presenter has destroyed the device. A test moves the board on or off the bus
 * or the clock forward, pushes host events into a device's pending queue, and then calls step() so
 * the presenter acts on them.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sim/board_model.h"
#include "sim/uhid_presenter.h"
#include "tests/support/virtual_clock.h"

namespace quorvix::sim {
namespace {

// What the kernel side of one virtual device saw and has yet to hand over.
struct DeviceState {
    VirtualHidDescription description;
    // Set by the FakeDevice destructor; live() uses it to tell which devices the presenter still
    // holds.
    bool destroyed = false;
    // Host events queued by the test; nextEvent() hands them out front first, one per call, and
    // gives nullopt once the queue is empty.
    std::deque<VirtualHidEvent> pending;
    // Each input report the presenter sent, copied byte for byte, in the order it was sent.
    std::vector<std::vector<std::uint8_t>> inputs;
};

class FakeDevice final : public VirtualHidDevice {
public:
    explicit FakeDevice(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}
    // Marking the shared state is how a test sees the presenter drop a device, since the test
    // itself holds no FakeDevice.
    ~FakeDevice() override { state_->destroyed = true; }
    bool sendInput(std::span<const std::uint8_t> report) override {
        state_->inputs.emplace_back(report.begin(), report.end());
        return true;
    }
    std::optional<VirtualHidEvent> nextEvent() override {
        if (state_->pending.empty()) return std::nullopt;
        VirtualHidEvent event = std::move(state_->pending.front());
        state_->pending.pop_front();
        return event;
    }
    // No descriptor stands behind the fake; the tests run the presenter by calling step()
    // themselves.
    int pollFd() const override { return -1; }

private:
    std::shared_ptr<DeviceState> state_;
};

class PresenterTest : public ::testing::Test {
protected:
    // Builds a fresh board and presenter. The factory always succeeds and never writes the error
    // text, and it appends one DeviceState per created device, so devices lists them in creation
    // order.
    void make(const std::string& boardName) {
        board = std::make_unique<BoardModel>(*BoardConfigFor(boardName), clock);
        presenter = std::make_unique<UhidPresenter>(
            *board, [this](const VirtualHidDescription& description, std::string&) {
                devices.push_back(std::make_shared<DeviceState>());
                devices.back()->description = description;
                return std::make_unique<FakeDevice>(devices.back());
            });
    }
    // An ASSERT inside a helper only returns from the helper, so after a failed step the calling
    // test goes on.
    void step() {
        std::string error;
        ASSERT_TRUE(presenter->step(error)) << error;
    }
    // Devices the presenter has created and not yet destroyed, in creation order; the tests index
    // the result as [0] and [1].
    std::vector<std::shared_ptr<DeviceState>> live() const {
        std::vector<std::shared_ptr<DeviceState>> found;
        for (const auto& d : devices) {
            if (!d->destroyed) found.push_back(d);
        }
        return found;
    }

    testing::VirtualClock clock;
    std::unique_ptr<BoardModel> board;
    std::unique_ptr<UhidPresenter> presenter;
    std::vector<std::shared_ptr<DeviceState>> devices;
};

// The reports a descriptor declares: (main item, report id, count of 8-bit fields).
std::vector<std::tuple<std::uint8_t, int, int>> DeclaredReports(
    const std::vector<std::uint8_t>& d) {
    std::vector<std::tuple<std::uint8_t, int, int>> reports;
    int id = 0;
    int count = 0;
    for (std::size_t at = 0; at < d.size();) {
        const std::uint8_t prefix = d[at];
        // The low two bits of an item's prefix give its data size, with 3 meaning 4 bytes. At most
        // the first two data bytes are read, low byte first. For 0x95 0x40 the size is 1, the tag
        // 0x94 and the value 64.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const int value = size == 0 ? 0 : d[at + 1] | (size > 1 ? d[at + 2] << 8 : 0);
        const std::uint8_t tag = prefix & 0xFC;
        // Report ID (0x84) and Report Count (0x94) stay in force until changed, so each Input
        // (0x80) or Output (0x90) item is recorded with the id and count most recently seen, or 0
        // before any.
        if (tag == 0x84) id = value;
        if (tag == 0x94) count = value;
        if (tag == 0x80 || tag == 0x90) reports.emplace_back(tag, id, count);
        at += 1 + size;
    }
    return reports;
}

// For app, input id 1 with 63 fields and output id 5 with 31 fields come to 64 and 32 bytes once
// the id byte is in front, which are the sizes the later tests expect; ldrom declares no id, so
// its id stays 0.
TEST_F(PresenterTest, EachIdentityDeclaresItsReportLayout) {
    struct Case {
        const char* board;
        VidPid ids;
        std::vector<std::tuple<std::uint8_t, int, int>> reports;
    };
    const Case cases[] = {
        {"ldrom", VIDPID_LDROM, {{0x80, 0, 64}, {0x90, 0, 64}}},
        {"app", VIDPID_P3P4, {{0x80, 1, 63}, {0x90, 5, 31}}},
        {"app-028e", {0x045E, 0x028E}, {{0x80, 1, 63}, {0x90, 5, 31}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // Dropping the previous case's states keeps live() to this case's device.
        devices.clear();
        make(c.board);
        step();
        ASSERT_EQ(live().size(), 1u);
        EXPECT_EQ(live()[0]->description.ids, c.ids);
        EXPECT_EQ(DeclaredReports(live()[0]->description.reportDescriptor), c.reports);
    }
}

TEST_F(PresenterTest, TheX1FamilyShowsBothInterfacesWithTheCommandLayout) {
    make("x1");
    step();
    // Both interfaces come from one step, and the application interface is created first.
    ASSERT_EQ(live().size(), 2u);
    EXPECT_EQ(live()[0]->description.ids, VIDPID_P3P4);
    EXPECT_EQ(live()[1]->description.ids, X1_UPGB_VIDPID);
    // The X1 interface is described with the very same descriptor bytes as the application
    // interface.
    EXPECT_EQ(live()[1]->description.reportDescriptor, live()[0]->description.reportDescriptor);
}

TEST_F(PresenterTest, DevicesFollowTheBoardOnAndOffTheBus) {
    make("ldrom");
    step();
    ASSERT_EQ(live().size(), 1u);

    // The ldrom identity leaves now and the application is due 1000 ms later, so the next step
    // falls in the gap.
    board->leaveBus(Identity::ldrom);
    board->arriveAfter(Identity::application, 1000);
    step();
    EXPECT_TRUE(live().empty()) << "the boot loader left, the application is not there yet";

    clock.advanceMs(1000);
    step();
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0]->description.ids, VIDPID_P3P4);
}

TEST_F(PresenterTest, AReEnumerationBetweenTurnsGivesANewDevice) {
    make("ldrom");
    step();
    const auto first = live().at(0);
    // Gone and back again before the presenter looked: the host's handle must die all
    // the same, as it would when a real board re-enumerates.
    board->leaveBus(Identity::ldrom);
    board->arriveAfter(Identity::ldrom, 0);
    // EXPECT_NE below compares the shared states, so a distinct DeviceState means the factory ran
    // again.
    step();
    EXPECT_TRUE(first->destroyed);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_NE(live()[0], first);
}

TEST_F(PresenterTest, InputGoesOnlyToAnOpenDeviceOncePerReportInterval) {
    make("app");
    step();
    const auto device = live().at(0);
    // Time passes before anyone opens the device, and the device must stay silent.
    clock.advanceMs(5);
    step();
    EXPECT_TRUE(device->inputs.empty()) << "what the board sends while no one has it open is lost";

    // The open event goes into this device's pending queue, which the presenter reads on its next
    // step.
    device->pending.push_back({VirtualHidEvent::Kind::opened, {}});
    step();
    EXPECT_TRUE(device->inputs.empty()) << "nothing of the time before the open is kept";
    // Both of the following steps run at the same clock time, so they yield one report between
    // them.
    clock.advanceMs(1);
    step();
    step();
    ASSERT_EQ(device->inputs.size(), 1u) << "two turns within one interval";
    // A numbered report travels with its id.
    EXPECT_EQ(device->inputs[0].size(), 64u);
    EXPECT_EQ(device->inputs[0][0], 0x01);
    EXPECT_EQ(device->inputs[0][4] & 0xE0, 0xC0);

    // One more millisecond gives the next report.
    clock.advanceMs(1);
    step();
    EXPECT_EQ(device->inputs.size(), 2u);

    // After the close event nothing more is sent, even though the clock moves on.
    device->pending.push_back({VirtualHidEvent::Kind::closed, {}});
    clock.advanceMs(1);
    step();
    EXPECT_EQ(device->inputs.size(), 2u);
}

TEST_F(PresenterTest, OutputReportsOfAnotherShapeAreTheHostsViolations) {
    struct Case {
        const char* board;
        std::vector<std::uint8_t> report;
        const char* rule;
    };
    // ldrom reports are 65 bytes with id 00 in front, and application frames are 32 bytes with id
    // 05; each case breaks exactly one of these rules.
    std::vector<std::uint8_t> ldromWithoutId(64, 0);
    std::vector<std::uint8_t> ldromWrongId(65, 0);
    ldromWrongId[0] = 0x05;
    std::vector<std::uint8_t> commandTooLong(65, 0);
    commandTooLong[0] = 0x05;
    std::vector<std::uint8_t> commandWrongId(32, 0);
    commandWrongId[0] = 0x01;
    const Case cases[] = {{"ldrom", ldromWithoutId, "ldrom: a report of 64 bytes, not 65"},
                          {"ldrom", ldromWrongId, "ldrom: report id 05, not 00"},
                          {"app", commandTooLong, "application: a frame of 65 bytes, not 32"},
                          {"app", commandWrongId, "application: report id 01, not 05"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        devices.clear();
        make(c.board);
        step();
        // Drains any notes left from creating the device, so the next takeNotes returns only what
        // this output caused.
        presenter->takeNotes();
        live().at(0)->pending.push_back({VirtualHidEvent::Kind::output, c.report});
        step();
        const auto notes = presenter->takeNotes();
        ASSERT_EQ(notes.size(), 1u);
        // rfind at position 0 tests for a prefix: the note must start with VIOLATION followed by
        // the rule.
        EXPECT_EQ(notes[0].rfind(std::string("VIOLATION ") + c.rule, 0), 0u) << notes[0];
        EXPECT_EQ(presenter->violations(), 1u);
    }
}

TEST_F(PresenterTest, IdleOnlyWhenNothingIsOpenAndTheHostIsQuiet) {
    make("app");
    step();
    // 2'000'000 microseconds is 2000 ms, so after 2000 ms with no device open the presenter counts
    // as idle.
    clock.advanceMs(2000);
    EXPECT_TRUE(presenter->idleForUs(2'000'000));

    live().at(0)->pending.push_back({VirtualHidEvent::Kind::opened, {}});
    step();
    clock.advanceMs(5000);
    EXPECT_FALSE(presenter->idleForUs(2'000'000)) << "the host holds the device open";

    live().at(0)->pending.push_back({VirtualHidEvent::Kind::closed, {}});
    step();
    // The quiet time counts from the close: 1000 ms after it is not enough, but 2000 ms is.
    clock.advanceMs(1000);
    EXPECT_FALSE(presenter->idleForUs(2'000'000));
    clock.advanceMs(1000);
    EXPECT_TRUE(presenter->idleForUs(2'000'000));
}

}  // namespace
}  // namespace quorvix::sim
