// The cost of recording the HID traffic: a whole A-code update of the embedded image
// against the simulated boot loader (instant frames, a virtual clock, the debug log
// written), plain, with the recording (--record) and with the recording and the capture
// (--record and --pcap). per_packet is host CPU time (user and system) over the 737
// packets, each one write and one read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "diag/diag.h"
#include "isp/update_a.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "usb/traffic_files.h"

namespace quorvix {
namespace {

constexpr double kPackets = 737;

std::string TempFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_UpdateA_Recorded(benchmark::State& state) {
    testing::VirtualClock clock;
    testing::RecordingHost host;
    sim::BoardModel board(*sim::BoardConfigFor("ldrom"), clock);
    sim::SimHidBackend hid(&board, clock);
    TrafficFileNames names;
    if (state.range(0) >= 1) names.record = TempFile("bench-traffic.jsonl");
    if (state.range(0) >= 2) names.pcap = TempFile("bench-traffic.pcap");
    std::string error;
    const auto files = TrafficFiles::Open(names, hid, clock, "bench", "sim:ldrom", error);
    if (!files) {
        state.SkipWithError(error.c_str());
        return;
    }
    Context ctx(host, clock, files->backend());
    OpenLog(ctx, TempFile("bench-traffic.htm"));
    for (auto _ : state) {
        if (UpdateA(ctx, "rc") != 1) state.SkipWithError("the update failed");
    }
    ctx.aCodeDevice.close();
    if (!files->close(error)) state.SkipWithError(error.c_str());
    state.counters["per_packet"] = benchmark::Counter(
        kPackets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0: plain; 1: --record; 2: --record and --pcap.
BENCHMARK(BM_UpdateA_Recorded)
    ->ArgName("files")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvix
