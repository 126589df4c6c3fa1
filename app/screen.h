// The screens that belong to the screen state, drawn on the window's canvas.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/dialog_template.h"
#include "app/wizard_window.h"
#include "core/context.h"

namespace quorvix {

inline constexpr std::int32_t kScreenStart = -2;
inline constexpr std::int32_t kScreenFailed = -1;
inline constexpr std::int32_t kScreenFirstStep = 0;
inline constexpr std::int32_t kScreenLastStep = 19;
// kScreenComplete (20) is in app/update_wrapper.h.

// The pictures of the "meta" folder (relative to the working directory) and their places.
inline constexpr PixelRect kStepPicturePlace{188, 90, 264, 242};
inline constexpr PixelRect kStartOverlayPlace{0, 0, 642, 483};
inline constexpr PixelRect kMessageBandPlace{0, 401, 642, 83};
inline constexpr PixelRect kCheckMarkPlace{15, 445, 25, 19};
inline constexpr const char* kStartOverlayFile = "meta/TP1_add_step.png";
inline constexpr const char* kMessageBandFile = "meta/bar.png";
inline constexpr const char* kFailedPictureFile = "meta/TP5/failed.png";
inline constexpr const char* kCompletePictureFile = "meta/TP5/complete.png";
inline constexpr const char* kCheckClearFile = "meta/sel0.png";
inline constexpr const char* kCheckCheckedFile = "meta/sel2.png";

// Draws the screen of the current state, at once.
void PaintScreen(Context& ctx, WizardWindow& window);

// Text in Arial, regular, near alignment; nothing in engineering mode.
void DrawScreenText(Context& ctx, Canvas& canvas, std::string_view text, double x, double y,
                    Rgb colour, int points);

// The wizard button's caption for the current state and mode.
std::string_view WizardButtonCaption(const Context& ctx);

}  // namespace quorvix
