// LoadHexImage on the embedded A image and on a text of about 50 MB, from memory and
// from a file, beside objcopy converting the same text to binary. bench/run-hex-bench.sh
// runs it and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "firmware/catalogue.h"
#include "firmware/hex_image.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "tools/image_maker.h"

namespace quorvix {
namespace {

// 17,777,777 data bytes make a text of 50,000,000 bytes give or take a record.
constexpr std::size_t kBigDataBytes = 17'777'777;

struct Setup {
    Setup() : backend(nullptr, clock), ctx(host, clock, backend) {}
    testing::VirtualClock clock;
    testing::RecordingHost host;
    sim::SimHidBackend backend;
    Context ctx;
};

// The big text has 16-bit addresses that wrap every 64 KB, as the decoder reads
// records in line order whatever their addresses; the addressed variant, for objcopy
// only, has an extended linear address record before every 64 KB instead.
struct Texts {
    Texts() {
        tools::ImageRequest request;
        request.dataBytes = kBigDataBytes;
        std::vector<std::uint8_t> data(kBigDataBytes);
        std::uint64_t state = 12345;
        for (std::uint8_t& byte : data) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<std::uint8_t>(state >> 56);
        }
        big = tools::FormatHexImage(data, request);
        const auto dir = std::filesystem::temp_directory_path();
        bigPath = (dir / "quorvix-bench-big.hex").string();
        addressedPath = (dir / "quorvix-bench-addressed.hex").string();
        outPath = (dir / "quorvix-bench-out.bin").string();
        std::ofstream(bigPath, std::ios::binary) << big;
        std::ofstream(addressedPath, std::ios::binary) << Addressed(big);
    }
    ~Texts() {
        for (const auto& path : {bigPath, addressedPath, outPath})
            std::remove(path.c_str());
    }

    static std::string Addressed(const std::string& text) {
        constexpr std::size_t kFirstLine = 17;   // ":020000040000FA\r\n"
        constexpr std::size_t kRecordLine = 45;  // a 16-byte record and CR LF
        constexpr std::size_t kWindow = 0x10000 / 16;
        std::string addressed = text.substr(0, kFirstLine);
        std::size_t at = kFirstLine;
        for (unsigned upper = 0; at < text.size(); ++upper) {
            if (upper > 0) {
                char record[32];
                std::snprintf(record, sizeof record, ":02000004%04X%02X\r\n", upper,
                              (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
                addressed += record;
            }
            const std::size_t length = std::min(kWindow * kRecordLine, text.size() - at);
            addressed.append(text, at, length);
            at += length;
        }
        return addressed;
    }

    std::string big;
    std::string bigPath;
    std::string addressedPath;
    std::string outPath;
};

const Texts& BenchTexts() {
    static const Texts texts;
    return texts;
}

void LoadText(benchmark::State& state, std::string_view text) {
    Setup setup;
    std::vector<std::uint8_t> image;
    HexProblem problem;
    for (auto _ : state) {
        if (!LoadHexImage(setup.ctx, text, image, problem)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["dataTotalLen"] = setup.ctx.dataTotalLen;
}

void BM_LoadHexImage_305(benchmark::State& state) {
    LoadText(state, *FindEmbeddedImage(kEmbeddedImageA));
}

void BM_LoadHexImage_50MB(benchmark::State& state) {
    LoadText(state, BenchTexts().big);
}

void BM_LoadHexImageFile_50MB(benchmark::State& state) {
    const Texts& texts = BenchTexts();
    Setup setup;
    std::vector<std::uint8_t> image;
    HexProblem problem;
    for (auto _ : state) {
        std::FILE* file = std::fopen(texts.bigPath.c_str(), "r");
        if (file == nullptr || !LoadHexImage(setup.ctx, file, image, problem)) {
            state.SkipWithError("not decoded");
        }
        if (file != nullptr) std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.big.size()));
}

// The processor time of the finished child processes, user and system.
double ChildCpuSeconds() {
#if defined(_WIN32)
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

// Real time, and objcopy's own processor time per run as the counter child_cpu_s, for a
// comparison that the machine's load doesn't skew.
void Objcopy(benchmark::State& state, const std::string& path) {
    const Texts& texts = BenchTexts();
    const std::string command = "objcopy -I ihex -O binary '" + path + "' '" + texts.outPath + "'";
    const double cpuBefore = ChildCpuSeconds();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("objcopy failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.big.size()));
    state.counters["child_cpu_s"] =
        (ChildCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
}

void BM_Objcopy_50MB(benchmark::State& state) {
    Objcopy(state, BenchTexts().bigPath);
}

void BM_ObjcopyAddressed_50MB(benchmark::State& state) {
    Objcopy(state, BenchTexts().addressedPath);
}

BENCHMARK(BM_LoadHexImage_305)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadHexImage_50MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadHexImageFile_50MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Objcopy_50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ObjcopyAddressed_50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace quorvix
