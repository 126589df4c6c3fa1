// The program's pictures, drawn from code so that every build makes the same ones: the
// window's background, the wizard button's faces and the icon, and the "meta" folder
// that ships beside the program.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace quorvix::pictures {

QImage Background();              // 640x480: a dark sky with light streaks and stars
QImage ButtonFace(bool pressed);  // 119x53: a glossy red key with a rounded dark border
QIcon WindowIcon();

// Writes meta/TP1_add_step.png, meta/bar.png, meta/TP5/{0..18,20,failed,complete}.png,
// meta/sel0.png and meta/sel2.png under dir.
bool WriteMetaFolder(const QString& dir, QString& error);

}  // namespace quorvix::pictures
