// quorvix-draw-pictures DIR [ICON_NAME]: writes the "meta" folder of pictures into DIR,
// and with ICON_NAME the program's icon as an icon theme under DIR/icons.
#include <QGuiApplication>
#include <cstdio>

#include "tools/pictures/pictures.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quorvix-draw-pictures DIR [ICON_NAME]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const bool ok = quorvix::pictures::WriteMetaFolder(dir, error) &&
                    (argc == 2 || quorvix::pictures::WriteIconTheme(
                                      dir, QString::fromLocal8Bit(argv[2]), error));
    if (!ok) {
        std::fprintf(stderr, "quorvix-draw-pictures: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
