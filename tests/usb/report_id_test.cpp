/*
 * Checks ReadKeepingReportId, which calls a given read function and turns its return into an ok,
 * timeout or failed status with a byte count, and checks the simulated HID backend built on a
 * board model and a virtual clock. The first two tests pass lambdas in the place of the system
 * read. The last two open a handle from the backend's listing and move the virtual clock by hand,
 * to see how a handle behaves when its identity leaves and returns, and how transfers are paced to
 * frames.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/virtual_clock.h"
#include "usb/report_id.h"

namespace quorvix {
namespace {

// Without numbered reports the read function gets one byte less than the buffer (64 of 65), and
// the result counts the zero id put in front, so 64 bytes read become 65, with buffer[1] holding
// the first byte read.
TEST(ReadKeepingReportId, PutsIdZeroInFrontOfAnUnnumberedReport) {
    std::array<std::uint8_t, 65> buffer{};
    // The 0xEE fill shows up any byte the code leaves unset, buffer[0] above all.
    buffer.fill(0xEE);
    const auto result =
        ReadKeepingReportId(false, buffer, [](std::uint8_t* data, std::size_t size) {
            EXPECT_EQ(size, 64u);
            for (std::size_t i = 0; i < size; ++i)
                data[i] = static_cast<std::uint8_t>(i + 1);
            return static_cast<int>(size);
        });
    EXPECT_EQ(result.status, HidStatus::ok);
    EXPECT_EQ(result.bytes, 65u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[64], 64);
}

// With numbered reports the whole buffer goes to the read function and comes back unshifted. A
// return of 0 maps to timeout and a negative one to failed, with either setting.
TEST(ReadKeepingReportId, LeavesANumberedReportAsItCameAndPassesTimeoutsAndFailures) {
    std::array<std::uint8_t, 64> buffer{};
    auto ok = ReadKeepingReportId(true, buffer, [](std::uint8_t* data, std::size_t size) {
        data[0] = 0x01;
        return static_cast<int>(size);
    });
    EXPECT_EQ(ok.bytes, 64u);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(ReadKeepingReportId(true, buffer, [](auto*, std::size_t) { return 0; }).status,
              HidStatus::timeout);
    EXPECT_EQ(ReadKeepingReportId(false, buffer, [](auto*, std::size_t) { return -1; }).status,
              HidStatus::failed);
}

TEST(SimHidBackend, AHandleDiesWhenItsIdentityLeavesTheBusAndStaysDeadAfterItReturns) {
    testing::VirtualClock clock;
    sim::BoardConfig config;
    config.initial = {{sim::Identity::application, 0}};
    sim::BoardModel board(std::move(config), clock);
    sim::SimHidBackend backend(&board, clock);
    auto listed = backend.enumerate();
    ASSERT_EQ(listed.size(), 1u);
    auto device = backend.open(listed[0]).device;
    ASSERT_TRUE(device);
    std::array<std::uint8_t, 64> report{};
    EXPECT_EQ(device->read(report, 10).status, HidStatus::ok);
    EXPECT_EQ(report[0], 0x01);

    // The identity leaves now and is due back 500 ms later; until the clock gets there nothing is
    // listed and the old handle's write fails.
    board.leaveBus(sim::Identity::application);
    board.arriveAfter(sim::Identity::application, 500);
    EXPECT_TRUE(backend.enumerate().empty());
    EXPECT_FALSE(device->write(report));
    clock.advanceMs(500);
    EXPECT_EQ(backend.enumerate().size(), 1u);
    // The identity is listed again, yet the handle opened before it left still fails, so only a
    // fresh open reaches it.
    EXPECT_EQ(device->read(report, 10).status, HidStatus::failed);
}

TEST(SimHidBackend, PacesEveryTransferToTheNextFrame) {
    testing::VirtualClock clock;
    sim::BoardConfig config;
    config.initial = {{sim::Identity::application, 0}};
    sim::BoardModel board(std::move(config), clock);
    sim::SimHidBackend backend(&board, clock, 1000);
    auto device = backend.open(backend.enumerate()[0]).device;
    std::array<std::uint8_t, 64> report{};
    clock.advanceMs(0);
    const auto start = clock.nowUs();
    for (int i = 0; i < 3; ++i)
        device->read(report, 10);
    // Each read waits to the next 1000 us boundary, so a start at 2500 us ends after three reads
    // at (2 + 3) * 1000 = 5000 us.
    EXPECT_EQ(clock.nowUs(), (start / 1000 + 3) * 1000);
}

}  // namespace
}  // namespace quorvix
