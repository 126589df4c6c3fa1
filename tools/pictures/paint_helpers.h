// Small drawing helpers that the pictures share.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdint>

namespace quorvix::pictures {

// A transparent image with an antialiased painter's usual settings.
QImage TransparentImage(int width, int height);
void Smooth(QPainter& painter);

// A path stroked several times, wide and faint to narrow and bright, so it glows.
void GlowStroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width);

// A fixed-seed generator whose numbers are the same with every standard library.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : state_(seed) {}
    double next();  // 0 <= x < 1
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    std::uint32_t state_;
};

}  // namespace quorvix::pictures
