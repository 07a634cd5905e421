// Build tool: writes the program's icon as PNG files, one per size, for the icon theme.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SIZE OUT.png [SIZE OUT.png ...]\n", argv[0]);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        QDir().mkpath(QFileInfo(out).absolutePath());
        if (size <= 0 || !zilvart_icon_image(size).save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
