// The window's drawing surface: an image the size of the client area that paint events
// copy to the screen, so that what the wizard draws lands at once, inside or outside a
// paint event, and can be looked at.
#pragma once

#include <QImage>
#include <filesystem>
#include <utility>

#include "app/wizard_window.h"

namespace quorvix::gui {

class ImageCanvas final : public Canvas {
public:
    // Picture names resolve against pictureBase (empty: the working directory).
    ImageCanvas(QImage& target, QImage background, std::filesystem::path pictureBase = {})
        : target_(target), background_(background), pictureBase_(std::move(pictureBase)) {}

    void drawBackground(bool scaled) override;
    void drawPicture(std::string_view file, int x, int y, int width, int height) override;
    void drawText(std::string_view text, double x, double y, Rgb colour, int points) override;

private:
    QImage& target_;
    QImage background_;
    std::filesystem::path pictureBase_;
};

}  // namespace quorvix::gui
