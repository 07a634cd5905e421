// Build tool: writes the program's icon and its file kinds' icons as PNG files, one per
// size, for the icon theme.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "icon.h"

namespace {

// An unknown kind gives a null image, which main reports as a failure.
QImage draw(const char* kind, int size) {
    if (std::strcmp(kind, "tape") == 0) return zilvart_file_icon_image(FileIcon::Tape, size);
    if (std::strcmp(kind, "snapshot") == 0)
        return zilvart_file_icon_image(FileIcon::Snapshot, size);
    if (std::strcmp(kind, "replay") == 0) return zilvart_file_icon_image(FileIcon::Replay, size);
    if (std::strcmp(kind, "app") == 0) return zilvart_icon_image(size);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments come in threes: argc 7 means two icons, while argc 6 prints the usage.
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fprintf(stderr, "usage: %s app|tape|snapshot|replay SIZE OUT.png [...]\n", argv[0]);
        return 2;
    }
    for (int i = 1; i + 2 < argc; i += 3) {
        // atoi gives 0 for text that is no number, and a size of 0 or less ends as a null image
        // below.
        const int size = std::atoi(argv[i + 1]);
        const QString out = QString::fromLocal8Bit(argv[i + 2]);
        QDir().mkpath(QFileInfo(out).absolutePath());
        const QImage image = size > 0 ? draw(argv[i], size) : QImage();
        // The first failure ends the run; icons already written stay. A directory that could not
        // be made shows up here too, as a failed save.
        if (image.isNull() || !image.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[i + 2]);
            return 1;
        }
    }
    return 0;
}
