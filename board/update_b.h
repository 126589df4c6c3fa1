// UPDATE B: writes the second chip's firmware through the application interface, record
// by record with echo checks, then has the board burn it and waits for its confirmation.
#pragma once

#include <string>
#include <string_view>

#include "core/context.h"

namespace quorvix {

// The embedded B image. 1 when the board confirmed the burn (status 0xD0), else 0.
int UpdateB(Context& ctx);
// A B image that the user picked; it is checked before the board is opened.
int UpdateBFromFile(Context& ctx, const std::string& path);
// A B image text already in memory (an embedded image, or one that passed the check).
// Its records go out in line order; a malformed line stops the transfer before burn B.
int UpdateBFromText(Context& ctx, std::string_view text);

}  // namespace quorvix
