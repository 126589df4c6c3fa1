#include "app/win/gdiplus_canvas.h"

#include <cmath>
#include <utility>

#include "app/dialog_template.h"
#include "core/windows_text.h"

namespace quorvix::win {

namespace {

constexpr int kScaledBackgroundWidth = 642;
constexpr int kScaledBackgroundHeight = 483;

// Pictures are scaled smoothly and land on whole pixels, as in the Qt window, so that
// both windows show the same screens.
void Smooth(Gdiplus::Graphics& graphics) {
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
}

}  // namespace

int PointsToPixels(int points) {
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

GdiplusCanvas::GdiplusCanvas(HDC windowDC, HBITMAP background, std::filesystem::path pictureBase)
    : windowDC_(windowDC),
      background_(static_cast<HBITMAP>(CopyImage(background, IMAGE_BITMAP, 0, 0, 0))),
      backgroundImage_(Gdiplus::Bitmap::FromHBITMAP(background, nullptr)),
      pictureBase_(std::move(pictureBase)) {}

GdiplusCanvas::~GdiplusCanvas() {
    backgroundImage_.reset();
    if (background_ != nullptr) DeleteObject(background_);
}

void GdiplusCanvas::drawBackground(bool scaled) {
    if (scaled) {
        if (backgroundImage_ == nullptr || backgroundImage_->GetLastStatus() != Gdiplus::Ok) return;
        Gdiplus::Graphics graphics(windowDC_);
        Smooth(graphics);
        graphics.DrawImage(backgroundImage_.get(), 0, 0, kScaledBackgroundWidth,
                           kScaledBackgroundHeight);
        return;
    }
    // The plain copy goes through a memory device context, as bitmaps do in GDI.
    HDC memory = CreateCompatibleDC(windowDC_);
    const HGDIOBJ old = SelectObject(memory, background_);
    BitBlt(windowDC_, 0, 0, kScreenWidth, kScreenHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void GdiplusCanvas::drawPicture(std::string_view file, int x, int y, int width, int height) {
    // Loaded for each drawing and released at once: the files may change between paints.
    // The path is joined wide, so that a folder name outside the ANSI code page works.
    const std::filesystem::path path = pictureBase_ / std::filesystem::path(WideFromUtf8(file));
    Gdiplus::Image picture(path.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok) return;
    Gdiplus::Graphics graphics(windowDC_);
    Smooth(graphics);
    graphics.DrawImage(&picture, x, y, width, height);
}

void GdiplusCanvas::drawText(std::string_view text, double x, double y, Rgb colour, int points) {
    Gdiplus::Graphics graphics(windowDC_);
    Smooth(graphics);
    const auto em = static_cast<Gdiplus::REAL>(PointsToPixels(points));
    Gdiplus::FontFamily arial(L"Arial");
    const Gdiplus::FontFamily* family =
        arial.IsAvailable() ? &arial : Gdiplus::FontFamily::GenericSansSerif();
    Gdiplus::Font font(family, em, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                             kScreenWidth, kScreenHeight);
    const Gdiplus::SolidBrush brush(Gdiplus::Color(255, static_cast<BYTE>(colour.red),
                                                   static_cast<BYTE>(colour.green),
                                                   static_cast<BYTE>(colour.blue)));
    const std::wstring wide = WideFromUtf8(text);
    graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, box, &format, &brush);
}

}  // namespace quorvix::win
