/*
 * Checks BoardLock across processes. The test points QUORVIX_RUNTIME_DIR at a fresh folder, takes
 * locks in this process, and asks a forked child what Take gives it for the same id or another id.
 * It also checks that Take fails rather than use a folder others can write or a symbolic link in
 * the lock file's place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/rig.h"
#include "usb/board_lock.h"

namespace quorvix {
namespace {

class BoardLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::FreshDir() / "run";
        setenv("QUORVIX_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { unsetenv("QUORVIX_RUNTIME_DIR"); }

    // What another process gets when it asks for the board's lock. The child can't wait:
    // an alarm ends one that does.
    static BoardLockStatus OtherProcessTakes(const std::string& id) {
        // The child reports Take's status as its exit code. If Take blocks, the alarm signal kills
        // the child after 5 seconds, WIFEXITED is false and the test fails.
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            _exit(static_cast<int>(BoardLock::Take(id).status));
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "the second process waited for the lock";
        return static_cast<BoardLockStatus>(WEXITSTATUS(status));
    }

    std::filesystem::path dir_;
};

TEST_F(BoardLockTest, ASecondProcessIsRefusedAtOnceUntilTheFirstLetsGo) {
    auto first = BoardLock::Take("1-3.1");
    ASSERT_EQ(first.status, BoardLockStatus::held) << first.detail;
    // Locks are per id: the same id is busy while first holds it, another id is free, and
    // resetting the lock frees the first id.
    EXPECT_EQ(OtherProcessTakes("1-3.1"), BoardLockStatus::busy);
    EXPECT_EQ(OtherProcessTakes("1-3.2"), BoardLockStatus::held);
    first.lock.reset();
    EXPECT_EQ(OtherProcessTakes("1-3.1"), BoardLockStatus::held);
}

TEST_F(BoardLockTest, AFolderOthersCanWriteIsNoPlaceForLocks) {
    std::filesystem::create_directories(dir_);
    chmod(dir_.c_str(), 0777);
    EXPECT_EQ(BoardLock::Take("1-3").status, BoardLockStatus::failed);
}

TEST_F(BoardLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    std::filesystem::create_directories(dir_);
    // Mode 0700 passes the folder check, so only the link can make Take fail; nothing may be
    // created at the link's target.
    chmod(dir_.c_str(), 0700);
    const auto target = dir_.parent_path() / "target";
    std::filesystem::create_symlink(target, dir_ / LockFileName("1-3"));
    EXPECT_EQ(BoardLock::Take("1-3").status, BoardLockStatus::failed);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace quorvix
