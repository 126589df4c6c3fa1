// The board locks on Windows: a file in the user's temporary folder opened without
// sharing, so that a second process can't open it while the first holds it.
#include <windows.h>

#include "usb/board_lock.h"

namespace quorvix {

std::filesystem::path LockFolder() {
    if (const wchar_t* dir = _wgetenv(L"QUORVIX_RUNTIME_DIR"); dir != nullptr && *dir != 0) {
        return dir;
    }
    return std::filesystem::temp_directory_path() / "quorvix-update";
}

BoardLock::Result BoardLock::Take(std::string_view boardId) {
    Result result;
    const std::filesystem::path dir = LockFolder();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / LockFileName(boardId);
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.status =
            error == ERROR_SHARING_VIOLATION ? BoardLockStatus::busy : BoardLockStatus::failed;
        result.detail =
            error == ERROR_SHARING_VIOLATION
                ? file.string()
                : "cannot open " + file.string() + " (error " + std::to_string(error) + ")";
        return result;
    }
    result.lock.reset(new BoardLock(reinterpret_cast<std::intptr_t>(handle)));
    result.status = BoardLockStatus::held;
    return result;
}

BoardLock::~BoardLock() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quorvix
