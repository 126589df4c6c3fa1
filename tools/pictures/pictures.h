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
// The program's icon, at the sizes desktops look for in an icon theme.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
QImage IconImage(int size);
QIcon WindowIcon();
// Writes DIR/icons/hicolor/NxN/apps/NAME.png for each of the sizes.
bool WriteIconTheme(const QString& dir, const QString& name, QString& error);

// Writes meta/TP1_add_step.png, meta/bar.png, meta/TP5/{0..18,20,failed,complete}.png,
// meta/sel0.png and meta/sel2.png under dir.
bool WriteMetaFolder(const QString& dir, QString& error);

}  // namespace quorvix::pictures
