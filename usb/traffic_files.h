// The recording and the capture of a session's HID traffic that a front-end's options ask
// for, taken in front of the backend the session uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "usb/hid.h"
#include "usb/hid_tap.h"
#include "usb/pcap_writer.h"
#include "usb/traffic_recorder.h"

namespace quorvix {

struct TrafficFileNames {
    std::string record;  // the JSON-lines recording, or empty
    std::string pcap;    // the capture, or empty
};

class TrafficFiles {
public:
    // Null, with the reason in error, when a file can't be created. program and
    // backendName go into the recording's header.
    static std::unique_ptr<TrafficFiles> Open(const TrafficFileNames& names, HidBackend& backend,
                                              Clock& clock, std::string_view program,
                                              std::string_view backendName, std::string& error);
    TrafficFiles(const TrafficFiles&) = delete;
    TrafficFiles& operator=(const TrafficFiles&) = delete;

    // The backend the session is to use: the tap, or the backend itself when no file was
    // asked for. Devices opened through it must be closed before close().
    HidBackend& backend() { return tap_ ? *tap_ : backend_; }
    // Ends both files; false with the reason in error when either lost a line.
    bool close(std::string& error);

private:
    explicit TrafficFiles(HidBackend& backend) : backend_(backend) {}

    HidBackend& backend_;
    TrafficRecorder recorder_;
    std::unique_ptr<PcapWriter> pcap_;
    std::unique_ptr<HidTap> tap_;
};

}  // namespace quorvix
