// The program's icon, drawn here: a small computer with a character screen above its
// keyboard. The build renders it to PNG files for the desktop's icon theme as well.
#pragma once

class QIcon;
class QImage;

QImage zilvart_icon_image(int size);
QIcon zilvart_icon();
