// quorvix-draw-pictures DIR: writes the "meta" folder of pictures into DIR.
#include <QGuiApplication>
#include <cstdio>

#include "tools/pictures/pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvix-draw-pictures DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    if (!quorvix::pictures::WriteMetaFolder(QString::fromLocal8Bit(argv[1]), error)) {
        std::fprintf(stderr, "quorvix-draw-pictures: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
