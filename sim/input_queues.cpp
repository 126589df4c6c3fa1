/*
 * Keeps each open handle's queue of the board's input reports, filled lazily: open, beforeWrite
 * and take first call pump. pump copies each report the board sends for an identity into every
 * live handle's queue that has room, then returns how many handles took it. A handle is live only
 * while its identity is present with the generation seen at open.
 */
#include "sim/input_queues.h"

namespace quorvix::sim {

bool InputQueues::live(const Entry& entry) {
    return board_.isPresent(entry.identity) &&
           board_.generation(entry.identity) == entry.generation;
}

InputQueues::Handle InputQueues::open(Identity identity) {
    pump(identity);  // what was sent before the open is not the new handle's
    const Handle handle = next_++;
    handles_.emplace(handle, Entry{identity, board_.generation(identity), {}, 0});
    return handle;
}

void InputQueues::close(Handle handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    // Only a live handle hands its unread reports back to the board as unconsumed; a handle from
    // an earlier arrival drops them without telling the board.
    if (live(found->second)) {
        for (const Queued& queued : found->second.queue)
            board_.consumed(found->second.identity, queued.serial, false);
    }
    handles_.erase(found);
}

void InputQueues::beforeWrite(Handle handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    pump(found->second.identity);
    ++found->second.writes;
}

void InputQueues::pump(Identity identity) {
    board_.sendReports(identity, [&](const Report& report, std::uint64_t serial) {
        std::size_t taken = 0;
        for (auto& [handle, entry] : handles_) {
            // A full queue just skips this report, so the oldest reports stay queued and a report
            // no handle takes is returned with a count of 0.
            if (entry.identity != identity || !live(entry) || entry.queue.size() >= kCapacity) {
                continue;
            }
            entry.queue.push_back({report, serial, entry.writes});
            ++taken;
        }
        return taken;
    });
}

std::optional<Report> InputQueues::take(Handle handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return std::nullopt;
    Entry& entry = found->second;
    pump(entry.identity);
    if (entry.queue.empty()) return std::nullopt;
    Queued oldest = std::move(entry.queue.front());
    entry.queue.pop_front();
    // A report queued before the handle's latest write counts as stale: for example, one queued at
    // writes 2 and taken after a third write.
    if (oldest.writesBefore < entry.writes) ++staleReads_;
    board_.consumed(entry.identity, oldest.serial, true);
    return std::move(oldest.report);
}

}  // namespace quorvix::sim
