/*
 * Draws the owner-drawn wizard button on each WM_DRAWITEM: the face or pressed bitmap is copied
 * into the item's rectangle, the caption is printed over it, and a focus rectangle is added when
 * the keyboard has shown focus. The font is made by CreateWizardButtonFont and owned by the
 * caller.
 */
#include "app/win/wizard_button.h"

#include "core/windows_text.h"

namespace quorvix::win {

namespace {

constexpr int kFontCellHeight = 21;
// The focus cue sits inside the face's rounded border.
constexpr int kFocusInset = 5;

// Copies from the bitmap's top-left as many pixels as the rectangle holds, so a larger bitmap
// shows only its corner.
void CopyBitmap(HDC target, const RECT& place, HBITMAP bitmap) {
    HDC memory = CreateCompatibleDC(target);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(target, place.left, place.top, place.right - place.left, place.bottom - place.top,
           memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

}  // namespace

void DrawWizardButton(const DRAWITEMSTRUCT& item, const WizardButtonLook& look,
                      std::string_view caption) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    CopyBitmap(item.hDC, item.rcItem, pressed ? look.pressed : look.face);

    const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(item.hDC, RGB(255, 255, 255));
    const HGDIOBJ oldFont = SelectObject(item.hDC, look.font);
    std::wstring text = WideFromUtf8(caption);
    RECT box = item.rcItem;
    DrawTextW(item.hDC, text.data(), static_cast<int>(text.size()), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Font, colour and mode are put back, leaving the button's device context as it was given.
    SelectObject(item.hDC, oldFont);
    SetTextColor(item.hDC, oldColour);
    SetBkMode(item.hDC, oldMode);

    // A keyboard user sees which control Enter and Space press; the system leaves the cue
    // out until the keyboard is used.
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        // A 5-pixel inset on each side: a 119x53 item gives a 109x43 focus rectangle.
        InflateRect(&focus, -kFocusInset, -kFocusInset);
        DrawFocusRect(item.hDC, &focus);
    }
}

HFONT CreateWizardButtonFont() {
    // A positive height is the cell height, so the letters themselves are somewhat smaller than 21
    // pixels.
    return CreateFontW(kFontCellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       L"arial");
}

}  // namespace quorvix::win
