// The update server's transport of the system the program was built for.
#pragma once

#include <memory>

#include "firmware/ftp_client.h"

namespace quorvix {

std::unique_ptr<FtpClient> MakeSystemFtpClient();

}  // namespace quorvix
