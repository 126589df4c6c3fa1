/*
 * Runs a board update either on the session's own board or, under --all, on every attached board
 * whose identity matches the update. RunOnEveryBoard enumerates and filters the boards and
 * announces each one to the chosen BoardEvents front-end. It then starts one jthread per board.
 * Each worker locks its board unless the session has simulated boards, builds its own Context with
 * the session's settings and download state, opens a log for that board and runs the operation
 * through Runner::run. Outcomes are filled by index, so each thread writes only its own slot. The
 * summary is given only after every thread has been joined.
 */
#include "cli/all_boards.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "cli/board_events.h"
#include "cli/board_selection.h"
#include "cli/command.h"
#include "cli/json_events.h"
#include "cli/progress_lines.h"
#include "cli/session.h"
#include "cli/worker_host.h"
#include "diag/diag.h"
#include "usb/board_choice.h"
#include "usb/product_table.h"

namespace quorvix::cli {

namespace {

// A board counts for bootLoader when any of its interfaces has the boot loader's VID:PID, and for
// application when any interface has another VID:PID, so a board that shows both identities
// matches either one.
bool Wanted(const AttachedBoard& board, BoardsWanted wanted) {
    if (wanted == BoardsWanted::any) return true;
    return std::any_of(board.interfaces.begin(), board.interfaces.end(), [&](const auto& info) {
        const bool bootLoader = VidPid{info.vendorId, info.productId} == VIDPID_LDROM;
        return bootLoader == (wanted == BoardsWanted::bootLoader);
    });
}

// What the workers take over from the session: the settings and the download that was
// done once for all of them.
void ShareSessionState(const Context& from, Context& to) {
    to.betaMode = from.betaMode;
    to.quietAlerts = from.quietAlerts;
    to.downloadDone = from.downloadDone;
    to.onlineVersionShown = from.onlineVersionShown;
    to.versionLookup = from.versionLookup;
    to.expectedFinalCkSum = from.expectedFinalCkSum;
    to.latestVersion = from.latestVersion;
}

// The file is named log-<FileNameOfId(id)>.htm; when logDir is empty it is a bare relative name,
// which resolves against the current directory.
std::string LogPathFor(const Options& options, const std::string& id) {
    const std::string name = "log-" + FileNameOfId(id) + ".htm";
    return options.logDir.empty() ? name : (std::filesystem::path(options.logDir) / name).string();
}

class Runner {
public:
    Runner(Session& session, const BoardUpdate& update, BoardEvents& events)
        : session_(session), update_(update), events_(events) {}

    // Runs the operation on the context and fills in the board's outcome.
    void run(Context& ctx, const WorkerHost* host, BoardRun& outcome) const {
        // Time is read from the session clock in microseconds, so a run of 2,500,000 us is
        // reported as 2.5 seconds.
        const std::uint64_t start = session_.clock().nowUs();
        outcome.ok = update_.operation(ctx) == 1;
        outcome.seconds = static_cast<double>(session_.clock().nowUs() - start) / 1e6;
        // The checksum is read from the context after the operation, so it is whatever the
        // operation left in expectedFinalCkSum, and it is reported only for a successful operation
        // that confirms checksums.
        if (outcome.ok && update_.confirmsChecksum) outcome.finalChecksum = ctx.expectedFinalCkSum;
        // A failure is explained by the host's last alert; when no host is given, failure stays
        // empty.
        if (!outcome.ok && host != nullptr) {
            outcome.failure =
                host->lastAlert().empty() ? "failed with no alert" : host->lastAlert();
        }
        events_.result(outcome);
    }

