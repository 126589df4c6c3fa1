/*
 * Builds a session's traffic files. It opens the JSON-lines recorder and the pcap writer only for
 * the names given, and collects each one that opened as a call sink. When at least one sink
 * exists, the backend is wrapped in a HidTap that feeds them.
 */
#include "usb/traffic_files.h"

#include <chrono>
#include <vector>

namespace quorvix {

namespace {

std::uint64_t UnixNowUs() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

}  // namespace

std::unique_ptr<TrafficFiles> TrafficFiles::Open(const TrafficFileNames& names, HidBackend& backend,
                                                 Clock& clock, std::string_view program,
                                                 std::string_view backendName, std::string& error) {
    std::unique_ptr<TrafficFiles> files(new TrafficFiles(backend));
    std::vector<HidCallSink*> sinks;
    if (!names.record.empty()) {
        if (!files->recorder_.open(names.record, program, backendName)) {
            // Returning null destroys the partly built object, and the recorder's destructor
            // closes any recording already created.
            error = "--record " + files->recorder_.error();
            return nullptr;
        }
        sinks.push_back(&files->recorder_);
    }
    if (!names.pcap.empty()) {
        files->pcap_ = std::make_unique<PcapWriter>(UnixNowUs());
        if (!files->pcap_->open(names.pcap)) {
            error = "--pcap " + files->pcap_->error();
            return nullptr;
        }
        sinks.push_back(files->pcap_.get());
    }
    // With no sinks there is no tap, and backend() hands out the wrapped backend directly.
    if (!sinks.empty()) files->tap_ = std::make_unique<HidTap>(backend, clock, std::move(sinks));
    return files;
}

bool TrafficFiles::close(std::string& error) {
    // A recorder that was never opened returns true here, so leaving the recording out counts as
    // success.
    const bool recorded = recorder_.close();
    const bool captured = pcap_ == nullptr || pcap_->close();
    if (!recorded) error = "--record: " + recorder_.error();
    // When both files fail, the pcap message replaces the recording's.
    if (!captured) error = "--pcap: " + pcap_->error();
    return recorded && captured;
}

}  // namespace quorvix
