// UPDATE B of the embedded image against the simulated board, on a virtual clock:
// - instant frames: the host's own time per record (real time; the board's pauses
//   cost nothing);
// - 1,000 us frames: the virtual time of the whole transfer against its floor, one
//   frame per report transfer (each write and each read that waits).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "board/update_b.h"
#include "diag/diag.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"

namespace quorvix {
namespace {

constexpr double kRecords = 512;
constexpr const char* kNullFile = "/dev/null";

// Counts the report transfers that the devices it opens make.
class CountingBackend final : public HidBackend {
public:
    explicit CountingBackend(HidBackend& inner) : inner_(inner) {}
    std::vector<HidDeviceInfo> enumerate() override { return inner_.enumerate(); }
    HidOpenResult open(const HidDeviceInfo& info) override {
        HidOpenResult opened = inner_.open(info);
        if (opened.device)
            opened.device = std::make_unique<Counted>(std::move(opened.device), transfers);
        return opened;
    }
    std::uint64_t transfers = 0;

private:
    class Counted final : public HidDevice {
    public:
        Counted(std::unique_ptr<HidDevice> inner, std::uint64_t& count)
            : inner_(std::move(inner)), count_(count) {}
        bool write(std::span<const std::uint8_t> report) override {
            ++count_;
            return inner_->write(report);
        }
        // A read that does not wait (the drop of stale reports) takes no frame.
        HidReadResult read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs) override {
            if (timeoutMs > 0) ++count_;
            return inner_->read(buffer, timeoutMs);
        }
        std::uint32_t lastError() const override { return inner_->lastError(); }

    private:
        std::unique_ptr<HidDevice> inner_;
        std::uint64_t& count_;
    };
    HidBackend& inner_;
};

// A board that stays attached: each run after a burn starts a new image.
struct Setup {
    explicit Setup(std::uint32_t frameUs)
        : board(*sim::BoardConfigFor("app"), clock),
          sim(&board, clock, frameUs),
          counting(sim),
          ctx(host, clock, counting) {}
    testing::VirtualClock clock;
    testing::RecordingHost host;
    sim::BoardModel board;
    sim::SimHidBackend sim;
    CountingBackend counting;
    Context ctx;
};

void BM_UpdateBInstantFrames(benchmark::State& state) {
    Setup s(0);
    // The log's formatting is part of the host's work; the file itself is thrown away.
    OpenLog(s.ctx, kNullFile);
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (UpdateB(s.ctx) != 1) state.SkipWithError("UpdateB failed");
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["us/record"] = static_cast<double>(spent.count()) / 1e3 /
                                  (kRecords * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateBInstantFrames)->Unit(benchmark::kMillisecond);

void BM_UpdateBPacedFrames(benchmark::State& state) {
    constexpr std::uint32_t kFrameUs = 1000;
    Setup s(kFrameUs);
    std::uint64_t virtualUs = 0;
    for (auto _ : state) {
        const std::uint64_t start = s.clock.nowUs();
        if (UpdateB(s.ctx) != 1) state.SkipWithError("UpdateB failed");
        virtualUs += s.clock.nowUs() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double floorUs = static_cast<double>(s.counting.transfers) * kFrameUs;
    state.counters["transfers/run"] = static_cast<double>(s.counting.transfers) / iterations;
    state.counters["virtual_s/run"] = static_cast<double>(virtualUs) / 1e6 / iterations;
    state.counters["ratio_to_floor"] = static_cast<double>(virtualUs) / floorUs;
}
BENCHMARK(BM_UpdateBPacedFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvix
