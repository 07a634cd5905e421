// The program's icon, drawn here: a small computer with a character screen above its
// keyboard. The build renders it, and the icons of the file kinds, to PNG files for the
// desktop's icon theme.
#pragma once

class QIcon;
class QImage;

QImage zilvart_icon_image(int size);
QIcon zilvart_icon();

// The icons of the program's file kinds in file managers: a sheet with a cassette on
// it for a tape image, with the machine's screen for a snapshot.
enum class FileIcon { Tape, Snapshot, Replay };
QImage zilvart_file_icon_image(FileIcon kind, int size);
