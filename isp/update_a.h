// The A-code transfer: the main controller's firmware written through its boot loader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/context.h"
#include "firmware/temp_files.h"

namespace quorvix {

// source "rc": the embedded image, with its own final checksum; "file": the downloaded
// "tmp.hex", with the final checksum of the update index in expectedFinalCkSum. 1 when
// the image was written and the boot loader confirmed its final checksum; 0 after an
// alert.
int UpdateA(Context& ctx, std::string_view source);

// As the source "file", but a HEX file of the user's; shownName is how alerts name it.
int UpdateAFromFile(Context& ctx, const std::string& path, std::string_view shownName);

}  // namespace quorvix
