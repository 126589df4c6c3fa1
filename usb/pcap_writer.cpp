/*
 * Turns the HID calls it receives into pcap records in the Linux memory-mapped USB format. Opening
 * a file writes the file header. Each write and each successful read then becomes a submit record
 * and a complete record that share one URB id. A board's first open adds two made-up
 * GET_DESCRIPTOR control exchanges built from its ids. Every record is assembled in buffer_ by
 * writePacket and passed to write, which stops after the first failure and keeps its reason in
 * error_ for open and close to report.
 */
#include "usb/pcap_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace quorvix {

namespace {

// Written little-endian by Put like every other field, so readers take the file's byte order from
// it.
constexpr std::uint32_t kPcapMagic = 0xa1b2c3d4;
constexpr std::uint32_t kLinkTypeUsbLinuxMmapped = 220;
constexpr std::uint32_t kSnapLength = 65535;
constexpr std::size_t kUsbHeaderSize = 64;
constexpr std::uint8_t kTransferInterrupt = 1;
constexpr std::uint8_t kTransferControl = 2;
constexpr std::uint8_t kEndpointControlIn = 0x80;
constexpr std::uint8_t kEndpointOut = 0x01;
constexpr std::uint8_t kEndpointIn = 0x81;
constexpr std::uint16_t kBus = 1;
constexpr std::int32_t kStatusInProgress = -115;  // -EINPROGRESS: a submitted URB
constexpr std::int32_t kStatusIoError = -5;       // -EIO
constexpr std::uint32_t kIntervalFrames = 1;
// flag_data: data follows, or none because this event of the transfer carries none.
constexpr std::uint8_t kDataPresent = 0;
// When an event carries no data, the flag gives its direction: '<' for IN and '>' for OUT.
constexpr std::uint8_t kNoDataIn = '<';
constexpr std::uint8_t kNoDataOut = '>';
constexpr std::uint8_t kNoSetup = '-';
constexpr std::uint8_t kSetupPresent = 0;
// GET_DESCRIPTOR requests for the device's and the configuration's descriptors.
constexpr std::array<std::uint8_t, 8> kGetDeviceDescriptor = {0x80, 0x06, 0x00, 0x01,
                                                              0x00, 0x00, 18,   0x00};
constexpr std::array<std::uint8_t, 8> kGetConfiguration = {0x80, 0x06, 0x00, 0x02,
                                                           0x00, 0x00, 41,   0x00};
// Device addresses are 7 bits wide; boards beyond the last share it.
constexpr std::uint8_t kLastDevice = 127;

// Appends the value low byte first: Put(out, 0x0102, 2) appends 02 01. bytes can be at most 8.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The report as the wire carries it: an unnumbered report has no id byte.
std::span<const std::uint8_t> OnTheWire(std::span<const std::uint8_t> report) {
    // A leading id byte of 0 is dropped, so {0x00, 0x10, 0x20} goes on the wire as {0x10, 0x20}. A
    // report that starts with a nonzero id stays whole, and so does an empty one.
    if (!report.empty() && report[0] == 0) return report.subspan(1);
    return report;
}

// A full-speed device with one configuration: its ids, nothing else known.
std::array<std::uint8_t, 18> DeviceDescriptor(const HidDeviceInfo& ids) {
    // Ids go low byte first, so vendor 0x1234 becomes 0x34, 0x12.
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return {18,
            1,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            lo(ids.vendorId),
            hi(ids.vendorId),
            lo(ids.productId),
            hi(ids.productId),
            0x00,
            0x01,
            0,
            0,
            0,
            1};
}

// One HID interface with an interrupt IN endpoint 0x81 and an interrupt OUT endpoint 0x01
// of 64 bytes, polled every frame.
constexpr std::array<std::uint8_t, 41> kConfiguration = {
    9, 2,    41,   0,    1,  1, 0,    0x80, 50,  // configuration
    9, 4,    0,    0,    2,  3, 0,    0,    0,   // interface: HID, no boot protocol
    9, 0x21, 0x11, 0x01, 0,  1, 0x22, 0,    0,   // HID 1.11, its report descriptor unknown
    7, 5,    0x81, 3,    64, 0, 1,               // endpoint IN
    7, 5,    0x01, 3,    64, 0, 1,               // endpoint OUT
};

}  // namespace

