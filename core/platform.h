// The services that the operations ask of the machine they run on. Each front-end
// (command line, window, tests) hands its own implementations to the Context.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvix {

enum class AlertIcon { error, warning, information };

// Progress of a firmware transfer, reported beside the screen state or the progress
// bar so that a front-end can show bytes and rate.
struct TransferProgress {
    std::string_view what;  // "A code", "B code"
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

class Host {
public:
    virtual ~Host() = default;
    // Handles every pending user-interface event and returns without waiting.
    virtual void drainMessageQueue() = 0;
    // A modal message box with one OK button; returns the box's result (1 for OK).
    virtual int messageBox(std::string_view title, std::string_view text, AlertIcon icon) = 0;
    // The progress bar (range 0 to 100): shown from the first call on.
    virtual void showProgressBar() = 0;
    virtual void setProgressBar(int position) = 0;
    // Draws the screen that belongs to the current screen state, at once.
    virtual void paint() = 0;
    virtual void transferProgress(const TransferProgress& progress) = 0;
    // A one-line warning about the machine itself (permissions, missing files) that is
    // none of the operations' own alerts.
    virtual void warning(std::string_view line) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowUs() = 0;
    virtual void sleepUs(std::uint64_t us) = 0;

    std::uint64_t nowMs() { return nowUs() / 1000; }
    void sleepMs(std::uint64_t ms) { sleepUs(ms * 1000); }
};

// The machine's monotonic clock and real sleeps.
class SystemClock final : public Clock {
public:
    std::uint64_t nowUs() override;
    void sleepUs(std::uint64_t us) override;
};

}  // namespace quorvix
