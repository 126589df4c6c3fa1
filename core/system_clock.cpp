#include "core/platform.h"

#include <chrono>
#include <thread>

namespace quorvix {

std::uint64_t SystemClock::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A sleep can end early: Windows counts in whole milliseconds and may wake a little before
// the time, and a rest under a millisecond does not sleep at all. Paced loops (the
// simulated board's frames) would then run many steps in one period.
void SystemClock::sleepUs(std::uint64_t us) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + microseconds(us);
    for (auto now = steady_clock::now(); now < until; now = steady_clock::now())
        std::this_thread::sleep_for(until - now);
}

}  // namespace quorvix
