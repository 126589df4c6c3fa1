// Control 1007, owner-drawn: its face bitmap, or while pressed the top-left corner of the
// sky bitmap, and the caption in white, centred on one line.
#pragma once

#include <windows.h>

#include <string_view>

namespace quorvix::win {

struct WizardButtonLook {
    HBITMAP face = nullptr;     // 119x53
    HBITMAP pressed = nullptr;  // the sky; its top-left corner is the pressed face
    HFONT font = nullptr;
};

void DrawWizardButton(const DRAWITEMSTRUCT& item, const WizardButtonLook& look,
                      std::string_view caption);

// "arial" with a 21-pixel cell, regular weight.
HFONT CreateWizardButtonFont();

}  // namespace quorvix::win
