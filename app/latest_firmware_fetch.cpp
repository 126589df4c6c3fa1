#include "app/latest_firmware_fetch.h"

#include <string>
#include <vector>

#include "diag/diag.h"
#include "firmware/online_update.h"

namespace quorvix {

namespace {

// How often a wait for the fetch lets the window handle its messages.
constexpr std::chrono::milliseconds kAwaitSlice{20};

struct HeldAlert {
    std::string title;
    std::string text;
    AlertIcon icon;
};

// The worker's host: it keeps the boxes for the window thread and shows nothing itself.
class HoldingHost final : public Host {
public:
    void drainMessageQueue() override {}
    int messageBox(std::string_view title, std::string_view text, AlertIcon icon) override {
        alerts.push_back({std::string(title), std::string(text), icon});
        return 1;
    }
    void showProgressBar() override {}
    void setProgressBar(int) override {}
    void paint() override {}
    void transferProgress(const TransferProgress&) override {}
    void warning(std::string_view) override {}

    std::vector<HeldAlert> alerts;
};

}  // namespace

// Shared by the worker and the window thread; the worker touches only this.
struct LatestFirmwareFetch::Job {
    // The fetch uses neither the clock nor the HID backend; the context needs them.
    Job(Clock& clock, HidBackend& hid) : ctx(host, clock, hid) {}

    HoldingHost host;
    Context ctx;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
    bool abandoned = false;
    std::function<void()> onEnded;
};

LatestFirmwareFetch::LatestFirmwareFetch(std::chrono::milliseconds waitLimit)
    : waitLimit_(waitLimit) {}

LatestFirmwareFetch::~LatestFirmwareFetch() {
    abandon();
}

void LatestFirmwareFetch::start(Context& ctx, std::function<void()> ended) {
    abandon();
    job_ = std::make_shared<Job>(ctx.clock, ctx.hid);
    taken_ = false;
    Context& fetchCtx = job_->ctx;
    fetchCtx.ftp = ctx.ftp;
    fetchCtx.betaMode = ctx.betaMode;
    fetchCtx.debugToStderr = ctx.debugToStderr;
    fetchCtx.expectedFinalCkSum = ctx.expectedFinalCkSum;
    fetchCtx.downloadDone = ctx.downloadDone;
    fetchCtx.versionLookup = 1;
    job_->onEnded = std::move(ended);
    worker_ = std::thread([job = job_] {
        FetchLatestFirmware(job->ctx);
        const std::lock_guard lock(job->mutex);
        job->ended = true;
        job->endedChanged.notify_all();
        if (!job->abandoned && job->onEnded) job->onEnded();
    });
}

bool LatestFirmwareFetch::take(Context& ctx) {
    if (!pending() || !waitForEnd(std::chrono::milliseconds(0))) return false;
    join();
    // Marked first: a box below runs the window's messages, and with them this again.
    taken_ = true;
    const Context& fetched = job_->ctx;
    ctx.latestVersion = fetched.latestVersion;
    ctx.expectedFinalCkSum = fetched.expectedFinalCkSum;
    ctx.downloadDone = fetched.downloadDone;
    ctx.versionLookup = 0;
    for (const HeldAlert& alert : job_->host.alerts)
        ctx.host.messageBox(alert.title, alert.text, alert.icon);
    return true;
}

bool LatestFirmwareFetch::await(Context& ctx) {
    const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    while (pending() && !take(ctx)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            LogF(ctx, " <b>update server: no end of the fetch after %lld s</b>\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::seconds>(waitLimit_).count()));
            return false;
        }
        DrainMessageQueue(ctx);
        waitForEnd(kAwaitSlice);
    }
    return true;
}

void LatestFirmwareFetch::abandon() {
    if (!worker_.joinable()) return;
    {
        const std::lock_guard lock(job_->mutex);
        job_->abandoned = true;
    }
    join();
    taken_ = true;
}

bool LatestFirmwareFetch::waitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(job_->mutex);
    return job_->endedChanged.wait_for(lock, limit, [this] { return job_->ended; });
}

void LatestFirmwareFetch::join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace quorvix
