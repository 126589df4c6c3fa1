// The update server's client of the machine the program runs on.
#pragma once

#include <memory>

#include "firmware/ftp_client.h"

namespace quorvix {

std::unique_ptr<FtpClient> MakeSystemFtpClient(FtpTimeouts timeouts = {});

}  // namespace quorvix
