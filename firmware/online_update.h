// Fetches the update index from the update server, takes this product's line from it
// and downloads the image that the line names.
#pragma once

#include "core/context.h"
#include "firmware/temp_files.h"

namespace quorvix {

inline constexpr const char* kUpdateAlertTitle = "Error";

// "bad.txt" while betaMode is set, else "upg.txt": the index's name on the server (in
// the folder setting) and in the working directory.
const char* IndexFileName(const Context& ctx);

// Connects through ctx.ftp (anonymous, passive, binary), downloads the index (the beta
// index while betaMode is set) into the working directory, and from the first product
// line takes the version (while versionLookup is set), the final checksum and the image,
// which it downloads to "tmp.hex". Gives 1 when downloadDone was set already or the
// attempt ran to its end, with or without a download, and 0 when the connection failed.
// Its only messages are error boxes, shown whatever quietAlerts says.
int FetchLatestFirmware(Context& ctx);

}  // namespace quorvix
