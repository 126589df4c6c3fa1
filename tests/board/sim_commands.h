// The commands that the simulated board took, named, for tests to compare.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/app_interface.h"
#include "sim/board_model.h"

namespace quorvix::testing {

// Names a frame by its kind in byte 1 and, for kind 0x03, by byte 3. Any frame other than a
// product code or a data line must hold at least four bytes, because byte 3 is read.
inline std::string CommandName(const std::vector<std::uint8_t>& frame) {
    char text[32];
    if (frame[1] == 0x01) return "product code";
    if (frame[1] == 0x02) return "data line";
    if (frame[1] == 0x03 && frame[3] == 0x41) return "start A";
    if (frame[1] == 0x03 && frame[3] == 0x42) return "burn B";
    // Every other frame, whatever its kind byte, is named "quit" followed by byte 3 as two
    // lower-case hex digits. For example, byte 3 = 0x41 under kind 0x04 gives "quit 41".
    std::snprintf(text, sizeof text, "quit %02x", frame[3]);
    return text;
}

// Gives one name per received frame, in the order that board.app() keeps them, as the identity
// name, ": " and the command name.
inline std::vector<std::string> Received(const sim::BoardModel& board) {
    std::vector<std::string> names;
    for (const auto& taken : board.app().received()) {
        names.push_back(std::string(sim::IdentityName(taken.identity)) + ": " +
                        CommandName(taken.frame));
    }
    return names;
}

}  // namespace quorvix::testing
