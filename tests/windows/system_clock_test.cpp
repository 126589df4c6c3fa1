// The machine's clock on Windows, whose sleeps count in whole milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/platform.h"

namespace quorvix {
namespace {

// Frame pacing sleeps to the next frame boundary: rests of any size, some far under a
// millisecond, must each last at least as long as asked.
TEST(SystemClock, SleepsAtLeastTheTimeAsked) {
    SystemClock clock;
    for (std::uint64_t us : {14'883u, 1'500u, 700u, 23u, 20'000u}) {
        const std::uint64_t before = clock.nowUs();
        clock.sleepUs(us);
        EXPECT_GE(clock.nowUs() - before, us) << "a sleep of " << us << " us";
    }
}

// The pacing of the simulated board's reports: one step per frame, however the sleeps
// round.
TEST(SystemClock, PacesOneStepPerFrame) {
    constexpr std::uint64_t kFrameUs = 20'000;
    constexpr int kSteps = 10;
    SystemClock clock;
    const std::uint64_t start = clock.nowUs();
    for (int i = 0; i < kSteps; ++i) {
        const std::uint64_t now = clock.nowUs();
        clock.sleepUs((now / kFrameUs + 1) * kFrameUs - now);
    }
    EXPECT_GE(clock.nowUs() - start, (kSteps - 1) * kFrameUs);
}

}  // namespace
}  // namespace quorvix
