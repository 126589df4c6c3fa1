#include "isp/transfer_log.h"

#include <algorithm>
#include <charconv>

#include "diag/diag.h"

namespace quorvix {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kIndexMarker = "(IDX65535)";
}  // namespace

void LogText::add(std::string_view text) {
    const std::size_t n = std::min(text.size(), buffer_.size() - size_);
    std::copy_n(text.data(), n, buffer_.data() + size_);
    size_ += n;
}

void LogText::addHex2(std::uint8_t value) {
    const char digits[2] = {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
    add({digits, 2});
}

void LogText::addDecimal(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    add({digits.data(), static_cast<std::size_t>(end - digits.data())});
}

void LogText::writeTo(Context& ctx) {
    WriteLog(ctx, view());
    size_ = 0;
}

void AppendByteEntries(LogText& text, const std::uint8_t* field, std::size_t count,
                       std::size_t firstOffset) {
    for (std::size_t k = 0; k < count; ++k) {
        if (k % 16 == 0) text.add("\n");
        if (k % 2 == 1) {
            text.addHex2(field[k]);
            text.add(", ");
        } else {
            text.add("__, ");
        }
        if (firstOffset + k == kMarkedImageOffset) text.add(kIndexMarker);
    }
}

void AppendPacketDump(LogText& text, ConstIspReport report) {
    for (std::size_t position = 0; position < report.size(); ++position) {
        if (position % 2 == 1 && position != IspPacket::kPackNo) {
            text.add("__ ");
        } else {
            text.addHex2(report[position]);
            text.add(" ");
        }
        if (position % 16 == 0) text.add("\n");
    }
}

}  // namespace quorvix
