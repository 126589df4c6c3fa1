/*
 * Draws the pieces shared by the pictures. It makes blank transparent images, turns on smooth
 * rendering, strokes paths with a layered glow, and provides a small xorshift generator whose
 * output depends only on its seed.
 */
#include "tools/pictures/paint_helpers.h"

#include <QPen>

namespace quorvix::pictures {

QImage TransparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Smooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

void GlowStroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    constexpr int kLayers = 6;
    // Layers run from 6 down to 1, so the widest and faintest stroke lies underneath. Widths are
    // 9.6, 8.0, 6.4, 4.8, 3.2 and 1.6 times width.
    for (int layer = kLayers; layer >= 1; --layer) {
        QColor c = colour;
        // Layers 6 to 2 each get 10% of the colour's alpha, and layer 1 gets all of it.
        c.setAlphaF(colour.alphaF() * (layer == 1 ? 1.0 : 0.10));
        painter.setPen(QPen(c, width * layer * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    // A thin near-white core at 0.45 of the width goes over every layer. The save and restore
    // above keep the caller's pen and brush.
    painter.setPen(QPen(QColor(255, 255, 255, 200), width * 0.45, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    painter.restore();
}

double Sequence::next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Keeps the state's top 24 bits and divides by 2^24, so the result lies in [0, 1). A zero seed
    // stays zero and yields 0 forever.
    return (state_ >> 8) / 16777216.0;
}

}  // namespace quorvix::pictures
