// A board that answers from a recording of a session's HID traffic. The host's calls must
// come in the recorded order and its writes must equal the recorded reports byte for byte;
// the first difference is kept (with the record's line and both reports in hex) and from
// then on the board is gone: every call fails. Reads give the recorded reports, time-outs
// and failures come back as recorded, and calls answer at once unless the recorded timing
// is kept; a time-out always lasts the time-out the host asks for, as a real one does, so
// that the host's waits see the time pass that they count.
//
// A search repeats its enumerations, and a wait its reads of a board that has left the bus,
// a number of times that depends on time: the host may make more or fewer of them than the
// recording holds. A surplus one is answered from the nearest recorded one, and recorded
// ones that the host skips are passed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "sim/recording.h"
#include "usb/hid.h"

namespace quorvix::sim {

class ReplayBackend final : public HidBackend {
public:
    // source names the recording in the texts; keepTiming makes every call last as long
    // as it did in the recording.
    ReplayBackend(std::vector<RecordedCall> calls, std::string source, Clock& clock,
                  bool keepTiming);
    ~ReplayBackend() override;

    std::vector<HidDeviceInfo> enumerate() override;
    HidOpenResult open(const HidDeviceInfo& info) override;

    // Once the host is done and has closed its devices: calls the recording holds beyond
    // the host's last one are a difference too.
    void finish();
    // The first difference between the host's calls and the recording, or empty.
    const std::string& difference() const;

    // Shared with the devices, which may outlive the backend.
    class Player;

private:
    std::shared_ptr<Player> player_;
};

}  // namespace quorvix::sim
