// A search for a device that is absent, among 20 present ones: one listing per search
// against a listing per index tried (255 of them).
#include <benchmark/benchmark.h>

#include <string>

#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "usb/open_device.h"

namespace quorvix {
namespace {

// The devices use vendor 0x1000 and product ids 0 to 19.
constexpr int kPresent = 20;

struct Setup {
    Setup() : backend(nullptr, clock), ctx(host, clock, backend) {
        for (int i = 0; i < kPresent; ++i) {
            backend.addOtherDevice(
                {{"sim:other-" + std::to_string(i), 0x1000, static_cast<std::uint16_t>(i)}, true});
        }
    }
    testing::VirtualClock clock;
    testing::RecordingHost host;
    sim::SimHidBackend backend;
    Context ctx;
};

// The search as a list taken for every index from 0 to 254.
std::unique_ptr<HidDevice> SearchListingPerIndex(Context& ctx, VidPid ids) {
    for (std::size_t index = 0; index < kSearchIndexLimit; ++index) {
        // Every index takes a fresh listing. A search that never matches therefore costs 255
        // listings here, against the one listing of OpenDeviceUsb.
        ctx.host.drainMessageQueue();
        const auto listed = ctx.hid.enumerate();
        // Indexes past the 20 listed devices still pay for their listing before being skipped.
        if (index >= listed.size()) continue;
        auto opened = ctx.hid.open(listed[index]);
        // A device that fails to open is passed over without its ids being compared.
        if (!opened.device) continue;
        if (listed[index].vendorId == ids.vendorId && listed[index].productId == ids.productId) {
            return std::move(opened.device);
        }
    }
    return nullptr;
}

void BM_SearchOneListing(benchmark::State& state) {
    Setup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenDeviceUsb(s.ctx, VIDPID_LDROM));
    // One Setup serves every iteration, so the backend's counts are totals; dividing by the
    // iterations gives the count per search.
    state.counters["listings/search"] =
        static_cast<double>(s.backend.enumerations()) / static_cast<double>(state.iterations());
    state.counters["opens/search"] =
        static_cast<double>(s.backend.opens()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchOneListing);

void BM_SearchListingPerIndex(benchmark::State& state) {
    Setup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchListingPerIndex(s.ctx, VIDPID_LDROM));
    state.counters["listings/search"] =
        static_cast<double>(s.backend.enumerations()) / static_cast<double>(state.iterations());
    state.counters["opens/search"] =
        static_cast<double>(s.backend.opens()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchListingPerIndex);

}  // namespace
}  // namespace quorvix
