#include "app/gui/wizard_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace quorvix::gui {

WizardButton::WizardButton(QImage normal, QImage pressed, std::function<QString()> caption,
                           QWidget* parent)
    : QAbstractButton(parent),
      normal_(std::move(normal)),
      pressed_(std::move(pressed)),
      caption_(std::move(caption)) {
    setFont(FontWithCellHeight(21));
    // A tab stop, as every button of the dialog.
    setFocusPolicy(Qt::StrongFocus);
}

void WizardButton::keyPressEvent(QKeyEvent* event) {
    // Space presses it as any button; Enter too, as the dialog's button in focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void WizardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(rect(), isDown() ? pressed_ : normal_);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption());
}

QFont FontWithCellHeight(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    // The largest size whose line (ascent plus descent) still fits the cell.
    for (int size = pixels; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= pixels) break;
    }
    return font;
}

}  // namespace quorvix::gui
