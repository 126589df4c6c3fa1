/*
 * Removes each listed temporary file and ignores std::remove's result.
 */
#include "firmware/temp_files.h"

#include <cstdio>

namespace quorvix {

void DeleteTemporaryFiles() {
    for (const char* path : kTemporaryFiles)
        std::remove(path);
}

}  // namespace quorvix
