// The A image's way to the boot loader, once it has been decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/context.h"

namespace quorvix {

// Shorter images don't fill the first packet.
inline constexpr std::size_t kMinImageBytes = 48;

// Sets dataTotalLen from the image, synchronises with the boot loader (opening it into
// aCodeDevice), sends the first packet, the continuation packets and the last packet, and
// checks the final checksum against expectedFinalCkSum. 1 on success, 0 after an alert;
// no packet is sent again.
int SendImageA(Context& ctx, std::span<const std::uint8_t> image);

}  // namespace quorvix
