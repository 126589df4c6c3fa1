// A whole A-code update of the embedded image against the simulated boot loader.
//  - Host time: instant frames and a virtual clock (the two 5 ms pauses cost nothing), so
//    what is measured is the program's own work per packet, decoding and logging
//    included; per_packet is CPU time (user and system) over the 737 packets.
//  - Paced: 1,000 us frames on the real clock. Every report transfer waits for its frame,
//    so the floor is the number of transfers times one frame; "floor_ratio" is the wall
//    time over that floor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "diag/diag.h"
#include "isp/a_transfer.h"
#include "isp/update_a.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"

namespace quorvix {
namespace {

// The sync packet, the first packet, 734 continuation packets and the last packet, each
// one write and one read.
constexpr double kPackets = 737;
constexpr double kTransfers = 2 * kPackets;

struct Bench {
    Bench(Clock& clock, std::uint32_t frameUs, bool logged)
        : board(*sim::BoardConfigFor("ldrom"), clock),
          hid(&board, clock, frameUs),
          ctx(host, clock, hid) {
        if (logged)
            OpenLog(ctx, (std::filesystem::temp_directory_path() / "bench-update-a.htm").string());
    }
    testing::RecordingHost host;
    sim::BoardModel board;
    sim::SimHidBackend hid;
    Context ctx;
};

void PerPacket(benchmark::State& state) {
    state.counters["per_packet"] = benchmark::Counter(
        kPackets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdateA_HostTime(benchmark::State& state) {
    testing::VirtualClock clock;
    Bench b(clock, 0, state.range(0) != 0);
    for (auto _ : state) {
        if (UpdateA(b.ctx, "rc") != 1) state.SkipWithError("the update failed");
    }
    PerPacket(state);
}
BENCHMARK(BM_UpdateA_HostTime)->ArgName("logged")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// range(0): 1 on the real clock, 0 on a virtual one (where only the protocol's own
// transfers and pauses count, not the machine's scheduling).
void BM_UpdateA_Paced1000us(benchmark::State& state) {
    constexpr std::uint32_t kFrameUs = 1000;
    SystemClock systemClock;
    testing::VirtualClock virtualClock;
    Clock& clock = state.range(0) != 0 ? static_cast<Clock&>(systemClock) : virtualClock;
    Bench b(clock, kFrameUs, true);
    std::uint64_t wallUs = 0;
    for (auto _ : state) {
        const std::uint64_t start = clock.nowUs();
        if (UpdateA(b.ctx, "rc") != 1) state.SkipWithError("the update failed");
        wallUs += clock.nowUs() - start;
    }
    const double floorUs = kTransfers * kFrameUs * static_cast<double>(state.iterations());
    state.counters["floor_ratio"] = static_cast<double>(wallUs) / floorUs;
}
BENCHMARK(BM_UpdateA_Paced1000us)
    ->ArgName("real_clock")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quorvix
