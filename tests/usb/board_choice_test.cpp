/*
 * Tests how attached HID interfaces are grouped into boards and named, and that a chosen board id
 * confines the operations to that one board. AttachedBoards, ResolveBoardId, FileNameOfId and
 * BoardIdOf are checked on fixed listings. Bench puts simulated boards on a virtual clock behind a
 * Context, so UpdateA and OpenDeviceUsb act on a bus listing whose ports have names like sim-2.
 */
#include <gtest/gtest.h>

#include "isp/update_a.h"
#include "sim/board_set.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_clock.h"
#include "usb/board_choice.h"
#include "usb/open_device.h"

namespace quorvix {
namespace {

std::vector<std::string> Ids(const std::vector<AttachedBoard>& boards) {
    std::vector<std::string> ids;
    for (const AttachedBoard& board : boards)
        ids.push_back(board.id);
    return ids;
}

TEST(AttachedBoards, GroupsTheBoardsInterfacesByPortInTheSystemsOrder) {
    const std::vector<HidDeviceInfo> listed = {
        {"/dev/hidraw0", 0x046D, 0xC52B, "1-1", ""},    // a mouse: no board
        {"/dev/hidraw1", 0x045E, 0x02D1, "1-4", "A1"},  // application
        {"/dev/hidraw2", 0x0C12, 0x1CF7, "1-4", "A1"},  // its X1 interface
        {"/dev/hidraw1", 0x045E, 0x02D1, "1-4", "A1"},  // a second collection
        {"/dev/hidraw3", 0x0416, 0xA316, "1-3.1", ""},  // a boot loader
        {"/dev/hidraw4", 0x045E, 0x028E, "", ""},       // no port known
    };
    // Boards come in order of first appearance. An entry with no port is named by its path, and
    // the mouse is left out.
    const auto boards = AttachedBoards(listed);
    EXPECT_EQ(Ids(boards), (std::vector<std::string>{"1-4", "1-3.1", "/dev/hidraw4"}));
    ASSERT_EQ(boards.size(), 3u);
    // The 1-4 board lists hidraw1 twice; the repeated path counts once, which gives two
    // interfaces.
    EXPECT_EQ(boards[0].interfaces.size(), 2u);
}

TEST(ResolveBoardId, TakesAnIdOrASerialNumber) {
    const auto boards = AttachedBoards({{"/dev/hidraw1", 0x045E, 0x02D1, "1-4", "SN-7"},
                                        {"/dev/hidraw3", 0x0416, 0xA316, "1-3", ""}});
    EXPECT_EQ(ResolveBoardId(boards, "1-3"), "1-3");
    // A serial number resolves to the port of the board that carries it.
    EXPECT_EQ(ResolveBoardId(boards, "SN-7"), "1-4");
    // A board that is yet to arrive is named by its port.
    EXPECT_EQ(ResolveBoardId(boards, "2-1"), "2-1");
}

TEST(FileNameOfId, KeepsPortsAndEscapesTheRestUnambiguously) {
    EXPECT_EQ(FileNameOfId("1-3.1"), "1-3.1");
    // Other characters become an underscore and two hex digits, '/' as _2F. The underscore itself
    // is escaped too, as _5F, so a name that already holds _2F cannot come out the same as one
    // holding '/'.
    EXPECT_EQ(FileNameOfId("/dev/hidraw3"), "_2Fdev_2Fhidraw3");
    EXPECT_NE(FileNameOfId("a/b"), FileNameOfId("a_b"));
    EXPECT_EQ(FileNameOfId("a_b"), "a_5Fb");
}

// Several simulated boards on a virtual clock, and a context on their bus.
struct Bench {
    explicit Bench(const std::string& boards) {
        std::string error;
        auto configs = sim::ParseBoardList(boards, error);
        set = std::make_unique<sim::BoardSet>(std::move(*configs), clock, 0);
        ctx = std::make_unique<Context>(host, clock, set->bus());
    }
    testing::VirtualClock clock;
    testing::RecordingHost host;
    std::unique_ptr<sim::BoardSet> set;
    std::unique_ptr<Context> ctx;
};

TEST(ChosenBoard, TheOperationsWorkOnThatBoardAlone) {
    Bench bench("ldrom*3");
    // sim-2 is the second board, board(1), and only its APROM gets written.
    bench.ctx->boardId = "sim-2";
    ASSERT_EQ(UpdateA(*bench.ctx, "rc"), 1);
    EXPECT_TRUE(bench.set->board(0).aprom.empty());
    EXPECT_FALSE(bench.set->board(1).aprom.empty());
    EXPECT_TRUE(bench.set->board(2).aprom.empty());
}

TEST(ChosenBoard, AnAbsentBoardIsNotFoundThoughOthersAre) {
    Bench bench("ldrom*2");
    bench.ctx->boardId = "sim-9";
    EXPECT_EQ(OpenDeviceUsb(*bench.ctx, VIDPID_LDROM), nullptr);
    // With no board chosen, any matching board may be found.
    bench.ctx->boardId.clear();
    EXPECT_NE(OpenDeviceUsb(*bench.ctx, VIDPID_LDROM), nullptr);
}

TEST(BoardSet, ABoardKeepsItsPortWhenItComesBackUnderAnotherIdentity) {
    Bench bench("app,app");
    sim::BoardModel& second = bench.set->board(1);
    const auto before = bench.set->bus().enumerate();
    second.leaveBus(sim::Identity::application);
    second.arriveAfter(sim::Identity::ldrom, 0);
    const auto after = bench.set->bus().enumerate();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].port, "sim-2");
    EXPECT_EQ(after[1].productId, VIDPID_LDROM.productId);
    // The path changes with the identity, but the port and BoardIdOf stay the same, so the board
    // that came back is still the same board.
    EXPECT_NE(after[1].path, before[1].path);
    EXPECT_EQ(BoardIdOf(after[1]), BoardIdOf(before[1]));
}

}  // namespace
}  // namespace quorvix