bool PcapWriter::open(const std::string& path) {
    // Closing first ends any capture still open. The error is cleared only afterwards, so a
    // failure from that close does not block the new file.
    close();
    error_.clear();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    buffer_.clear();
    // The 24-byte global header: magic, version 2.4, time zone, accuracy, snap length and link
    // type.
    Put(buffer_, kPcapMagic, 4);
    Put(buffer_, 2, 2);  // version 2.4
    Put(buffer_, 4, 2);
    Put(buffer_, 0, 4);  // time zone
    Put(buffer_, 0, 4);  // accuracy
    Put(buffer_, kSnapLength, 4);
    Put(buffer_, kLinkTypeUsbLinuxMmapped, 4);
    write(buffer_);
    // Returns false when the header could not be written; the file is left open in that case.
    return error_.empty();
}

void PcapWriter::record(const HidCall& call) {
    if (file_ == nullptr) return;
    // Only a successful open carries a handle. A failed open falls through and is dropped below,
    // because it is neither a write nor a read.
    if (call.kind == HidCallKind::open && call.handle != 0) return describe(call);
    const bool out = call.kind == HidCallKind::write;
    // Time-outs and failed reads carry no transfer and are dropped. A failed write is still
    // recorded, with -EIO in its completion.
    const bool in = call.kind == HidCallKind::read && call.status == HidStatus::ok;
    if (!out && !in) return;
    const std::uint8_t device = deviceOf(call.board);
    const std::span<const std::uint8_t> wire = OnTheWire(call.data);
    const auto length = static_cast<std::uint32_t>(wire.size());
    const std::uint64_t endUs = call.atUs + call.durationUs;
    // One id per transfer, shared by its submit and complete records.
    ++urbId_;
    // An OUT transfer carries its bytes on the submit record; an IN transfer carries them on the
    // complete record. Both completions are stamped at atUs + durationUs.
    if (out) {
        const std::int32_t status = call.status == HidStatus::ok ? 0 : kStatusIoError;
        writePacket(device,
                    {Event::submit, kEndpointOut, call.atUs, kStatusInProgress, length, wire});
        writePacket(device, {Event::complete, kEndpointOut, endUs, status, length, {}});
    } else {
        writePacket(device, {Event::submit, kEndpointIn, call.atUs, kStatusInProgress, length, {}});
        writePacket(device, {Event::complete, kEndpointIn, endUs, 0, length, wire});
    }
}

