// The capture's bytes, field by field, as a reader of link type 220 takes them.
#include "usb/pcap_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/rig.h"

namespace quorvix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads size bytes from at as a little-endian number, going from the last byte to the first. For
// example, bytes 34 12 at 0 with size 2 give 0x1234. bytes.at throws if the read would go past the
// end, which stops a capture that is cut short.
std::uint64_t Le(const Bytes& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// One record of the capture: the record's own timestamp, then the fields this test reads from the
// 64-byte header that comes before the data.
struct Packet {
    std::uint64_t seconds, micros, id;
    char type;
    std::uint8_t transfer, endpoint, device, flagSetup, flagData;
    std::int32_t status;
    std::uint32_t length;
    Bytes setup;
    Bytes data;
};

// Copies bytes from index from up to, but not including, index to.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The file's packets; the file header is checked on the way.
std::vector<Packet> ReadCapture(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(file), {}};
    // The file header: a magic number, major and minor version, and the link type at byte 20.
    EXPECT_EQ(Le(bytes, 0, 4), 0xa1b2c3d4u);
    EXPECT_EQ(Le(bytes, 4, 2), 2u);
    EXPECT_EQ(Le(bytes, 6, 2), 4u);
    EXPECT_EQ(Le(bytes, 20, 4), 220u);
    std::vector<Packet> packets;
    // Records start after the 24-byte file header. Each record is a 16-byte record header followed
    // by captured bytes.
    for (std::size_t at = 24; at < bytes.size();) {
        const std::size_t captured = Le(bytes, at + 8, 4);
        // Captured length and original length must agree, so no packet is cut short.
        EXPECT_EQ(Le(bytes, at + 12, 4), captured);
        const std::size_t h = at + 16;
        // The captured bytes are the 64-byte header followed by len_cap bytes of data, so len_cap
        // plus 64 equals captured.
        EXPECT_EQ(Le(bytes, h + 36, 4) + 64, captured) << "len_cap";
        EXPECT_EQ(Le(bytes, h + 16, 8), Le(bytes, at, 4)) << "the two seconds agree";
        // Offsets in the header at h: id 0 (8 bytes), type 8, transfer 9, endpoint 10, device 11,
        // the two flags 14 and 15, seconds 16 (8 bytes), status 28, length 32, len_cap 36, setup
        // 40 to 48, data from 64.
        Packet packet{Le(bytes, at, 4),
                      Le(bytes, at + 4, 4),
                      Le(bytes, h, 8),
                      static_cast<char>(bytes[h + 8]),
                      bytes[h + 9],
                      bytes[h + 10],
                      bytes[h + 11],
                      bytes[h + 14],
                      bytes[h + 15],
                      static_cast<std::int32_t>(Le(bytes, h + 28, 4)),
                      static_cast<std::uint32_t>(Le(bytes, h + 32, 4)),
                      Slice(bytes, h + 40, h + 48),
                      Slice(bytes, h + 64, at + 16 + captured)};
        packets.push_back(std::move(packet));
        // Moves past the record header and the captured bytes to the next record.
        at += 16 + captured;
    }
    return packets;
}

// Every call lasts 10 us, so its completion is stamped 10 us after atUs.
HidCall Call(HidCallKind kind, std::string_view board, const Bytes& data, std::uint64_t atUs,
             HidStatus status = HidStatus::ok) {
    HidCall call;
    call.kind = kind;
    call.board = board;
    call.data = data;
    call.atUs = atUs;
    call.durationUs = 10;
    call.status = status;
    return call;
}

