// quorvix-draw-resources DIR: writes the pictures that the Windows build compiles into its
// program as resources: background.bmp (640x480), wizard_button.bmp (119x53), both 24 bits
// per pixel, and window_icon.ico.
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

#include "tools/pictures/pictures.h"

namespace {

bool Write(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (writer.write(image)) return true;
    std::fprintf(stderr, "quorvix-draw-resources: %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvix-draw-resources DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "quorvix-draw-resources: cannot create %s\n", argv[1]);
        return 1;
    }
    using quorvix::pictures::Background;
    using quorvix::pictures::ButtonFace;
    // The resource compiler takes plain 24-bit bitmaps.
    const bool written = Write(Background().convertToFormat(QImage::Format_RGB888),
                               dir.filePath("background.bmp"), "BMP") &&
                         Write(ButtonFace(false).convertToFormat(QImage::Format_RGB888),
                               dir.filePath("wizard_button.bmp"), "BMP") &&
                         Write(quorvix::pictures::WindowIcon().pixmap(32).toImage(),
                               dir.filePath("window_icon.ico"), "ICO");
    return written ? 0 : 1;
}
