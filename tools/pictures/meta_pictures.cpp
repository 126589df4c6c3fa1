// The "meta" folder: the start screen's two steps, the message band, the progress
// sequence with its failed and complete pictures, and the check mark.
#include <QConicalGradient>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

#include "tools/pictures/paint_helpers.h"
#include "tools/pictures/pictures.h"

namespace quorvix::pictures {

namespace {

// The accent pair used across the pictures: gradients run from kCyan to kViolet.
const QColor kCyan(60, 220, 255);
const QColor kViolet(176, 92, 255);
const QColor kPanelLine(120, 200, 255, 120);

// --- The start screen's steps ---------------------------------------------------------

void Panel(QPainter& p, const QRectF& r) {
    // A vertical white fill that fades from alpha 30 at the top to 8 at the bottom, so the panel
    // is a faint glass card on whatever lies behind it.
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0.0, QColor(255, 255, 255, 30));
    fill.setColorAt(1.0, QColor(255, 255, 255, 8));
    p.setBrush(fill);
    p.setPen(QPen(kPanelLine, 1.2));
    p.drawRoundedRect(r, 14, 14);
}

void StepBadge(QPainter& p, QPointF centre, const QString& number) {
    // The gradient radius of 16 is just larger than the 15-pixel disc, so the rim stops short of
    // pure kViolet.
    QRadialGradient disc(centre, 16);
    disc.setColorAt(0.0, kCyan);
    disc.setColorAt(1.0, kViolet);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    p.setBrush(disc);
    p.drawEllipse(centre, 15, 15);
    QFont font("Liberation Sans");
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The 30x30 text box is centred on the disc, so AlignCenter puts the number in the middle of
    // the badge.
    p.drawText(QRectF(centre.x() - 15, centre.y() - 15, 30, 30), Qt::AlignCenter, number);
}

// A button the user holds: a glowing ring that pulses outwards.
void HeldGlow(QPainter& p, QPointF centre, double radius) {
    p.setBrush(Qt::NoBrush);
    // Three rings, 5 pixels apart, start 4 pixels outside the button; alpha falls 200, 140, 80 and
    // width falls 2, 1.5, 1. For radius 7 the rings sit at 11, 16 and 21.
    for (int ring = 0; ring < 3; ++ring) {
        QColor c = kCyan;
        c.setAlpha(200 - ring * 60);
        p.setPen(QPen(c, 2.0 - ring * 0.5));
        p.drawEllipse(centre, radius + 4 + ring * 5, radius + 4 + ring * 5);
    }
}

void PressArrow(QPainter& p, QPointF tip) {
    QPainterPath arrow;
    // A downward arrow with its point at tip: the head is 14 wide and 10 tall, and the shaft is 6
    // wide and reaches 22 above tip.
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(-7, -10));
    arrow.lineTo(tip + QPointF(-3, -10));
    arrow.lineTo(tip + QPointF(-3, -22));
    arrow.lineTo(tip + QPointF(3, -22));
    arrow.lineTo(tip + QPointF(3, -10));
    arrow.lineTo(tip + QPointF(7, -10));
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0, 40, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void Gamepad(QPainter& p, QPointF centre) {
    // save/restore keeps the translation from reaching later drawing, which also lets StartSteps
    // scale this call.
    p.save();
    p.translate(centre);
    QPainterPath body;
    body.addRoundedRect(QRectF(-72, -34, 144, 52), 22, 22);
    QPainterPath leftGrip;
    leftGrip.addEllipse(QRectF(-80, -14, 44, 62));
    QPainterPath rightGrip;
    rightGrip.addEllipse(QRectF(36, -14, 44, 62));
    // Unites the body with the two grip ellipses, so one path is filled and outlined with no inner
    // seams.
    body = body.united(leftGrip).united(rightGrip);
    QLinearGradient shell(0, -34, 0, 48);
    shell.setColorAt(0.0, QColor(72, 78, 98));
    shell.setColorAt(1.0, QColor(28, 30, 44));
    p.setBrush(shell);
    p.setPen(QPen(QColor(180, 200, 230), 1.4));
    p.drawPath(body);

    // D-pad, face buttons and sticks, quiet so that the two held buttons stand out.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 185));
    // The two rectangles cross at (-45, -10.5) to form the D-pad.
    p.drawRect(QRectF(-56, -14, 22, 7));
    p.drawRect(QRectF(-48.5, -21.5, 7, 22));
    const QPointF face(45, -10);
    const QColor faceColours[] = {QColor(90, 200, 160), QColor(230, 100, 110),
                                  QColor(120, 150, 240), QColor(220, 130, 210)};
    const QPointF offsets[] = {{0, -9}, {9, 0}, {0, 9}, {-9, 0}};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(faceColours[i]);
        p.drawEllipse(face + offsets[i], 4.2, 4.2);
    }
    p.setBrush(QColor(20, 22, 30));
    p.setPen(QPen(QColor(120, 130, 150), 1.2));
    p.drawEllipse(QPointF(-24, 14), 10, 10);
    p.drawEllipse(QPointF(24, 14), 10, 10);

