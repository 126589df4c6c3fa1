// The transfer's log texts. A packet's texts are put together here without printf and
// reach the log in one write before the next wait, which keeps the per-packet cost of
// logging low; the log's bytes are those of one write per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"
#include "isp/isp_packet.h"

namespace quorvix {

inline constexpr std::string_view kSeparatorLine =
    "-------------------------------------------------------------\n";

// The image offset whose byte gets a marker in the log when a continuation packet carries it.
inline constexpr std::size_t kMarkedImageOffset = 65'535;

// Log text waiting to be written. Whoever holds one writes it out before anything else
// can log (a wait, an alert, the message queue), so that the log keeps its order.
class LogText {
public:
    LogText() { text_.reserve(1024); }
    void add(std::string_view text) { text_ += text; }
    void addHex2(std::uint8_t value) { addHex(value, 2); }
    // As printf's "%0Nx" with N = minDigits.
    void addHex(std::uint32_t value, int minDigits);
    void addDecimal(std::int64_t value);
    std::string_view view() const { return text_; }
    // WriteLog of the text so far (if any), then empty.
    void writeTo(Context& ctx);

private:
    std::string text_;
};

// The entries of a continuation packet's image bytes, field offset k from 0 to count - 1:
// a line end before k = 0, 16, 32, 48; odd k as "%02x, ", even k as "__, "; the marker
// after the byte at kMarkedImageOffset. firstOffset is the image offset of k = 0.
void AppendByteEntries(LogText& text, const std::uint8_t* field, std::size_t count,
                       std::size_t firstOffset);

// The packet dump: positions 0 to 64, odd positions other than 5 masked as "__ ", the
// others as "%02x "; a line end after positions 0, 16, 32, 48 and 64.
void AppendPacketDump(LogText& text, ConstIspReport report);

}  // namespace quorvix