void PcapWriter::writePacket(std::uint8_t device, const Packet& packet) {
    // A sum of 3,250,000 microseconds gives seconds 3 and micros 250000.
    const std::uint64_t unixUs = startUnixUs_ + packet.atUs;
    const std::uint64_t seconds = unixUs / 1'000'000;
    const std::uint64_t micros = unixUs % 1'000'000;
    const auto captured = static_cast<std::uint32_t>(packet.data.size());
    const bool in = packet.endpoint == kEndpointIn;
    buffer_.clear();
    Put(buffer_, seconds, 4);
    Put(buffer_, micros, 4);
    // The included and original lengths are equal, the 64-byte header plus the data, because
    // nothing is cut.
    Put(buffer_, kUsbHeaderSize + captured, 4);
    Put(buffer_, kUsbHeaderSize + captured, 4);
    // The 64-byte USB header follows in this order: URB id, event, transfer type, endpoint,
    // device, bus, the setup and data flags, the time again, status, requested length, captured
    // length, 8 bytes of setup or zeros, interval, start frame, transfer flags and descriptor
    // count.
    Put(buffer_, urbId_, 8);
    buffer_.push_back(static_cast<std::uint8_t>(packet.event));
    buffer_.push_back(packet.endpoint == kEndpointControlIn ? kTransferControl
                                                            : kTransferInterrupt);
    buffer_.push_back(packet.endpoint);
    buffer_.push_back(device);
    Put(buffer_, kBus, 2);
    buffer_.push_back(packet.setup.empty() ? kNoSetup : kSetupPresent);
    buffer_.push_back(captured > 0 ? kDataPresent : (in ? kNoDataIn : kNoDataOut));
    Put(buffer_, seconds, 8);
    Put(buffer_, micros, 4);
    Put(buffer_, static_cast<std::uint32_t>(packet.status), 4);
    Put(buffer_, packet.length, 4);
    Put(buffer_, captured, 4);
    // A setup packet has to be 8 bytes, as both GET_DESCRIPTOR requests are; otherwise the header
    // would no longer be 64 bytes.
    buffer_.insert(buffer_.end(), packet.setup.begin(), packet.setup.end());
    if (packet.setup.empty()) Put(buffer_, 0, 8);
    Put(buffer_, kIntervalFrames, 4);
    Put(buffer_, 0, 4);  // start frame
    Put(buffer_, 0, 4);  // transfer flags
    Put(buffer_, 0, 4);  // isochronous descriptors
    buffer_.insert(buffer_.end(), packet.data.begin(), packet.data.end());
    write(buffer_);
}

void PcapWriter::write(const std::vector<std::uint8_t>& bytes) {
    // After the first failure nothing more is written, so error_ keeps the first reason.
    if (!error_.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        error_ = std::string("writing the capture failed: ") + std::strerror(errno);
}

std::uint8_t PcapWriter::deviceOf(std::string_view board) {
    const auto found = devices_.find(board);
    if (found != devices_.end()) return found->second;
    // Addresses are handed out 1, 2, 3 in order of first appearance. From the 127th board on,
    // every new board gets 127.
    const auto next =
        static_cast<std::uint8_t>(std::min<std::size_t>(devices_.size() + 1, kLastDevice));
    devices_.emplace(std::string(board), next);
    return next;
}

bool PcapWriter::close() {
    // When no file is open, close only reports the earlier result.
    if (file_ == nullptr) return error_.empty();
    // A failure to close is recorded only when no earlier failure was, so the first reason is
    // kept.
    if (std::fclose(file_) != 0 && error_.empty())
        error_ = std::string("closing the capture failed: ") + std::strerror(errno);
    file_ = nullptr;
    return error_.empty();
}

// Wireshark takes the interrupt transfers for HID reports once it has seen the device's
// descriptors; a capture has none of its own, so each board gets a made-up exchange of
// them, from its ids, when it is first opened.
void PcapWriter::describe(const HidCall& open) {
    // Only a board's first open produces the descriptor exchange. A later open of the same board
    // writes nothing here.
    const auto [known, first] = described_.insert(std::string(open.board));
    if (!first || open.device == nullptr) return;
    const std::uint8_t device = deviceOf(open.board);
    const std::array<std::uint8_t, 18> descriptor = DeviceDescriptor(*open.device);
    controlIn(device, kGetDeviceDescriptor, descriptor, open.atUs);
    controlIn(device, kGetConfiguration, kConfiguration, open.atUs);
}

void PcapWriter::controlIn(std::uint8_t device, std::span<const std::uint8_t> setup,
                           std::span<const std::uint8_t> data, std::uint64_t atUs) {
    // Both records of the exchange share one URB id and the open's time. Endpoint 0x80 makes
    // writePacket mark them as control transfers; the submit carries the setup packet and the
    // complete carries the descriptor bytes.
    ++urbId_;
    const auto length = static_cast<std::uint32_t>(data.size());
    writePacket(device,
                {Event::submit, kEndpointControlIn, atUs, kStatusInProgress, length, {}, setup});
    writePacket(device, {Event::complete, kEndpointControlIn, atUs, 0, length, data, {}});
}

}  // namespace quorvix
