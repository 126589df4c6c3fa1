// A session's HID reports as a pcap capture that Wireshark and tshark read as USB
// interrupt transfers: link type 220 (Linux USB with the 64-byte memory-mapped header),
// a submit event and a completion event for each report, OUT reports on endpoint 0x01 and
// IN reports on 0x81, each board under a device address of its own on bus 1 (the first
// board seen is address 1). Reports travel as on the wire: a report of an interface
// without numbered reports (id 0) without its id byte. A board's first open brings a
// made-up exchange of its descriptors (its ids, one HID interface with those two
// endpoints), so that Wireshark shows the reports as HID data. Enumerations, closes,
// time-outs and failed reads carry no transfer and are left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "usb/hid_call.h"

namespace quorvix {

class PcapWriter final : public HidCallSink {
public:
    // startUnixUs: the session's start as microseconds since 1970, the base of the
    // packets' times.
    explicit PcapWriter(std::uint64_t startUnixUs) : startUnixUs_(startUnixUs) {}
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;
    ~PcapWriter() override { close(); }

    // Creates or empties the file and writes the file header; false with the reason in
    // error().
    bool open(const std::string& path);
    void record(const HidCall& call) override;
    // False, with the reason in error(), when a packet could not be written.
    bool close();
    const std::string& error() const { return error_; }

private:
    enum class Event : char { submit = 'S', complete = 'C' };
    struct Packet {
        Event event;
        std::uint8_t endpoint;
        std::uint64_t atUs;
        std::int32_t status;
        std::uint32_t length;
        std::span<const std::uint8_t> data;        // what follows the header
        std::span<const std::uint8_t> setup = {};  // a control transfer's setup packet
    };
    void describe(const HidCall& open);
    void controlIn(std::uint8_t device, std::span<const std::uint8_t> setup,
                   std::span<const std::uint8_t> data, std::uint64_t atUs);
    void writePacket(std::uint8_t device, const Packet& packet);
    void write(const std::vector<std::uint8_t>& bytes);
    std::uint8_t deviceOf(std::string_view board);

    std::uint64_t startUnixUs_;
    std::FILE* file_ = nullptr;
    std::string error_;
    std::uint64_t urbId_ = 0;
    std::map<std::string, std::uint8_t, std::less<>> devices_;
    std::set<std::string, std::less<>> described_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace quorvix
