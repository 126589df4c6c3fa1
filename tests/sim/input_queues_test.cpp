// The system's queues of input reports as the simulated board's backend keeps them, and
// the host's drop of what was queued before its command.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/support/rig.h"
#include "usb/open_device.h"
#include "usb/stale_reports.h"

namespace quorvix {
namespace {

using testing::Rig;

constexpr std::size_t kHidrawQueue = sim::InputQueues::kCapacity;

std::unique_ptr<HidDevice> Open(Rig& rig, VidPid ids) {
    return OpenDeviceUsb(*rig.ctx, ids);
}

// A version request with the given packet number: its reply carries the number plus one.
std::array<std::uint8_t, 65> VersionRequest(std::uint8_t number) {
    std::array<std::uint8_t, 65> packet{};
    packet[1] = 0xA6;
    packet[5] = number;
    return packet;
}

// The packet numbers (low byte) of every reply queued for the handle, read without waiting.
std::vector<int> QueuedNumbers(HidDevice& device) {
    std::vector<int> numbers;
    std::array<std::uint8_t, 65> reply{};
    while (device.read(reply, 0).status == HidStatus::ok)
        numbers.push_back(reply[5]);
    return numbers;
}

TEST(InputQueues, EachHandleKeepsTheOldestReportsAndNothingFromBeforeItsOpen) {
    Rig rig("ldrom");
    auto first = Open(rig, VIDPID_LDROM);
    ASSERT_NE(first, nullptr);
    for (int n = 1; n <= 100; ++n)
        ASSERT_TRUE(first->write(VersionRequest(static_cast<std::uint8_t>(n))));
    rig.board->takeViolations();  // none of these waited for its reply
    rig.clock.advanceMs(1);
    auto second = Open(rig, VIDPID_LDROM);

    std::vector<int> oldest;
    for (int n = 2; n < 2 + static_cast<int>(kHidrawQueue); ++n)
        oldest.push_back(n);
    EXPECT_EQ(QueuedNumbers(*first), oldest);
    EXPECT_TRUE(QueuedNumbers(*second).empty());
}

TEST(InputQueues, ReportsSentWhileNoHandleIsOpenAreLost) {
    Rig rig("app");
    rig.clock.advanceMs(50);  // the application reports every millisecond, to no one
    auto device = Open(rig, VIDPID_P3P4);
    std::array<std::uint8_t, 64> report{};
    EXPECT_EQ(device->read(report, 0).status, HidStatus::timeout);
    rig.clock.advanceMs(3);
    EXPECT_EQ(DropStaleReports(*device), 3u);
    EXPECT_EQ(device->read(report, 0).status, HidStatus::timeout);
}

TEST(DropStaleReports, EmptiesAFullQueueWithoutWaiting) {
    Rig rig("app");
    auto device = Open(rig, VIDPID_P3P4);
    rig.clock.advanceMs(500);
    const std::uint64_t before = rig.clock.nowUs();
    EXPECT_EQ(DropStaleReports(*device), kHidrawQueue);
    EXPECT_EQ(rig.clock.nowUs(), before);
}

}  // namespace
}  // namespace quorvix
