// The update index and image fetched beside the window rather than before it, so that
// the window shows at once whatever the update server does. The fetch runs on a worker
// thread with a context of its own; only the window thread touches the program's context,
// when it takes the worker's result (the latest version, the final checksum, the
// "downloadDone" mark and the error boxes, shown then).
//
// How a window uses it, all through the shared handlers:
//   - StartUp starts it (versionLookup stays set until its result is taken, and the start
//     screen draws its version line only after that); show the window right after StartUp.
//   - WizardWindow::postFetchEnded is called on the worker thread when the fetch has
//     ended: post the window thread a message (Qt: a posted event; Windows: PostMessage)
//     whose handler calls OnLatestFirmwareFetched.
//   - RunUpdateAll waits for it, draining the message queue, before the update takes the
//     downloaded image; CleanUpAtExit waits for it before the temporary files go.
//   - The window's destructor calls abandon() before anything the worker calls is gone.
// While the worker runs it alone uses ctx.ftp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/context.h"

namespace quorvix {

// Longer than the update client's own bounds on a whole fetch (a connection and two
// downloads of at most 5 minutes each).
inline constexpr std::chrono::milliseconds kFetchWaitLimit{660'000};

class LatestFirmwareFetch {
public:
    explicit LatestFirmwareFetch(std::chrono::milliseconds waitLimit = kFetchWaitLimit);
    ~LatestFirmwareFetch();
    LatestFirmwareFetch(const LatestFirmwareFetch&) = delete;
    LatestFirmwareFetch& operator=(const LatestFirmwareFetch&) = delete;

    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

    // Starts FetchLatestFirmware on a worker with ctx's mode, update client and checksum;
    // ended is called on the worker thread once it has finished.
    void start(Context& ctx, std::function<void()> ended);
    // Started and its result not yet taken.
    bool pending() const { return worker_.joinable() && !taken_; }
    // On the window thread: once the worker has ended, applies its result to ctx and
    // shows its error boxes, and gives true; false while it runs and after the result
    // was taken.
    bool take(Context& ctx);
    // On the window thread: waits for a pending fetch, draining the message queue, until
    // its result is taken (true) or the wait limit has passed (false, logged).
    bool await(Context& ctx);
    // At exit: waits for the worker (it has its own bounds) and drops its result.
    void abandon();

private:
    struct Job;
    bool waitForEnd(std::chrono::milliseconds limit);
    void join();

    std::chrono::milliseconds waitLimit_;
    std::shared_ptr<Job> job_;
    std::thread worker_;
    bool taken_ = false;
};

}  // namespace quorvix