TEST(PcapWriter, EachReportIsASubmitAndACompletionOfAnInterruptTransfer) {
    const auto path = testing::FreshDir() / "capture.pcap";
    const Bytes unnumbered{0x00, 0xA0, 0x01};
    const Bytes numbered{0x05, 0x01, 0x07};
    const Bytes none;
    {
        // A start time in microseconds. Each call's atUs is added to it, so atUs 0 lands at second
        // 1'700'000'000, microsecond 999'995. The completion at plus 10 then wraps to microsecond
        // 5 of the next second.
        PcapWriter writer(1'700'000'000'999'995);
        ASSERT_TRUE(writer.open(path.string())) << writer.error();
        writer.record(Call(HidCallKind::write, "ldrom", unnumbered, 0));
        writer.record(Call(HidCallKind::read, "ldrom", none, 20, HidStatus::timeout));
        writer.record(Call(HidCallKind::read, "ldrom", unnumbered, 40, HidStatus::failed));
        writer.record(Call(HidCallKind::read, "ldrom", unnumbered, 60));
        writer.record(Call(HidCallKind::write, "app", numbered, 80, HidStatus::failed));
        ASSERT_TRUE(writer.close()) << writer.error();
    }
    const std::vector<Packet> p = ReadCapture(path);
    // Five calls give six packets: one submit and one completion each for the write, the
    // successful read and the failed write.
    ASSERT_EQ(p.size(), 6u) << "time-outs and failed reads carry no transfer";
    // The OUT report: its data on the submit, the id 0 of an unnumbered report left off.
    EXPECT_EQ(p[0].type, 'S');
    EXPECT_EQ(p[0].transfer, 1);
    EXPECT_EQ(p[0].flagSetup, '-');
    EXPECT_EQ(p[0].endpoint, 0x01);
    EXPECT_EQ(p[0].device, 1);
    EXPECT_EQ(p[0].flagData, 0);
    EXPECT_EQ(p[0].status, -115);
    // The unnumbered report 00 A0 01 loses its leading 0, which leaves 2 bytes.
    EXPECT_EQ(p[0].length, 2u);
    EXPECT_EQ(p[0].data, (Bytes{0xA0, 0x01}));
    EXPECT_EQ(p[0].seconds, 1'700'000'000u);
    EXPECT_EQ(p[0].micros, 999'995u);
    EXPECT_EQ(p[1].type, 'C');
    EXPECT_EQ(p[1].id, p[0].id);
    EXPECT_EQ(p[1].flagData, '>');
    EXPECT_EQ(p[1].status, 0);
    EXPECT_EQ(p[1].seconds, 1'700'000'001u) << "the completion 10 us later, in the next second";
    EXPECT_EQ(p[1].micros, 5u);
    // The IN report: its data on the completion.
    EXPECT_EQ(p[2].type, 'S');
    EXPECT_EQ(p[2].endpoint, 0x81);
    EXPECT_EQ(p[2].flagData, '<');
    EXPECT_TRUE(p[2].data.empty());
    EXPECT_EQ(p[3].type, 'C');
    EXPECT_EQ(p[3].id, p[2].id);
    // Each transfer has an id of its own, shared only by its submit and its completion.
    EXPECT_NE(p[3].id, p[1].id);
    EXPECT_EQ(p[3].status, 0);
    EXPECT_EQ(p[3].data, (Bytes{0xA0, 0x01}));
    // Another board, another address; a numbered report keeps its id; a failed write
    // completes with an error.
    EXPECT_EQ(p[4].device, 2);
    // The numbered report starts with 0x05 and is kept whole, all 3 bytes.
    EXPECT_EQ(p[4].data, numbered);
    EXPECT_EQ(p[5].status, -5);
}

TEST(PcapWriter, ABoardsFirstOpenShowsItsDescriptorsAsAHidDevice) {
    const auto path = testing::FreshDir() / "capture.pcap";
    const HidDeviceInfo ids{"ldrom", 0x0416, 0xA316};
    {
        PcapWriter writer(0);
        ASSERT_TRUE(writer.open(path.string())) << writer.error();
        HidCall open;
        open.kind = HidCallKind::open;
        open.board = ids.path;
        open.device = &ids;
        open.handle = 1;
        writer.record(open);
        // A second open of the same board under another handle. It adds no packets.
        open.handle = 2;
        writer.record(open);
        ASSERT_TRUE(writer.close()) << writer.error();
    }
    const std::vector<Packet> p = ReadCapture(path);
    ASSERT_EQ(p.size(), 4u) << "once per board";
    // All four packets are on the control endpoint and on device 1, the one board opened.
    for (const Packet& packet : p) {
        EXPECT_EQ(packet.transfer, 2);
        EXPECT_EQ(packet.endpoint, 0x80);
        EXPECT_EQ(packet.device, 1);
    }
    EXPECT_EQ(p[0].flagSetup, 0);
    // The last two bytes of this request ask for 18, the size of the data that answers it in p[1].
    EXPECT_EQ(p[0].setup, (Bytes{0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 18, 0x00}));
    ASSERT_EQ(p[1].data.size(), 18u);
    // Bytes 8 and 10 of the answer carry the vendor and product of ids.
    EXPECT_EQ(Le(p[1].data, 8, 2), 0x0416u);
    EXPECT_EQ(Le(p[1].data, 10, 2), 0xA316u);
    // This second request asks for 41 bytes, which p[3] returns in full.
    EXPECT_EQ(p[2].setup, (Bytes{0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 41, 0x00}));
    ASSERT_EQ(p[3].data.size(), 41u);
    // Index 9 + 5 is read past the first 9 bytes of the answer.
    EXPECT_EQ(p[3].data[9 + 5], 0x03) << "the interface's class: HID";
}

}  // namespace
}  // namespace quorvix
