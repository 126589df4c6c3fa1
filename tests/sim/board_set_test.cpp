/*
 * Checks ParseBoardList and AddBoardFault. A board list is made of comma-separated names, each
 * with an optional "*count", and the total must be from 1 to 16. Unknown names and bad counts are
 * refused with a fixed message. Serial numbers count from 1 in list order. A fault with an "n:"
 * prefix goes to board n, counted from 1; a fault without a prefix goes to every board.
 */
#include <gtest/gtest.h>

#include "sim/board_set.h"

namespace quorvix::sim {
namespace {

TEST(ParseBoardList, NamesCountsAndLists) {
    struct Case {
        const char* text;
        std::size_t boards;  // 0: refused
        const char* error;
    };
    const Case cases[] = {
        {"ldrom", 1, ""},
        {"ldrom*4", 4, ""},
        {"ldrom,ldrom,app", 3, ""},
        {"app*2,x1", 3, ""},
        {"ldrom*16", 16, ""},
        {"ldrom*17", 0, "the simulated boards number 1 to 16"},
        {"ldrom*8,app*9", 0, "the simulated boards number 1 to 16"},
        {"ldrom*0", 0, "the simulated boards number 1 to 16"},
        {"ldrom*", 0, "the simulated boards number 1 to 16"},
        {"ldrom*2x", 0, "the simulated boards number 1 to 16"},
        {"ldrom,", 0, "unknown simulated board: "},
        {"lrdom", 0, "unknown simulated board: lrdom"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto boards = ParseBoardList(c.text, error);
        EXPECT_EQ(boards ? boards->size() : 0, c.boards) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ParseBoardList, EachBoardHasItsOwnSerialNumber) {
    std::string error;
    const auto boards = ParseBoardList("app*2", error);
    ASSERT_TRUE(boards);
    EXPECT_EQ((*boards)[0].serial, "QPU-SIM-1");
    EXPECT_EQ((*boards)[1].serial, "QPU-SIM-2");
}

TEST(AddBoardFault, GoesToOneBoardOrToEvery) {
    std::string error;
    auto boards = *ParseBoardList("ldrom*3", error);
    // "2:" picks the second board, index 1, and "@100" sets the fault's argument that arg() reads
    // back.
    ASSERT_TRUE(AddBoardFault(boards, "2:no-reply@100", error)) << error;
    ASSERT_TRUE(AddBoardFault(boards, "bad-final", error)) << error;
    EXPECT_FALSE(boards[0].faults.has("no-reply"));
    EXPECT_EQ(boards[1].faults.arg("no-reply"), 100u);
    EXPECT_FALSE(boards[2].faults.has("no-reply"));
    for (const BoardConfig& board : boards)
        EXPECT_TRUE(board.faults.has("bad-final"));
    // Board numbers outside 1 to 3, a prefix that is not a number, and an unknown fault name are
    // all refused.
    for (const char* wrong : {"4:bad-final", "0:bad-final", "x:bad-final", "2:no-such"}) {
        EXPECT_FALSE(AddBoardFault(boards, wrong, error)) << wrong;
    }
}

}  // namespace
}  // namespace quorvix::sim
