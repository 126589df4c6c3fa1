/*
 * Scans a report descriptor item by item for a Report ID item. It then picks a report layout from
 * the first descriptor any source yields, and guesses numbered reports when none does.
 */
#include "usb/report_descriptor.h"

namespace quorvix {

namespace {

constexpr std::uint8_t kLongItem = 0xFE;
constexpr std::uint8_t kReportIdItem = 0x84;  // global item Report ID, without its size bits

}  // namespace

bool DescriptorHasReportIds(std::span<const std::uint8_t> descriptor) {
    std::size_t at = 0;
    while (at < descriptor.size()) {
        const std::uint8_t prefix = descriptor[at];
        if (prefix == kLongItem) {  // size in the next byte, then a tag byte
            if (at + 1 >= descriptor.size()) break;
            // A long item is the prefix, a size byte, a tag byte and then its data, so a size of 2
            // moves on by 5 bytes.
            at += 3 + descriptor[at + 1];
            continue;
        }
        if ((prefix & 0xFC) == kReportIdItem) return true;
        // The low two bits give 0, 1, 2 or 4 data bytes; for example, 0x85 0x01 is a Report ID
        // item and returns true. An item cut short at the end moves past the end and ends the
        // loop.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        at += 1 + size;
    }
    return false;
}

ReportLayout ReportLayoutFinder::find(const std::string& path,
                                      std::span<const DescriptorSource> sources) {
    std::string failures;
    for (const DescriptorSource& source : sources) {
        DescriptorRead read = source();
        // An empty descriptor counts as a failure, so the next source is tried. Failures are
        // joined with "; " for the notice.
        if (read.failure.empty() && read.bytes.empty()) read.failure = "empty descriptor";
        if (read.failure.empty()) return {DescriptorHasReportIds(read.bytes), {}};
        failures += (failures.empty() ? "" : "; ") + read.failure;
    }
    ReportLayout guess;
    // Only the first guess for a path carries a notice; later guesses for it come back numbered
    // with an empty notice.
    if (told_.insert(path).second) {
        guess.notice = "The report descriptor of " + path + " can't be read (" + failures +
                       "): its reports are taken as numbered. If this is the board's boot "
                       "loader, its replies will be one byte off and every wait for them will "
                       "time out.";
    }
    return guess;
}

}  // namespace quorvix
