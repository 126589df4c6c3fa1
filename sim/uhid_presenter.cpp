#include "sim/uhid_presenter.h"

#include <cstdio>
#include <utility>

namespace quorvix::sim {

namespace {

// The reports of one identity as its descriptor declares them. Sizes count the report
// id where the reports are numbered.
struct WireLayout {
    bool numbered;
    std::uint8_t inputId;
    std::size_t inputSize;
    std::uint8_t outputId;
    std::size_t outputSize;
};

// The boot loader: 64-byte reports without id. The application and X1 interfaces: input
// report 0x01 of 64 bytes, output report 0x05 of 32 bytes (the board command).
constexpr WireLayout kBootLoaderLayout{false, 0x00, 64, 0x00, 64};
constexpr WireLayout kCommandLayout{true, 0x01, 64, 0x05, 32};

const WireLayout& LayoutOf(Identity identity) {
    return BoardModel::numbered(identity) ? kCommandLayout : kBootLoaderLayout;
}

std::size_t PayloadSize(const WireLayout& layout, std::size_t size) {
    return layout.numbered ? size - 1 : size;
}

// A vendor-defined collection of 8-bit fields: one input report and one output report.
std::vector<std::uint8_t> DescriptorFor(const WireLayout& layout) {
    std::vector<std::uint8_t> d = {0x06, 0x00, 0xFF,  // usage page: vendor defined
                                   0x09, 0x01,        // usage 1
                                   0xA1, 0x01,        // collection: application
                                   0x15, 0x00,        // logical minimum 0
                                   0x26, 0xFF, 0x00,  // logical maximum 255
                                   0x75, 0x08};       // report size: 8 bits
    auto report = [&](std::uint8_t id, std::size_t size, std::uint8_t mainItem) {
        if (layout.numbered) d.insert(d.end(), {0x85, id});
        d.insert(d.end(), {0x95, static_cast<std::uint8_t>(PayloadSize(layout, size)), 0x09, 0x01,
                           mainItem, 0x02});
    };
    report(layout.inputId, layout.inputSize, 0x81);    // input: data, variable, absolute
    report(layout.outputId, layout.outputSize, 0x91);  // output: data, variable, absolute
    d.push_back(0xC0);                                 // end collection
    return d;
}

std::string Hex(VidPid ids) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", ids.vendorId, ids.productId);
    return text;
}

}  // namespace

VirtualHidDescription DescriptionFor(const BoardModel& board, Identity identity) {
    return {"QuorvixPadUnit " + std::string(IdentityName(identity)), board.ids(identity),
            DescriptorFor(LayoutOf(identity)), "", board.serial(identity)};
}

UhidPresenter::UhidPresenter(BoardModel& board, Factory factory, std::string port)
    : board_(board),
      factory_(std::move(factory)),
      port_(std::move(port)),
      lastActivityUs_(board.clock().nowUs()) {}

bool UhidPresenter::step(std::string& error) {
    for (Identity identity : kIdentities) {
        Slot& slot = slots_[static_cast<std::size_t>(identity)];
        if (!follow(identity, slot, error)) return false;
        if (slot.device == nullptr) continue;
        takeEvents(identity, slot);
        sendDueInput(identity, slot);
    }
    return true;
}

// A new arrival is a new device, as when the board re-enumerates: the old one leaves the
// bus first, and whatever the host held open of it is dead.
bool UhidPresenter::follow(Identity identity, Slot& slot, std::string& error) {
    const bool present = board_.isPresent(identity);
    const std::uint64_t generation = board_.generation(identity);
    const VidPid ids = board_.ids(identity);
    if (slot.device != nullptr && (!present || slot.generation != generation)) {
        slot = Slot{};
        notes_.push_back(std::string(IdentityName(identity)) + " " + Hex(ids) + " left the bus");
    }
    if (!present || slot.device != nullptr) return true;
    VirtualHidDescription description = DescriptionFor(board_, identity);
    description.phys = port_;
    slot.device = factory_(description, error);
    if (slot.device == nullptr) return false;
    slot.generation = generation;
    notes_.push_back(std::string(IdentityName(identity)) + " " + Hex(ids) + " on the bus");
    return true;
}

void UhidPresenter::takeEvents(Identity identity, Slot& slot) {
    while (auto event = slot.device->nextEvent()) {
        switch (event->kind) {
            case VirtualHidEvent::Kind::opened:
                slot.open = true;
                break;
            case VirtualHidEvent::Kind::closed:
                slot.open = false;
                break;
            case VirtualHidEvent::Kind::other:
                continue;
            case VirtualHidEvent::Kind::output:
                // The host writes the report id first also where the reports carry none
                // (id 0): the model checks the report as the host wrote it.
                board_.write(identity, event->data);
                break;
        }
        lastActivityUs_ = board_.clock().nowUs();
    }
}

// Whatever the board sends goes on the wire while the host has the device open, and is
// lost otherwise. The kernel's queue is out of sight: a report handed to it counts as
// read.
void UhidPresenter::sendDueInput(Identity identity, Slot& slot) {
    const WireLayout& layout = LayoutOf(identity);
    std::vector<std::uint64_t> sent;
    board_.sendReports(identity, [&](const Report& report, std::uint64_t serial) -> std::size_t {
        if (!slot.open || report.empty()) return 0;
        const std::span<const std::uint8_t> wire =
            layout.numbered ? std::span(report) : std::span(report).subspan(1);
        if (!slot.device->sendInput(wire)) {
            notes_.push_back(std::string(IdentityName(identity)) + ": an input report was refused");
            return 0;
        }
        sent.push_back(serial);
        return 1;
    });
    for (std::uint64_t serial : sent)
        board_.consumed(identity, serial, true);
}

std::vector<int> UhidPresenter::pollFds() const {
    std::vector<int> fds;
    for (const Slot& slot : slots_) {
        if (slot.device != nullptr && slot.device->pollFd() >= 0)
            fds.push_back(slot.device->pollFd());
    }
    return fds;
}

bool UhidPresenter::idleForUs(std::uint64_t us) {
    for (const Slot& slot : slots_) {
        if (slot.open) return false;
    }
    return board_.clock().nowUs() - lastActivityUs_ >= us;
}

std::vector<std::string> UhidPresenter::takeNotes() {
    for (const Violation& violation : board_.takeViolations()) {
        notes_.push_back("VIOLATION " + DescribeViolation(violation));
        ++violations_;
    }
    return std::exchange(notes_, {});
}

}  // namespace quorvix::sim
