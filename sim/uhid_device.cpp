/*
 * Makes a virtual HID device through /dev/uhid by writing one UHID_CREATE2 event, then trades
 * whole uhid_event structures with the kernel: input reports go out as UHID_INPUT2, and nextEvent
 * reads output, open and close events back. The descriptor is non-blocking, so nextEvent returns
 * nothing when no event is pending. Destroying the object sends UHID_DESTROY and closes the
 * descriptor.
 */
#include "sim/uhid_device.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvix::sim {

namespace {

constexpr const char* kUhidPath = "/dev/uhid";

class UhidDevice final : public VirtualHidDevice {
public:
    explicit UhidDevice(int fd) : fd_(fd) {}
    ~UhidDevice() override {
        uhid_event event{};
        event.type = UHID_DESTROY;
        // The result of the destroy write is not checked; the descriptor is closed either way.
        send(event);
        ::close(fd_);
    }
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    bool create(const VirtualHidDescription& description, std::string& error) {
        uhid_event event{};
        event.type = UHID_CREATE2;
        uhid_create2_req& req = event.u.create2;
        // snprintf cuts a longer string to the field and always ends it with a zero byte.
        std::snprintf(reinterpret_cast<char*>(req.name), sizeof req.name, "%s",
                      description.name.c_str());
        std::snprintf(reinterpret_cast<char*>(req.phys), sizeof req.phys, "%s",
                      description.phys.c_str());
        std::snprintf(reinterpret_cast<char*>(req.uniq), sizeof req.uniq, "%s",
                      description.uniq.c_str());
        // Checked before copying, so a long descriptor never overruns rd_data; nothing is written
        // to the kernel then.
        if (description.reportDescriptor.size() > sizeof req.rd_data) {
            error = "report descriptor too long";
            return false;
        }
        std::copy(description.reportDescriptor.begin(), description.reportDescriptor.end(),
                  req.rd_data);
        // The check above bounds the size by rd_data's capacity, so the narrowing cast keeps it.
        req.rd_size = static_cast<__u16>(description.reportDescriptor.size());
        // USB as the bus, as the real board: hidapi lists such a device although no USB
        // device stands behind it.
        req.bus = BUS_USB;
        req.vendor = description.ids.vendorId;
        req.product = description.ids.productId;
        req.version = 0x0100;
        if (!send(event)) {
            error = std::string("cannot create the device: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool sendInput(std::span<const std::uint8_t> report) override {
        uhid_event event{};
        event.type = UHID_INPUT2;
        // An oversized report is refused without writing anything.
        if (report.size() > sizeof event.u.input2.data) return false;
        std::copy(report.begin(), report.end(), event.u.input2.data);
        event.u.input2.size = static_cast<__u16>(report.size());
        return send(event);
    }

    std::optional<VirtualHidEvent> nextEvent() override {
        uhid_event event{};
        const ssize_t got = ::read(fd_, &event, sizeof event);
        // With O_NONBLOCK an empty queue makes read return -1, which ends the caller's loop, as do
        // end of file and errors.
        if (got <= 0) return std::nullopt;
        VirtualHidEvent out;
        switch (event.type) {
            case UHID_OUTPUT: {
                out.kind = VirtualHidEvent::Kind::output;
                // The size is capped at UHID_DATA_MAX so a bad size never reads past data.
                const std::size_t size = std::min<std::size_t>(event.u.output.size, UHID_DATA_MAX);
                out.data.assign(event.u.output.data, event.u.output.data + size);
                break;
            }
            case UHID_OPEN:
                out.kind = VirtualHidEvent::Kind::opened;
                break;
            case UHID_CLOSE:
                out.kind = VirtualHidEvent::Kind::closed;
                break;
            // Other event types come back as kind other with no data.
            default:
                break;
        }
        return out;
    }

    int pollFd() const override { return fd_; }

private:
    // The kernel takes each event whole in one write.
    bool send(const uhid_event& event) {
        const ssize_t written = ::write(fd_, &event, sizeof event);
        // A short write counts as failure.
        return written == static_cast<ssize_t>(sizeof event);
    }

    int fd_;
};

}  // namespace

std::unique_ptr<VirtualHidDevice> CreateUhidDevice(const VirtualHidDescription& description,
                                                   std::string& error) {
    // O_NONBLOCK makes nextEvent return at once; O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(kUhidPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open ") + kUhidPath + ": " + std::strerror(errno);
        return nullptr;
    }
    auto device = std::make_unique<UhidDevice>(fd);
    // On failure the unique_ptr destroys the object, which sends UHID_DESTROY and closes fd; error
    // keeps the creation's reason.
    if (!device->create(description, error)) return nullptr;
    return device;
}

}  // namespace quorvix::sim
