// A context on a virtual clock and a recording host, talking to a simulated board, with
// its log in a file of its own. Every protocol violation that the board saw and the test
// did not take (board->takeViolations()) fails the test.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/context.h"
#include "sim/board_model.h"
#include "sim/sim_hid_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"

namespace quorvix::testing {

// An empty folder of its own under the system's temporary folder.
std::filesystem::path FreshDir();

class Rig {
public:
    // board: as --sim names them ("none", "app", "ldrom", ...), or a config of its own.
    explicit Rig(const std::string& board = "none");
    explicit Rig(sim::BoardConfig config);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The whole log written so far.
    std::string logText() const;
    std::filesystem::path dir() const { return dir_; }

    VirtualClock clock;
    RecordingHost host;
    std::unique_ptr<sim::BoardModel> board;
    std::unique_ptr<sim::SimHidBackend> hid;
    std::unique_ptr<Context> ctx;

private:
    std::filesystem::path dir_;
};

}  // namespace quorvix::testing
