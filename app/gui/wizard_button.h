// Control 1007: a picture button with a normal and a pressed face and a white caption
// that follows the screen state; Enter and Space press it when it has the focus.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <functional>

namespace quorvix::gui {

class WizardButton final : public QAbstractButton {
public:
    WizardButton(QImage normal, QImage pressed, std::function<QString()> caption, QWidget* parent);

    QString caption() const { return caption_(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage normal_;
    QImage pressed_;
    std::function<QString()> caption_;
};

// Arial (or its metric twin) sized so that a line's cell is the given height in pixels.
QFont FontWithCellHeight(int pixels);

}  // namespace quorvix::gui
