// The simulated board: which of its identities are on the bus and when, the reports
// each identity takes and sends, what it has been given to store, and every report of
// the host's that broke the protocol. The transports (the in-process HID backend, the
// uhid device) present this one model.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "sim/faults.h"
#include "sim/wire.h"
#include "usb/product_table.h"

namespace quorvix::sim {

enum class Identity { application, x1, ldrom };
inline constexpr std::array kIdentities{Identity::application, Identity::x1, Identity::ldrom};

std::string_view IdentityName(Identity identity);

struct Arrival {
    Identity identity;
    std::uint32_t afterMs;  // after the model is made
};

struct BoardConfig {
    std::uint16_t appProductId = VIDPID_P3P4.productId;
    bool x1Family = false;
    std::vector<Arrival> initial;
    FaultSet faults;
    // The application's serial number string; empty: none.
    std::string serial;
    // How long the board takes to come back under a new identity.
    std::uint32_t ldromDelayMs = 1000;  // after start A
    std::uint32_t appDelayMs = 1000;    // after the boot loader's CMD_RUN_APROM
    // The application interface sends a report this often, whether asked or not.
    std::uint32_t reportIntervalUs = 1000;
    // The boot loader's reply follows its packet after this long.
    std::uint32_t replyDelayUs = 100;
};

// The boards that --sim=BOARD names: none, app, app-028e, app-02ff, ldrom, ldrom-later
// (the boot loader arrives kLdromLaterMs after start), x1, x1-ldrom.
std::optional<BoardConfig> BoardConfigFor(std::string_view name);
inline constexpr std::string_view kBoardNames =
    "none, app, app-028e, app-02ff, ldrom, ldrom-later, x1, x1-ldrom";
inline constexpr std::uint32_t kLdromLaterMs = 3000;

// A report of the host's that the board's firmware would not have taken as it was.
struct Violation {
    Identity identity;
    Report report;
    std::string rule;
};
// "ldrom: RULE\n    00 a0 00 ..." on two lines.
std::string DescribeViolation(const Violation& violation);

// Takes each report that an identity sends, with its serial number; gives how many open
// handles took a copy (0: the report is lost).
using Deliver = std::function<std::size_t(const Report&, std::uint64_t serial)>;

class BootLoaderModel;
class AppInterfaceModel;

class BoardModel {
public:
    BoardModel(BoardConfig config, Clock& clock);
    ~BoardModel();
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    VidPid ids(Identity identity) const;
    // The identity's serial number string: the boot loader has none.
    std::string serial(Identity identity) const {
        return identity == Identity::ldrom ? "" : config_.serial;
    }
    // The boot loader's reports carry no id (id 0); the application's and X1's do.
    static bool numbered(Identity identity) { return identity != Identity::ldrom; }

    bool isPresent(Identity identity);
    // Counts the identity's arrivals: a handle from an earlier arrival is dead.
    std::uint64_t generation(Identity identity);

    // Host to device: one output report as the host wrote it, report id first. False when
    // the identity is absent.
    bool write(Identity identity, std::span<const std::uint8_t> report);
    // Device to host: hands every report that the identity has sent up to now to deliver,
    // in order.
    void sendReports(Identity identity, const Deliver& deliver);
    // When the identity sends its next report without being asked again, if it will.
    std::optional<std::uint64_t> nextReportUs(Identity identity);
    // A copy of a report that a handle took has been read, or dropped with its handle.
    void consumed(Identity identity, std::uint64_t serial, bool read);

    // Bus events, made by the identities' own models.
    void leaveBus(Identity identity);
    void arriveAfter(Identity identity, std::uint32_t ms);

    // Every protocol rule the host broke, in order; the identities' models report them.
    void violation(Identity identity, std::span<const std::uint8_t> report, std::string rule);
    const std::vector<Violation>& violations() const { return violations_; }
    std::vector<Violation> takeViolations() { return std::exchange(violations_, {}); }

    Clock& clock() { return clock_; }
    const AppInterfaceModel& app() const { return *app_; }
    const BoardConfig& config() const { return config_; }

    // What the board has been given: the boot loader's bytes in order, the B image by
    // address.
    std::vector<std::uint8_t> aprom;
    std::vector<std::uint8_t> bflash;
    // Writes aprom.bin and bflash.bin (those that hold anything) into dir.
    bool writeDumps(const std::string& dir, std::string& error) const;

private:
    struct Presence {
        bool present = false;
        std::optional<std::uint64_t> arrivesAtUs;
        std::uint64_t generation = 0;
    };
    Presence& update(Identity identity);

    BoardConfig config_;
    Clock& clock_;
    std::array<Presence, kIdentities.size()> presence_{};
    std::unique_ptr<BootLoaderModel> bootLoader_;
    std::unique_ptr<AppInterfaceModel> app_;
    std::vector<Violation> violations_;
};

}  // namespace quorvix::sim
