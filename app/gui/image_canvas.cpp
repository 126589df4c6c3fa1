#include "app/gui/image_canvas.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>

#include "app/dialog_template.h"
#include "app/work_folders.h"

namespace quorvix::gui {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Pictures are scaled smoothly but land on whole pixels, so that painting a screen twice
// gives the same pixels.
void SmoothPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

}  // namespace

void ImageCanvas::drawBackground(bool scaled) {
    QPainter painter(&target_);
    SmoothPainter(painter);
    if (scaled)
        painter.drawImage(QRect(0, 0, 642, 483), background_);
    else
        painter.drawImage(QPoint(0, 0), background_, QRect(0, 0, kScreenWidth, kScreenHeight));
}

void ImageCanvas::drawPicture(std::string_view file, int x, int y, int width, int height) {
    QImageReader reader(FromUtf8(PicturePath(pictureBase_, std::string(file))), "PNG");
    const QImage picture = reader.read();
    if (picture.isNull()) return;
    QPainter painter(&target_);
    SmoothPainter(painter);
    painter.drawImage(QRect(x, y, width, height), picture);
}

void ImageCanvas::drawText(std::string_view text, double x, double y, Rgb colour, int points) {
    QPainter painter(&target_);
    SmoothPainter(painter);
    // Sizes are points at 96 dpi, the resolution the screens were laid out for; the
    // generic sans-serif family stands in where Arial (or a metric twin) is missing.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    painter.setFont(font);
    painter.setPen(QColor(colour.red, colour.green, colour.blue, 255));
    painter.drawText(QRectF(x, y, kScreenWidth, kScreenHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FromUtf8(text));
}

}  // namespace quorvix::gui