    // The two held buttons: SHARE/SELECT (a small key at the upper left) and the round
    // home button in the middle.
    const QPointF share(-24, -22);
    const QPointF home(0, 0);
    // The glows are drawn before the buttons and the arrows after them, so the arrows lie on top
    // of the rings.
    HeldGlow(p, share, 5);
    HeldGlow(p, home, 7);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kCyan);
    p.drawRoundedRect(QRectF(share.x() - 6, share.y() - 3.5, 12, 7), 3, 3);
    p.drawEllipse(home, 7, 7);
    PressArrow(p, share + QPointF(0, -18));
    PressArrow(p, home + QPointF(0, -25));
    p.restore();
}

void Laptop(QPainter& p, QPointF at) {
    p.save();
    p.translate(at);
    p.setPen(QPen(QColor(190, 210, 240), 1.4));
    p.setBrush(QColor(30, 34, 52));
    // Everything is relative to the lid's top-left corner; the screen is inset 6 pixels and the
    // base is drawn as a trapezoid below the lid.
    p.drawRoundedRect(QRectF(0, 0, 92, 60), 5, 5);
    QLinearGradient screen(0, 6, 0, 54);
    screen.setColorAt(0.0, QColor(40, 110, 190));
    screen.setColorAt(1.0, QColor(70, 40, 150));
    p.setBrush(screen);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(6, 6, 80, 48));
    p.setBrush(QColor(150, 160, 185));
    p.setPen(QPen(QColor(190, 210, 240), 1.2));
    QPainterPath base;
    base.moveTo(-8, 64);
    base.lineTo(100, 64);
    base.lineTo(92, 60);
    base.lineTo(0, 60);
    base.closeSubpath();
    p.drawPath(base);
    // The USB port on the laptop's left side.
    p.setBrush(QColor(10, 10, 14));
    // The port rectangle's left edge is at x -2 and its vertical centre at y 68.5; StartSteps
    // relies on these to place the plug.
    p.drawRect(QRectF(-2, 66, 8, 5));
    p.restore();
}

void UsbPlug(QPainter& p, QPointF tip) {
    p.setPen(QPen(QColor(200, 210, 230), 1.2));
    p.setBrush(QColor(170, 180, 200));
    // tip is the right end of the metal shell; the dark body lies 12 to 34 pixels to its left,
    // where Cable ends.
    p.drawRect(QRectF(tip.x() - 12, tip.y() - 3.5, 12, 7));  // metal shell
    p.setBrush(QColor(45, 50, 66));
    p.drawRoundedRect(QRectF(tip.x() - 34, tip.y() - 6, 22, 12), 3, 3);
}

