/*
 * Saves a window's client area as PNG: the PNG encoder is looked up among GDI+'s encoders, the
 * client area is copied from the window's device context into a compatible memory bitmap, and GDI+
 * wraps and saves that bitmap. False when no encoder is found or saving fails.
 */
#include "app/win/screenshot.h"

#include <vector>

#include "app/win/gdiplus.h"

namespace quorvix::win {

namespace {

bool FindPngEncoder(CLSID& encoder) {
    UINT count = 0;
    UINT bytes = 0;
    // Two steps: the size query first, then one buffer that holds the codec records and the
    // strings they point to.
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<BYTE> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring_view(codecs[i].MimeType) == L"image/png") {
            encoder = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SaveClientAreaPng(HWND window, const std::wstring& path) {
    CLSID png;
    if (!FindPngEncoder(png)) return false;
    RECT client;
    GetClientRect(window, &client);
    HDC windowDC = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, windowDC, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory context before GDI+ reads it.
    SelectObject(memory, old);
    bool saved = false;
    {
        Gdiplus::Bitmap picture(bitmap, nullptr);
        saved = picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDC);
    return saved;
}

}  // namespace quorvix::win
