/*
 * Paints the program's images in code. Background stacks a gradient sky, two nebulae, seeded stars
 * and additive glowing streaks on a 640x480 image. ButtonFace draws the red key, lit or pressed.
 * IconImage draws a 64-unit design scaled to any size, which WindowIcon and WriteIconTheme render
 * once per entry of kIconSizes. The stars come from a fixed seed, so every run paints the same
 * picture.
 */
#include "tools/pictures/pictures.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "tools/pictures/paint_helpers.h"

namespace quorvix::pictures {

namespace {

void PaintSky(QPainter& p, int w, int h) {
    // The gradient runs down and slightly right, from the top-left corner to (0.3w, h).
    QLinearGradient sky(0, 0, w * 0.3, h);
    sky.setColorAt(0.0, QColor(4, 5, 18));
    sky.setColorAt(0.55, QColor(17, 9, 42));
    sky.setColorAt(1.0, QColor(6, 14, 34));
    p.fillRect(0, 0, w, h, sky);

    // Two soft nebulae behind the streaks.
    QRadialGradient violet(w * 0.78, h * 0.25, w * 0.45);
    violet.setColorAt(0.0, QColor(120, 40, 190, 95));
    violet.setColorAt(1.0, QColor(120, 40, 190, 0));
    // Each nebula fills the whole image, but its gradient fades to alpha 0 at its radius, so only
    // a soft disc is tinted.
    p.fillRect(0, 0, w, h, violet);
    QRadialGradient teal(w * 0.15, h * 0.8, w * 0.5);
    teal.setColorAt(0.0, QColor(20, 150, 200, 70));
    teal.setColorAt(1.0, QColor(20, 150, 200, 0));
    p.fillRect(0, 0, w, h, teal);
}

void PaintStreaks(QPainter& p, int w, int h) {
    struct Streak {
        QPointF from, c1, c2, to;
        QColor colour;
        double width;
    };
    // Each streak is one cubic Bezier curve. Most ends sit 20 pixels beyond an edge, so the round
    // caps fall outside the image.
    const Streak streaks[] = {
        {{-20, h * 0.72},
         {w * 0.30, h * 0.45},
         {w * 0.55, h * 0.85},
         {w + 20.0, h * 0.38},
         QColor(180, 80, 255, 255),
         2.2},
        {{-20, h * 0.80},
         {w * 0.35, h * 0.58},
         {w * 0.60, h * 0.95},
         {w + 20.0, h * 0.50},
         QColor(60, 220, 255, 255),
         1.6},
        {{w * 0.25, -20},
         {w * 0.45, h * 0.20},
         {w * 0.70, h * 0.05},
         {w + 20.0, h * 0.22},
         QColor(90, 200, 255, 200),
         1.1},
        {{-20, h * 0.30},
         {w * 0.20, h * 0.18},
         {w * 0.38, h * 0.40},
         {w * 0.62, h * 0.12},
         QColor(200, 110, 255, 170),
         0.9},
    };
    // Plus adds colour values, so crossing glows brighten each other instead of covering.
    // SourceOver is restored afterwards for later drawing.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Streak& s : streaks) {
        QPainterPath path(s.from);
        path.cubicTo(s.c1, s.c2, s.to);
        GlowStroke(p, path, s.colour, s.width);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PaintStars(QPainter& p, int w, int h) {
    // The field depends on this seed and on the exact order of the between and next calls below.
    // Reordering them moves every star.
    Sequence random(0x51A7u);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 170; ++i) {
        const QPointF at(random.between(0, w), random.between(0, h));
        const double size = random.between(0.4, 1.3);
        const int alpha = static_cast<int>(random.between(90, 255));
        // About 30% of stars are tinted blue.
        const bool blue = random.next() < 0.3;
        p.setBrush(blue ? QColor(170, 220, 255, alpha) : QColor(255, 255, 255, alpha));
        p.drawEllipse(at, size, size);
        // Sizes lie in [0.4, 1.3), so roughly one star in nine passes 1.2 and gets a glint.
        if (size > 1.2) {
            // A bright star with a small four-pointed glint.
            p.setPen(QPen(QColor(255, 255, 255, alpha / 3), 0.7));
            p.drawLine(at - QPointF(4, 0), at + QPointF(4, 0));
            p.drawLine(at - QPointF(0, 4), at + QPointF(0, 4));
            // Without this reset, the next ellipse would be outlined with the glint pen.
            p.setPen(Qt::NoPen);
        }
    }
}

QPainterPath RoundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

}  // namespace

QImage Background() {
    // RGB32 has no alpha, and the sky fill covers every pixel.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    Smooth(p);
    PaintSky(p, image.width(), image.height());
    // Stars go before streaks so the additive streaks brighten the stars they cross.
    PaintStars(p, image.width(), image.height());
    PaintStreaks(p, image.width(), image.height());
    return image;
}

QImage ButtonFace(bool pressed) {
    QImage image(119, 53, QImage::Format_RGB32);
    // The fill leaves the corners outside the rounded border dark.
    image.fill(QColor(10, 8, 16));
    QPainter p(&image);
    Smooth(p);
    // The 0.5 offset puts edges on pixel centres, and 118x52 fits inside 119x53.
    const QRectF outer(0.5, 0.5, 118, 52);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 6, 10));
    p.drawPath(RoundedRect(outer, 10));

    // The face is inset 3 on each side. When pressed it shifts down 1 pixel, so it looks pushed
    // in.
    const QRectF face = outer.adjusted(3, 3, -3, -3).translated(0, pressed ? 1 : 0);
    QLinearGradient red(face.topLeft(), face.bottomLeft());
    if (pressed) {
        red.setColorAt(0.0, QColor(120, 0, 8));
        red.setColorAt(1.0, QColor(185, 20, 28));
    } else {
        red.setColorAt(0.0, QColor(255, 86, 86));
        red.setColorAt(0.5, QColor(214, 16, 26));
        red.setColorAt(1.0, QColor(140, 0, 10));
    }
    p.setBrush(red);
    p.drawPath(RoundedRect(face, 8));

    if (!pressed) {
        // The gloss: a bright band over the upper half.
        const QRectF gloss(face.left() + 4, face.top() + 2, face.width() - 8, face.height() * 0.45);
        QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
        shine.setColorAt(0.0, QColor(255, 255, 255, 150));
        shine.setColorAt(1.0, QColor(255, 255, 255, 10));
        p.setBrush(shine);
        p.drawPath(RoundedRect(gloss, 6));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 0, 4), 1.5));
    // The dark outline is inset 1 with radius 9, following the outer shape's curve.
    p.drawPath(RoundedRect(outer.adjusted(1, 1, -1, -1), 9));
    return image;
}

