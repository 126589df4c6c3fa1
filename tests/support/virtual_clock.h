// A clock whose sleeps advance its time at once, so that waits of seconds take none.
#pragma once

#include <cstdint>

#include "core/platform.h"

namespace quorvix::testing {

class VirtualClock final : public Clock {
public:
    std::uint64_t nowUs() override { return nowUs_; }
    void sleepUs(std::uint64_t us) override {
        nowUs_ += us;
        slept_ += us;
    }
    void advanceMs(std::uint64_t ms) { nowUs_ += ms * 1000; }
    // All the time spent in sleeps, in microseconds.
    std::uint64_t sleptUs() const { return slept_; }

private:
    std::uint64_t nowUs_ = 1'000'000;
    std::uint64_t slept_ = 0;
};

}  // namespace quorvix::testing