void Cable(QPainter& p, QPointF from, QPointF to) {
    QPainterPath cable(from);
    // The first control point drops below the start and the second approaches from the left, so
    // the cable leaves the controller downwards and meets the plug level.
    cable.cubicTo(from + QPointF(0, 50), to + QPointF(-70, 0), to);
    p.setBrush(Qt::NoBrush);
    // Drawn twice, 5 pixels dark and then 3 pixels light, so the cable gets a dark outline.
    p.setPen(QPen(QColor(20, 22, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(140, 150, 175), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
}

void MotionArrow(QPainter& p, QPointF from, QPointF to) {
    QPainterPath line(from);
    line.lineTo(to);
    GlowStroke(p, line, kCyan, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(kCyan);
    QPainterPath head;
    // The head's point is 6 pixels beyond to, so the line ends inside the triangle.
    head.moveTo(to + QPointF(6, 0));
    head.lineTo(to + QPointF(-4, -6));
    head.lineTo(to + QPointF(-4, 6));
    head.closeSubpath();
    p.drawPath(head);
}

QImage StartSteps() {
    QImage image = TransparentImage(642, 483);
    QPainter p(&image);
    Smooth(p);
    // Two equal panels with a 20-pixel gap: the first shows the held buttons and the second the
    // cable being connected.
    const QRectF first(186, 110, 212, 232);
    const QRectF second(418, 110, 212, 232);
    Panel(p, first);
    Panel(p, second);
    StepBadge(p, first.topLeft() + QPointF(24, 24), "1");
    StepBadge(p, second.topLeft() + QPointF(24, 24), "2");

    Gamepad(p, first.center() + QPointF(0, 18));

    // Step 2: the controller, its buttons still held, is plugged into the computer.
    const QPointF laptop = second.topLeft() + QPointF(106, 100);
    // Port comes to (522, 278.5), the left middle of the port drawn by Laptop. The plug tip stays
    // 14 pixels short of it, and the arrow above points right into the gap to show the plug going
    // in.
    const QPointF port = laptop + QPointF(-2, 68.5);
    const QPointF plugTip = port + QPointF(-14, 0);
    const QPointF pad = second.topLeft() + QPointF(56, 106);
    Laptop(p, laptop);
    Cable(p, pad + QPointF(0, 16), plugTip - QPointF(34, 0));
    UsbPlug(p, plugTip);
    MotionArrow(p, plugTip + QPointF(-30, -16), plugTip + QPointF(4, -16));
    p.save();
    p.translate(pad);
    // The controller is drawn at half size about pad; the cable starts 16 pixels below that point.
    p.scale(0.5, 0.5);
    Gamepad(p, QPointF(0, 0));
    p.restore();

    // The arrow from the first step to the second.
    MotionArrow(p, QPointF(first.right() + 4, first.center().y()),
                QPointF(second.left() - 6, second.center().y()));
    return image;
}

// --- The message band -----------------------------------------------------------------

QImage MessageBand() {
    QImage image = TransparentImage(642, 83);
    QPainter p(&image);
    Smooth(p);
    QLinearGradient band(0, 0, 0, 83);
    band.setColorAt(0.0, QColor(8, 10, 28, 215));
    // Opaque at the foot: the band reaches one row below the background, where nothing
    // else is drawn under it.
    band.setColorAt(1.0, QColor(4, 4, 14, 245));
    p.fillRect(image.rect(), band);
    // The last two rows are filled fully opaque over the gradient.
    p.fillRect(QRect(0, 81, 642, 2), QColor(4, 4, 14));
    QLinearGradient line(0, 0, 642, 0);
    line.setColorAt(0.0, QColor(60, 220, 255, 0));
    line.setColorAt(0.25, kCyan);
    line.setColorAt(0.75, kViolet);
    line.setColorAt(1.0, QColor(176, 92, 255, 0));
    // A 2-pixel accent line on the top edge that fades out at both ends, with a soft haze below
    // it.
    p.fillRect(QRectF(0, 0, 642, 2), line);
    QLinearGradient haze(0, 2, 0, 16);
    haze.setColorAt(0.0, QColor(100, 160, 255, 60));
    haze.setColorAt(1.0, QColor(100, 160, 255, 0));
    p.fillRect(QRectF(0, 2, 642, 14), haze);
    return image;
}

// --- The progress sequence ------------------------------------------------------------

constexpr int kSegments = 20;
const QPointF kRingCentre(132, 121);
constexpr double kRingRadius = 92;

// The ring of kSegments segments, the first `lit` of them lit in colours from start to end.
void SegmentRing(QPainter& p, int lit, const QColor& start, const QColor& end) {
    for (int i = 0; i < kSegments; ++i) {
        // Segment i begins 18 degrees further on, plus 2.5 degrees of gap, and spans 13, so the
        // gap between segments is 5 degrees. The angles are negated because Qt counts
        // anticlockwise from three o'clock; so i = 0 starts just clockwise of twelve o'clock and
        // the segments run clockwise.
        const double angle = -90 + i * 360.0 / kSegments + 2.5;
        const double span = 360.0 / kSegments - 5.0;
        QPainterPath arc;
        const QRectF outer(kRingCentre.x() - kRingRadius, kRingCentre.y() - kRingRadius,
                           2 * kRingRadius, 2 * kRingRadius);
        arc.arcMoveTo(outer, -angle);
        arc.arcTo(outer, -angle, -span);
        if (i < lit) {
            // t runs from 0 for segment 0 to 1 for segment 19, so the last lit segment nearest the
            // end has the end colour; the check on kSegments > 1 avoids dividing by zero.
            const double t = kSegments > 1 ? static_cast<double>(i) / (kSegments - 1) : 0;
            const QColor c = QColor::fromRgbF(start.redF() + (end.redF() - start.redF()) * t,
                                              start.greenF() + (end.greenF() - start.greenF()) * t,
                                              start.blueF() + (end.blueF() - start.blueF()) * t);
            GlowStroke(p, arc, c, 5);
        } else {
            p.setBrush(Qt::NoBrush);
            // Unlit segments are a 9-pixel faint white track; FlatCap keeps the gaps between
            // segments sharp.
            p.setPen(QPen(QColor(255, 255, 255, 40), 9, Qt::SolidLine, Qt::FlatCap));
            p.drawPath(arc);
        }
    }
}

void CentreDisc(QPainter& p, const QColor& rim) {
    // The opaque disc of radius 68 stays well inside the ring track, which starts at about 87.5,
    // so it never covers the segments.
    QRadialGradient disc(kRingCentre, 70);
    disc.setColorAt(0.0, QColor(30, 34, 70, 255));
    disc.setColorAt(1.0, QColor(10, 10, 26, 255));
    p.setBrush(disc);
    p.setPen(QPen(rim, 1.5));
    p.drawEllipse(kRingCentre, 68, 68);
}

void Chip(QPainter& p, QPointF centre) {
    p.setPen(QPen(QColor(200, 215, 240), 1.4));
    p.setBrush(QColor(40, 46, 70));
    p.drawRoundedRect(QRectF(centre.x() - 22, centre.y() - 14, 44, 28), 4, 4);
    p.setPen(QPen(QColor(200, 215, 240), 2));
    // Five pins, 8 pixels apart, on both the top and bottom edges, from x -16 to +16 about the
    // centre.
    for (int pin = 0; pin < 5; ++pin) {
        const double x = centre.x() - 16 + pin * 8;
        p.drawLine(QPointF(x, centre.y() + 14), QPointF(x, centre.y() + 20));
        p.drawLine(QPointF(x, centre.y() - 14), QPointF(x, centre.y() - 20));
    }
}

void Percent(QPainter& p, int percent) {
    QFont font("Liberation Sans");
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The label sits below the chip, in a 120x28 box centred on the ring's axis.
    p.drawText(QRectF(kRingCentre.x() - 60, kRingCentre.y() + 24, 120, 28), Qt::AlignCenter,
               QString::number(percent) + "%");
}

// step lights that many of the 20 segments; kRingCentre (132, 121) is the middle of the 264x242
// image.
QImage ProgressStep(int step) {
    QImage image = TransparentImage(264, 242);
    QPainter p(&image);
    Smooth(p);
    SegmentRing(p, step, kCyan, kViolet);
    CentreDisc(p, QColor(120, 200, 255, 140));
    const QPointF chip = kRingCentre + QPointF(0, -14);
    Chip(p, chip);
    // The arrow that writes into the chip moves down as the steps advance.
    const double drop = (step % 4) * 3.0;
    QPainterPath arrow(chip + QPointF(0, -46 + drop));
    arrow.lineTo(chip + QPointF(0, -22 + drop));
    GlowStroke(p, arrow, kCyan, 2);
    // Integer percent: step 7 gives 35 and step 20 gives 100.
    Percent(p, step * 100 / kSegments);
    return image;
}

QImage Outcome(bool success) {
    QImage image = TransparentImage(264, 242);
    QPainter p(&image);
    Smooth(p);
    const QColor colour = success ? QColor(70, 230, 140) : QColor(255, 70, 80);
    // With equal start and end colours, the whole ring is lit in one colour.
    SegmentRing(p, kSegments, colour, colour);
    CentreDisc(p, colour);
    QPainterPath mark;
    if (success) {
        mark.moveTo(kRingCentre + QPointF(-30, 2));
        mark.lineTo(kRingCentre + QPointF(-8, 24));
        mark.lineTo(kRingCentre + QPointF(32, -22));
    } else {
        mark.moveTo(kRingCentre + QPointF(-24, -24));
        mark.lineTo(kRingCentre + QPointF(24, 24));
        // moveTo starts a second subpath, so the cross's two strokes don't join.
        mark.moveTo(kRingCentre + QPointF(24, -24));
        mark.lineTo(kRingCentre + QPointF(-24, 24));
    }
    GlowStroke(p, mark, colour, 6);
    return image;
}

// --- The check mark -------------------------------------------------------------------

QImage CheckBox(bool checked) {
    QImage image = TransparentImage(25, 19);
    QPainter p(&image);
    Smooth(p);
    // The box is 14 pixels square inside a 25x19 image, with a white tick when checked.
    const QRectF box(5.5, 2.5, 14, 14);
    p.setPen(QPen(checked ? kCyan : QColor(150, 150, 160), 1.4));
    p.setBrush(checked ? QColor(30, 120, 170) : QColor(16, 16, 24, 220));
    p.drawRoundedRect(box, 3, 3);
    if (checked) {
        QPainterPath tick(box.topLeft() + QPointF(3, 7.5));
        tick.lineTo(box.topLeft() + QPointF(6, 10.5));
        tick.lineTo(box.topLeft() + QPointF(11.5, 3.5));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    return image;
}

}  // namespace

bool WriteMetaFolder(const QString& dir, QString& error) {
    const QDir root(dir);
    // mkpath also creates meta, so one call makes both folders.
    if (!root.mkpath("meta/TP5")) {
        error = "cannot create " + root.filePath("meta/TP5");
        return false;
    }
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = root.filePath("meta/" + name);
        if (image.save(path, "PNG")) return true;
        error = "cannot write " + path;
        return false;
    };
    // The && chain stops at the first failed save and leaves that file's message in error; later
    // pictures are not written.
    bool ok = save(StartSteps(), "TP1_add_step.png") && save(MessageBand(), "bar.png") &&
              save(Outcome(false), "TP5/failed.png") && save(Outcome(true), "TP5/complete.png") &&
              save(CheckBox(false), "sel0.png") && save(CheckBox(true), "sel2.png");
    for (int step = 0; ok && step <= 20; ++step) {
        // Writes TP5/0.png to TP5/20.png, without step 19.
        if (step != 19) ok = save(ProgressStep(step), QString("TP5/%1.png").arg(step));
    }
    return ok;
}

}  // namespace quorvix::pictures
