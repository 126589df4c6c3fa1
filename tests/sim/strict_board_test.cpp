// The simulated board checks the host: each fault put into an otherwise sound host is
// caught as a violation of the protocol, whether or not the host noticed anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/mode_commands.h"
#include "isp/a_transfer.h"
#include "tests/sim/host_mutation.h"

namespace quorvix {
namespace {

using testing::HostMutation;
using testing::MutatedRig;
using Bytes = HostMutation::Bytes;

// An A image of `size` bytes whose final checksum the host expects.
int SendImage(Context& ctx, std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + 5);
        sum = static_cast<std::uint16_t>(sum + image[i]);
    }
    ctx.expectedFinalCkSum = sum;
    return SendImageA(ctx, image);
}

TEST(StrictBoard, CatchesEachFaultOfTheHostAsAViolation) {
    struct Case {
        const char* fault;
        const char* board;
        std::function<int(Context&)> run;
        std::size_t atWrite;
        std::function<void(Bytes&)> change;
        bool madeUpReply;
        std::string rule;  // how the first violation begins; empty: none
    };
    // Writes of a 200-byte image: the sync, the first packet, two continuation packets
    // (5 and 7) and the last packet; a 103-byte image has no continuation packet.
    const auto image200 = [](Context& ctx) { return SendImage(ctx, 200); };
    const auto image103 = [](Context& ctx) { return SendImage(ctx, 103); };
    const Case cases[] = {
        {"a sound host", "ldrom", image200, 0, nullptr, false, ""},
        {"a sound host's board commands", "app", QuitB, 0, nullptr, false, ""},
        {"a wrong sum byte in a board frame", "app", QuitB, 1, [](Bytes& f) { f[4] ^= 1; }, false,
         "sum 004d in bytes 4-5, not 004c"},
        {"the sync's repeated number one byte off", "ldrom", image200, 1,
         [](Bytes& f) { std::rotate(f.begin() + 9, f.begin() + 13, f.begin() + 14); }, false,
         "CMD_SYNC_PACKNO: bytes 9-12 do not repeat the packet number"},
        {"a skipped packet number", "ldrom", image200, 3, [](Bytes& f) { f[5] += 2; }, false,
         "packet number 7, expected 5"},
        {"a packet sent before the reply was read", "ldrom", image200, 3, nullptr, true,
         "a packet sent before the host read the reply to the one before"},
        {"a non-zero padding byte after the image", "ldrom", image103, 3,
         [](Bytes& f) { f[64] = 1; }, false, "last packet's padding: byte 64 is 01, not 00"},
        {"a non-zero padding byte in a board frame", "app", QuitB, 1, [](Bytes& f) { f[31] = 1; },
         false, "padding: byte 31 is 01, not 00"},
        {"a board frame one byte short", "app", QuitB, 1, [](Bytes& f) { f.pop_back(); }, false,
         "a frame of 31 bytes, not 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        MutatedRig t(c.board);
        t.host.atWrite = c.atWrite;
        t.host.change = c.change;
        t.host.madeUpReply = c.madeUpReply;
        static_cast<void>(c.run(t.ctx()));
        const auto violations = t.rig.board->takeViolations();
        if (c.rule.empty()) {
            EXPECT_TRUE(violations.empty());
            continue;
        }
        ASSERT_FALSE(violations.empty());
        EXPECT_EQ(violations[0].rule.substr(0, c.rule.size()), c.rule)
            << sim::DescribeViolation(violations[0]);
    }
}

}  // namespace
}  // namespace quorvix
