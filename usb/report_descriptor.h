// Whether a HID device numbers its reports, as its report descriptor says, and what to
// do when no descriptor can be read.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvix {

// Any Report ID item means the device numbers its reports.
bool DescriptorHasReportIds(std::span<const std::uint8_t> descriptor);

// One way of reading a descriptor: its bytes, or why it gave none.
struct DescriptorRead {
    std::vector<std::uint8_t> bytes;
    std::string failure;
};
using DescriptorSource = std::function<DescriptorRead()>;

struct ReportLayout {
    bool numbered = true;
    // Set when no descriptor could be read and the layout is a guess; empty once the guess
    // for the same interface has been told.
    std::string notice;
};

// Takes the first descriptor that one of the sources gives, in their order. Without one
// the reports are taken as numbered, as every identity of the board but its boot loader
// numbers them, and the first guess for each path says so.
class ReportLayoutFinder {
public:
    ReportLayout find(const std::string& path, std::span<const DescriptorSource> sources);

private:
    std::unordered_set<std::string> told_;
};

}  // namespace quorvix