    // Runs on its own thread: the lock, the host and the context live on this thread's stack and
    // are released when the function returns, after the result has been reported.
    void worker(const std::string& id, BoardRun& outcome) const {
        outcome.id = id;
        std::unique_ptr<BoardLock> lock;
        // The lock is skipped when the session has simulated boards; a board that is already
        // locked ends only this worker, with a failed outcome, and the other boards carry on.
        if (session_.boards() == nullptr && LockBoard(id, lock) != kExitOk) {
            outcome.failure = "in use by another quorvix-update";
            events_.result(outcome);
            return;
        }
        WorkerHost host(events_, id);
        Context ctx(host, session_.clock(), session_.workerBus(id));
        ShareSessionState(session_.ctx(), ctx);
        // The worker's own context is pointed at this board; the session's context is left
        // untouched.
        ctx.boardId = id;
        outcome.log = LogPathFor(session_.options(), id);
        OpenLog(ctx, outcome.log);
        run(ctx, &host, outcome);
    }

private:
    Session& session_;
    const BoardUpdate& update_;
    BoardEvents& events_;
};

// Enumerates the HID devices once, turns them into boards and drops every board that Wanted
// rejects.
std::vector<AttachedBoard> BoardsToUpdate(Session& session, BoardsWanted wanted) {
    auto boards = AttachedBoards(session.ctx().hid.enumerate());
    std::erase_if(boards, [&](const AttachedBoard& board) { return !Wanted(board, wanted); });
    return boards;
}

// JSON output takes precedence over live progress lines; the progress lines get the board ids up
// front, in the same order as the workers' outcomes.
std::unique_ptr<BoardEvents> EventsFor(Session& session, const std::vector<AttachedBoard>& boards,
                                       bool terminal) {
    if (session.options().json) return std::make_unique<JsonEvents>(session.clock());
    std::vector<std::string> ids;
    ids.reserve(boards.size());
    for (const AttachedBoard& board : boards)
        ids.push_back(board.id);
    return std::make_unique<ProgressLines>(std::move(ids), terminal, session.clock());
}

int RunOnEveryBoard(Session& session, const BoardUpdate& update) {
    const auto boards = BoardsToUpdate(session, update.wanted);
    if (boards.empty()) {
        std::fprintf(stderr, "quorvix-update %.*s --all: no board to update is attached\n",
                     static_cast<int>(update.command.size()), update.command.data());
        return kExitFailed;
    }
    // The log folder is created once before any worker starts; the error code is discarded.
    if (!session.options().logDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(session.options().logDir, ec);
    }
    const auto events = EventsFor(session, boards, session.stderrIsTerminal());
    for (const AttachedBoard& board : boards) {
        events->found(board.id, IdentitiesOf(board), SerialOf(board));
    }
    const Runner runner(session, update, *events);
    std::vector<BoardRun> outcomes(boards.size());
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < boards.size(); ++i) {
            // i is captured by value so that each thread keeps its own index; boards, outcomes and
            // runner are captured by reference and outlive the threads because the block joins
            // them.
            workers.emplace_back([&, i] { runner.worker(boards[i].id, outcomes[i]); });
        }
    }
    events->summary(outcomes);
    const bool allOk =
        std::all_of(outcomes.begin(), outcomes.end(), [](const BoardRun& r) { return r.ok; });
    // A single failed board makes the whole command fail.
    return allOk ? kExitOk : kExitFailed;
}

}  // namespace

// Without --all the update runs on the session's context. With no JSON events, the operation's own
// result decides the exit status; otherwise Runner::run reports this one board's result through
// the session's JSON front-end and host.
int RunOnBoards(Session& session, const BoardUpdate& update) {
    if (session.options().all) return RunOnEveryBoard(session, update);
    Context& ctx = session.ctx();
    BoardEvents* events = session.jsonEvents();
    if (events == nullptr) return update.operation(ctx) == 1 ? kExitOk : kExitFailed;
    BoardRun outcome;
    outcome.id = ctx.boardId;
    session.jsonHost()->setBoard(ctx.boardId);
    Runner(session, update, *events).run(ctx, session.jsonHost(), outcome);
    return outcome.ok ? kExitOk : kExitFailed;
}

}  // namespace quorvix::cli
