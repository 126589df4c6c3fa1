// A host that records what the operations show, for tests to look at.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace quorvix::testing {

// One message box as the code under test asked for it, kept in alerts in the order the calls came.
struct Alert {
    std::string title;
    std::string text;
    AlertIcon icon;
};

// Shows nothing and only counts or keeps each call. onDrain and onPaint let a test act in the
// middle of a drain or a paint, after its count has already gone up.
class RecordingHost final : public Host {
public:
    void drainMessageQueue() override {
        ++drains;
        if (onDrain) onDrain();
    }
    // Every box gets the answer 1, whatever its icon.
    int messageBox(std::string_view title, std::string_view text, AlertIcon icon) override {
        alerts.push_back({std::string(title), std::string(text), icon});
        return 1;
    }
    void showProgressBar() override { progressBarShown = true; }
    void setProgressBar(int position) override { progressBar.push_back(position); }
    void paint() override {
        ++paints;
        if (onPaint) onPaint();
    }
    void transferProgress(const TransferProgress& progress) override {
        // Only the latest progress is kept, as the pair done and total.
        lastTransfer = {progress.done, progress.total};
    }
    void warning(std::string_view line) override { warnings.emplace_back(line); }

    std::vector<Alert> alerts;
    std::vector<int> progressBar;
    std::vector<std::string> warnings;
    bool progressBarShown = false;
    int drains = 0;
    int paints = 0;
    std::pair<std::uint64_t, std::uint64_t> lastTransfer{};
    std::function<void()> onDrain;
    std::function<void()> onPaint;
};

}  // namespace quorvix::testing
