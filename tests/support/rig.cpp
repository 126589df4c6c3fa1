#include "tests/support/rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "diag/diag.h"

namespace quorvix::testing {

std::filesystem::path FreshDir() {
    static std::atomic<int> counter{0};
    static const unsigned run = std::random_device{}();
    auto dir = std::filesystem::temp_directory_path() /
               ("quorvix-test-" + std::to_string(run) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Rig::Rig(const std::string& boardName) : Rig(*sim::BoardConfigFor(boardName)) {}

Rig::Rig(sim::BoardConfig config) : dir_(FreshDir()) {
    board = std::make_unique<sim::BoardModel>(std::move(config), clock);
    hid = std::make_unique<sim::SimHidBackend>(board.get(), clock);
    ctx = std::make_unique<Context>(host, clock, *hid);
    OpenLog(*ctx, (dir_ / kLogFileName).string());
}

// A test that means to break the protocol takes the violations it expects first.
Rig::~Rig() {
    for (const sim::Violation& violation : board->violations())
        ADD_FAILURE() << "the simulated board saw a violation: "
                      << sim::DescribeViolation(violation);
    ctx.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string Rig::logText() const {
    // Text mode, as the log is written: "\n" stands for the platform's line end.
    std::ifstream file(dir_ / kLogFileName);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace quorvix::testing
