// A context with no window, clock or USB behind it, for the fuzz targets.
#pragma once

#include <cstdlib>

#include "core/context.h"

namespace quorvix::fuzz {

class NullHost final : public Host {
public:
    void drainMessageQueue() override {}
    int messageBox(std::string_view, std::string_view, AlertIcon) override { return 1; }
    void showProgressBar() override {}
    void setProgressBar(int) override {}
    void paint() override {}
    void transferProgress(const TransferProgress&) override {}
    void warning(std::string_view) override {}
};

class NullClock final : public Clock {
public:
    std::uint64_t nowUs() override { return 0; }
    void sleepUs(std::uint64_t) override {}
};

class NullHid final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override { return {}; }
    HidOpenResult open(const HidDeviceInfo&) override { return {}; }
};

struct FuzzContext {
    NullHost host;
    NullClock clock;
    NullHid hid;
    Context ctx{host, clock, hid};
};

// Stops the run as a crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)           \
    do {                                \
        if (!(condition)) std::abort(); \
    } while (false)

}  // namespace quorvix::fuzz