QImage IconImage(int size) {
    QImage image = TransparentImage(size, size);
    QPainter p(&image);
    Smooth(p);
    // All coordinates below are in a 64x64 space. For example, size 16 scales by 0.25, so the
    // 2..62 tile becomes 0.5..15.5.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient tile(0, 0, 64, 64);
    tile.setColorAt(0.0, QColor(150, 60, 235));
    tile.setColorAt(1.0, QColor(30, 190, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    // A chip with an arrow coming down into it.
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(16, 38, 32, 16), 3, 3);
    for (int pin = 0; pin < 4; ++pin)
        p.drawRect(QRectF(19 + pin * 7.5, 54, 3, 5));
    QPainterPath arrow;
    // The shaft spans x 28 to 36 from y 8 to 21, and the head widens to x 20 to 44, ending at (32,
    // 33) just above the chip at y 38.
    arrow.moveTo(28, 8);
    arrow.lineTo(36, 8);
    arrow.lineTo(36, 21);
    arrow.lineTo(44, 21);
    arrow.lineTo(32, 33);
    arrow.lineTo(20, 21);
    arrow.lineTo(28, 21);
    arrow.closeSubpath();
    p.drawPath(arrow);
    // Ending the painter before the return stops it from still drawing on the image.
    p.end();
    return image;
}

QIcon WindowIcon() {
    QIcon icon;
    for (int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(IconImage(size)));
    return icon;
}

bool WriteIconTheme(const QString& dir, const QString& name, QString& error) {
    for (int size : kIconSizes) {
        // Both %2 markers take the size, so 48 gives DIR/icons/hicolor/48x48/apps.
        const QString folder = QString("%1/icons/hicolor/%2x%2/apps").arg(dir).arg(size);
        const QString path = folder + "/" + name + ".png";
        // The loop stops at the first failure, and files already written for earlier sizes stay.
        if (!QDir().mkpath(folder) || !IconImage(size).save(path, "PNG")) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace quorvix::pictures
