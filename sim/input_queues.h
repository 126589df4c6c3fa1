// The operating system's side of the board's input reports, as Linux hidraw keeps them:
// each open handle has its own queue, bounded at kCapacity reports; a report that finds
// a queue full is lost to that handle (the oldest are kept), and one sent while no
// handle is open is lost altogether.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "sim/board_model.h"

namespace quorvix::sim {

class InputQueues {
public:
    static constexpr std::size_t kCapacity = 64;
    using Handle = std::uint64_t;

    explicit InputQueues(BoardModel& board) : board_(board) {}

    // A handle on the identity's present arrival; its queue starts empty.
    Handle open(Identity identity);
    void close(Handle handle);
    // The handle is about to write a report: what the board sent before it is older than
    // what it sends in answer.
    void beforeWrite(Handle handle);
    // Brings the identity's reports up to now and takes the oldest of the handle's queue.
    std::optional<Report> take(Handle handle);

    // Reports read that the board had sent before the reading handle's latest write.
    std::size_t staleReads() const { return staleReads_; }

private:
    struct Queued {
        Report report;
        std::uint64_t serial;
        std::uint64_t writesBefore;  // the handle's writes when the report came
    };
    struct Entry {
        Identity identity;
        std::uint64_t generation;
        std::deque<Queued> queue;
        std::uint64_t writes = 0;
    };

    void pump(Identity identity);
    bool live(const Entry& entry);

    BoardModel& board_;
    std::map<Handle, Entry> handles_;
    Handle next_ = 1;
    std::size_t staleReads_ = 0;
};

}  // namespace quorvix::sim
