// The simulated board as a HID backend, among unrelated devices, some of which can't be
// opened. It hands back reports as hidapi does and keeps the report buffers' layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform.h"
#include "sim/board_model.h"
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
    SimHidBackend(BoardModel* board, Clock& clock, std::uint32_t frameUs = 0);

    // Other devices are listed before the board's identities.
    void addOtherDevice(OtherDevice device) { others_.push_back(std::move(device)); }

    std::vector<HidDeviceInfo> enumerate() override;
    HidOpenResult open(const HidDeviceInfo& info) override;

    std::size_t enumerations() const { return enumerations_; }
    std::size_t opens() const { return opens_; }

private:
    BoardModel* board_;
    Clock& clock_;
    std::uint32_t frameUs_;
    std::vector<OtherDevice> others_;
    std::size_t enumerations_ = 0;
    std::size_t opens_ = 0;
};

}  // namespace quorvix::sim
