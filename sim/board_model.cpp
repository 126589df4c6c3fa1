/*
 * Keeps track of which identities are on the board's bus. It routes host writes, report delivery
 * and read notices to the boot loader model for ldrom, and to the application interface model for
 * the other two identities. arriveAfter schedules an arrival, which takes effect lazily: the first
 * query through update that finds the time has passed marks the identity present, counts a new
 * generation and resets its model. The file also names identities, builds configurations for the
 * board names, formats violations and writes the stored images to files.
 */
#include "sim/board_model.h"

#include <cstdio>
#include <fstream>

#include "sim/app_interface.h"
#include "sim/boot_loader.h"

namespace quorvix::sim {

namespace {

// The enumerators take the values 0, 1 and 2 in declaration order, so they index presence_
// directly.
std::size_t Index(Identity identity) {
    return static_cast<std::size_t>(identity);
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               std::string& error) {
    // trunc replaces any earlier dump. The stream's state after the write tells whether every byte
    // went out.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) error = "cannot write " + path;
    return static_cast<bool>(file);
}

}  // namespace

// Writes each byte as two lowercase hex digits, with one space between bytes: {0x00, 0xa0} gives
// "00 a0", and empty input gives an empty string.
std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    char field[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(field, sizeof field, "%02x", b);
        if (!text.empty()) text += ' ';
        text += field;
    }
    return text;
}

std::string DescribeViolation(const Violation& violation) {
    return std::string(IdentityName(violation.identity)) + ": " + violation.rule + "\n    " +
           HexBytes(violation.report);
}

std::string_view IdentityName(Identity identity) {
    switch (identity) {
        case Identity::application:
            return "application";
        case Identity::x1:
            return "x1";
        case Identity::ldrom:
            return "ldrom";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

std::optional<BoardConfig> BoardConfigFor(std::string_view name) {
    BoardConfig config;
    // "none" sets no initial arrivals, so no identity comes unless a model calls arriveAfter.
    if (name == "none") return config;
    if (name == "ldrom") {
        config.initial = {{Identity::ldrom, 0}};
        return config;
    }
    if (name == "ldrom-later") {
        // Plugged in a few seconds after start while its two buttons are held.
        config.initial = {{Identity::ldrom, kLdromLaterMs}};
        return config;
    }
    if (name == "x1") {
        config.x1Family = true;
        config.initial = {{Identity::application, 0}, {Identity::x1, 0}};
        return config;
    }
    if (name == "x1-ldrom") {
        config.x1Family = true;
        config.initial = {{Identity::ldrom, 0}};
        return config;
    }
    // The three app names differ only in the product id; ids takes the vendor id from VIDPID_P3P4.
    if (name == "app")
        config.appProductId = 0x02D1;
    else if (name == "app-028e")
        config.appProductId = 0x028E;
    else if (name == "app-02ff")
        config.appProductId = 0x02FF;
    else
        return std::nullopt;
    config.initial = {{Identity::application, 0}};
    return config;
}

BoardModel::BoardModel(BoardConfig config, Clock& clock)
    : config_(std::move(config)),
      clock_(clock),
      bootLoader_(std::make_unique<BootLoaderModel>(*this)),
      app_(std::make_unique<AppInterfaceModel>(*this)) {
    // Arrivals are timed from construction. clock_ and presence_ are declared before the models,
    // so they are set up before this body runs.
    for (const Arrival& arrival : config_.initial)
        arriveAfter(arrival.identity, arrival.afterMs);
}

BoardModel::~BoardModel() = default;

VidPid BoardModel::ids(Identity identity) const {
    switch (identity) {
        case Identity::application:
            return {VIDPID_P3P4.vendorId, config_.appProductId};
        case Identity::x1:
            return X1_UPGB_VIDPID;
        case Identity::ldrom:
            return VIDPID_LDROM;
    }
    return {};
}

BoardModel::Presence& BoardModel::update(Identity identity) {
    Presence& p = presence_[Index(identity)];
    // An arrival applies at the first query at or after its time, not at the time itself, so the
    // new generation and the model's reset follow the clock as callers see it.
    if (p.arrivesAtUs && clock_.nowUs() >= *p.arrivesAtUs) {
        p.arrivesAtUs.reset();
        p.present = true;
        // A new generation lets handles from an earlier arrival find out that they are dead.
        ++p.generation;
        if (identity == Identity::ldrom)
            bootLoader_->reset();
        else
            app_->reset(identity);
    }
    return p;
}

bool BoardModel::isPresent(Identity identity) {
    return update(identity).present;
}

std::uint64_t BoardModel::generation(Identity identity) {
    return update(identity).generation;
}

bool BoardModel::write(Identity identity, std::span<const std::uint8_t> report) {
    // Writes to an absent identity are refused before they reach a model, so no violation is
    // recorded for them.
    if (!isPresent(identity)) return false;
    if (identity == Identity::ldrom)
        bootLoader_->onOutput(report);
    else
        app_->onOutput(identity, report);
    return true;
}

void BoardModel::sendReports(Identity identity, const Deliver& deliver) {
    if (!isPresent(identity)) return;
    if (identity == Identity::ldrom)
        bootLoader_->sendReports(deliver);
    else
        app_->sendReports(identity, deliver);
}

std::optional<std::uint64_t> BoardModel::nextReportUs(Identity identity) {
    if (!isPresent(identity)) return std::nullopt;
    return identity == Identity::ldrom ? bootLoader_->nextReportUs() : app_->nextReportUs(identity);
}

void BoardModel::consumed(Identity identity, std::uint64_t serial, bool read) {
    // Only the boot loader tracks reads; the application interface takes no notice of them.
    if (identity == Identity::ldrom) bootLoader_->consumed(serial, read);
}

void BoardModel::leaveBus(Identity identity) {
    Presence& p = presence_[Index(identity)];
    p.present = false;
    // Clearing the pending arrival means leaving the bus cancels a scheduled return; a later
    // arriveAfter schedules it again.
    p.arrivesAtUs.reset();
}

void BoardModel::violation(Identity identity, std::span<const std::uint8_t> report,
                           std::string rule) {
    violations_.push_back({identity, {report.begin(), report.end()}, std::move(rule)});
}

void BoardModel::arriveAfter(Identity identity, std::uint32_t ms) {
    // A later call replaces an arrival that is still pending.
    presence_[Index(identity)].arrivesAtUs = clock_.nowUs() + std::uint64_t{ms} * 1000;
}

bool BoardModel::writeDumps(const std::string& dir, std::string& error) const {
    bool ok = true;
    // ok is evaluated last, so both files are tried even after a failure. error then holds the
    // message for the last file that failed.
    if (!aprom.empty()) ok = WriteFile(dir + "/aprom.bin", aprom, error) && ok;
    if (!bflash.empty()) ok = WriteFile(dir + "/bflash.bin", bflash, error) && ok;
    return ok;
}

}  // namespace quorvix::sim
