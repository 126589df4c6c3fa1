// Presents the simulated board as real HID devices: one virtual device per identity
// that the model has on the bus, made and taken away as the board enumerates, with the
// reports translated between the wire and the model's layout (report id first always).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/board_model.h"
#include "sim/uhid_device.h"

namespace quorvix::sim {

// The report layout that each identity declares to the host.
VirtualHidDescription DescriptionFor(const BoardModel& board, Identity identity);

class UhidPresenter {
public:
    using Factory = std::function<std::unique_ptr<VirtualHidDevice>(const VirtualHidDescription&,
                                                                    std::string&)>;
    // A full-speed interrupt endpoint is polled once per 1 ms frame: the longest a turn
    // should wait for the host.
    static constexpr std::uint32_t kPollIntervalUs = 1000;

    // port: the board's devices' phys, the same for each of its arrivals.
    UhidPresenter(BoardModel& board, Factory factory, std::string port = "sim-1");

    // One turn: devices follow the model's presence, the host's output reports go to the
    // model, and a due input report goes to each device that the host has open. False
    // with the reason when a device can't be made.
    bool step(std::string& error);

    // The descriptors of the present devices, to wait on between turns.
    std::vector<int> pollFds() const;
    // No device is open and nothing has come from the host for this long.
    bool idleForUs(std::uint64_t us);
    // Lines that tell what happened (arrivals, departures, the host's protocol
    // violations), taken once.
    std::vector<std::string> takeNotes();
    // The host's protocol violations so far.
    std::size_t violations() const { return violations_; }

private:
    struct Slot {
        std::unique_ptr<VirtualHidDevice> device;
        std::uint64_t generation = 0;
        bool open = false;
    };

    bool follow(Identity identity, Slot& slot, std::string& error);
    void takeEvents(Identity identity, Slot& slot);
    void sendDueInput(Identity identity, Slot& slot);

    BoardModel& board_;
    Factory factory_;
    std::string port_;
    std::array<Slot, kIdentities.size()> slots_{};
    std::uint64_t lastActivityUs_;
    std::vector<std::string> notes_;
    std::size_t violations_ = 0;
};

}  // namespace quorvix::sim
