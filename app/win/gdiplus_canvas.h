// The window's drawing surface on Windows: GDI+ on the window's own device context, so
// that what the wizard draws reaches the window at once, inside WM_PAINT or outside it.
#pragma once

#include <filesystem>
#include <memory>

#include "app/win/gdiplus.h"
#include "app/wizard_window.h"

namespace quorvix::win {

class GdiplusCanvas final : public Canvas {
public:
    // background: the 640x480 sky bitmap; the canvas keeps its own copy of it. Picture
    // names resolve against pictureBase (empty: the working directory).
    GdiplusCanvas(HDC windowDC, HBITMAP background, std::filesystem::path pictureBase = {});
    ~GdiplusCanvas() override;
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

    void drawBackground(bool scaled) override;
    void drawPicture(std::string_view file, int x, int y, int width, int height) override;
    void drawText(std::string_view text, double x, double y, Rgb colour, int points) override;

private:
    HDC windowDC_;
    HBITMAP background_;
    std::unique_ptr<Gdiplus::Bitmap> backgroundImage_;
    std::filesystem::path pictureBase_;
};

// The em height in pixels that a size in points has on the 96 dpi screens the layout was
// made for: the window is DPI-aware, so the system does not scale it either.
int PointsToPixels(int points);

}  // namespace quorvix::win
