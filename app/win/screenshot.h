// Saves what a window's client area shows as a PNG file, through GDI+'s encoder.
#pragma once

#include <windows.h>

#include <string>

namespace quorvix::win {

bool SaveClientAreaPng(HWND window, const std::wstring& path);

}  // namespace quorvix::win
