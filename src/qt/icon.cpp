/*
 * Draws the icon from vector shapes, afresh for each requested size rather than by scaling one
 * bitmap, and gathers six such renderings into one QIcon.
 */
#include "icon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>

QImage zilvart_icon_image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid
    p.setPen(Qt::NoPen);

    // The case.
    p.setBrush(QColor(0x3A, 0x46, 0x5A));
    p.drawRoundedRect(QRectF(4, 6, 56, 40), 6, 6);
    // The screen: white text rows on black, with the cursor block.
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(9, 11, 46, 30), 2, 2);
    p.setBrush(Qt::white);
    constexpr std::array<double, 4> kRowLengths = {30, 38, 22, 12};
    for (int r = 0; r < 4; ++r) p.drawRect(QRectF(13, 15 + 6 * r, kRowLengths[r], 3));
    p.setBrush(QColor(0x7C, 0xE0, 0x7C));
    // The last text row ends at 13 + 12 = 25 and lies at y = 15 + 6 * 3 = 33, so the cursor
    // follows it after a gap of 2.
    p.drawRect(QRectF(27, 33, 4, 4));

    // The keyboard, a wedge in front of the case.
    QPainterPath wedge;
    wedge.moveTo(8, 48);
    wedge.lineTo(56, 48);
    wedge.lineTo(62, 60);
    wedge.lineTo(2, 60);
    wedge.closeSubpath();
    p.setBrush(QColor(0xD8, 0xD8, 0xD0));
    p.drawPath(wedge);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 9; ++k)
            p.drawRect(QRectF(9 + 5.4 * k - 2 * row, 50.5 + 4.5 * row, 3.6, 2.6));
    // The painter must let go of the image before it is returned.
    p.end();
    return img;
}

// QPixmap needs a running QGuiApplication; the QImage function above does not, so the build tool
// can call it without one.
QIcon zilvart_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(zilvart_icon_image(size)));
    return icon;
}
