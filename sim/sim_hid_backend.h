// The simulated board as a HID backend, among unrelated devices, some of which can't be
// opened. It hands back reports as hidapi does and keeps the report buffers' layout; each
// handle reads from its own queue, as the operating system keeps them (InputQueues).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "sim/board_model.h"
#include "sim/input_queues.h"
#include "usb/hid.h"

namespace quorvix::sim {

struct OtherDevice {
    HidDeviceInfo info;
    bool openable = true;
};

class SimHidBackend final : public HidBackend {
public:
    // board may be null: then only the other devices are present. With frameUs above 0
    // every report transfer waits for the start of the next frame of that length, as an
    // interrupt endpoint polled every frameUs would.
    // port names where the board is plugged in: it prefixes its interfaces' paths, so that
    // several boards' paths differ, and stays the same across their arrivals.
    SimHidBackend(BoardModel* board, Clock& clock, std::uint32_t frameUs = 0,
                  std::string port = {});

    // Other devices are listed before the board's identities.
    void addOtherDevice(OtherDevice device) { others_.push_back(std::move(device)); }

    // Each arrival of an identity is listed under a path of its own, as a device that
    // re-enumerates gets a new node.
    std::vector<HidDeviceInfo> enumerate() override;
    HidOpenResult open(const HidDeviceInfo& info) override;

    std::size_t enumerations() const { return enumerations_; }
    std::size_t opens() const { return opens_; }
    // Reports that a handle read although the board had sent them before the handle's
    // latest write.
    std::size_t staleReads() const { return queues_ ? queues_->staleReads() : 0; }

private:
    BoardModel* board_;
    Clock& clock_;
    std::uint32_t frameUs_;
    std::string port_;
    std::unique_ptr<InputQueues> queues_;
    std::vector<OtherDevice> others_;
    std::size_t enumerations_ = 0;
    std::size_t opens_ = 0;
};

}  // namespace quorvix::sim
