// The main window's layout: its size and title, and the controls of its dialog template
// with their places in dialog units and the pixel places that start-up gives two of them.
#pragma once

#include <array>
#include <string_view>

namespace quorvix {

inline constexpr int kWindowWidth = 649;
inline constexpr int kWindowHeight = 510;
inline constexpr const char* kWindowTitle = "QuorvixPadUnit";

// The screen that the paint routine lays out.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

inline constexpr int kExitCommandId = 2;
inline constexpr int kProgressBarId = 1000;
inline constexpr int kWizardButtonId = 1007;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline constexpr PixelRect kWizardButtonPlace{511, 415, 119, 53};
inline constexpr PixelRect kProgressBarPlace{100, 390, 440, 8};

enum class ControlKind {
    pushButton,
    defaultPushButton,
    progressBar,
    blackFrame,
    ownerDrawn,
    comboBox
};

struct TemplateControl {
    int id;
    ControlKind kind;
    std::string_view caption;
    PixelRect dialogUnits;  // x, y, width, height in dialog units
};

// Every control is hidden at creation; the engineering buttons stay so.
inline constexpr std::array<TemplateControl, 22> kTemplateControls{{
    {1, ControlKind::defaultPushButton, "S t a r t  B", {7, 7, 92, 18}},
    {2, ControlKind::defaultPushButton, "bye", {7, 201, 49, 18}},
    {3, ControlKind::defaultPushButton, "U P D A T E  B", {7, 45, 92, 28}},
    {1000, ControlKind::progressBar, "", {77, 127, 185, 6}},
    {4, ControlKind::defaultPushButton, "Install Orvel Driver", {41, 200, 56, 25}},
    {5, ControlKind::defaultPushButton, "d e v i c e  I N F O", {7, 26, 92, 18}},
    {6, ControlKind::defaultPushButton, "Uninstall Orvel Driver", {25, 209, 55, 25}},
    {7, ControlKind::pushButton, "U  P D A T E    A L L", {267, 125, 92, 34}},
    {8, ControlKind::defaultPushButton, "S t a r t  A", {266, 7, 93, 18}},
    {9, ControlKind::defaultPushButton, "Quit B (42 20", {69, 74, 61, 18}},
    {10, ControlKind::defaultPushButton, "Quit A (41 20", {234, 90, 62, 18}},
    {11, ControlKind::defaultPushButton, "CMD_GET_VERSION", {267, 26, 92, 18}},
    {12, ControlKind::defaultPushButton, "U P D A T E  A", {266, 64, 93, 25}},
    {1002, ControlKind::blackFrame, "", {7, 215, 22, 19}},
    {1007, ControlKind::ownerDrawn, "I'm Red", {267, 208, 92, 24}},
    {13, ControlKind::defaultPushButton, "X1 (cmd30", {7, 74, 61, 18}},
    {14, ControlKind::defaultPushButton, "X1 (quit 42 20", {7, 112, 61, 18}},
    {15, ControlKind::defaultPushButton, "X1 (RunApRom", {297, 90, 62, 18}},
    {16, ControlKind::defaultPushButton, "X1 (Quit 41", {7, 93, 61, 18}},
    {17, ControlKind::defaultPushButton, "ASK MODE", {267, 161, 92, 18}},
    {18, ControlKind::defaultPushButton, "CMD_SYNC_PACKNO", {266, 45, 93, 18}},
    {1010, ControlKind::comboBox, "", {22, 198, 29, 30}},
}};

// The template's font, "MS Shell Dlg" 8 point, has the dialog base units 6 by 13 at
// 96 dpi: a horizontal unit is a quarter of the base width and a vertical unit an eighth
// of the base height, rounded to the nearest pixel as the window system does.
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
constexpr int DialogUnitsToPixelsX(int units) {
    return (units * kDialogBaseUnitX + 2) / 4;
}
constexpr int DialogUnitsToPixelsY(int units) {
    return (units * kDialogBaseUnitY + 4) / 8;
}
constexpr PixelRect DialogUnitsToPixels(PixelRect units) {
    return {DialogUnitsToPixelsX(units.x), DialogUnitsToPixelsY(units.y),
            DialogUnitsToPixelsX(units.width), DialogUnitsToPixelsY(units.height)};
}

}  // namespace quorvix
