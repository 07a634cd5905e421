/*
 * Paints the icons as vector shapes on a 64 x 64 grid scaled to the wanted pixel size, so each
 * size is drawn afresh and not resampled. A file icon is built in layers on one painter: the
 * sheet, then a cassette or a screen, then the play sign for a replay. The layers count on finding
 * no pen set, so a helper that sets one takes it off again before it returns.
 */
#include "icon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <array>
#include <initializer_list>

QImage zilvart_icon_image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the antialiased edges blend
    // into it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.25, and the case's 56 units become 14 pixels.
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
    // The fourth row starts at 13 and is 12 long, so it ends at 25; the cursor follows at 27 on
    // the same height, 15 + 6 * 3 = 33.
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
    // The second row starts 2 units further left, at 7 instead of 9, to follow the wedge's slant.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 9; ++k)
            p.drawRect(QRectF(9 + 5.4 * k - 2 * row, 50.5 + 4.5 * row, 3.6, 2.6));
    p.end();
    return img;
}

namespace {

// A closed outline through `corners`, with the pen and brush set.
void draw_outline(QPainter& p, std::initializer_list<QPointF> corners) {
    // `corners` must not be empty: its first point is read unconditionally.
    QPainterPath path;
    path.moveTo(*corners.begin());
    for (auto c = corners.begin() + 1; c != corners.end(); ++c) path.lineTo(*c);
    path.closeSubpath();
    p.drawPath(path);
}

// A sheet of paper with its top right corner folded, on the 64 x 64 grid.
void draw_sheet(QPainter& p) {
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
    p.setBrush(QColor(0xFA, 0xFA, 0xF6));
    draw_outline(p, {{10, 2}, {42, 2}, {56, 16}, {56, 62}, {10, 62}});
    p.setBrush(QColor(0xD8, 0xD8, 0xD0));
    // This triangle fills the corner that the sheet's outline cuts off between (42, 2) and (56,
    // 16).
    draw_outline(p, {{42, 2}, {42, 16}, {56, 16}});
    p.setPen(Qt::NoPen);
}

void draw_cassette(QPainter& p) {
    p.setBrush(QColor(0x3A, 0x46, 0x5A));
    p.drawRoundedRect(QRectF(14, 26, 38, 26), 3, 3);
    p.setBrush(QColor(0xE8, 0xE0, 0xC8));  // the label
    p.drawRect(QRectF(18, 29, 30, 14));
    p.setBrush(QColor(0x3A, 0x46, 0x5A));
    for (double x : {26.0, 40.0}) p.drawEllipse(QPointF(x, 36), 4, 4);
    p.setBrush(QColor(0x7C, 0xE0, 0x7C));  // tape between the reels
    // Drawn after the reels, from centre to centre (x 26 to 40), so it lies over them.
    p.drawRect(QRectF(26, 35, 14, 2));
    p.setBrush(QColor(0x20, 0x28, 0x34));
    p.drawRect(QRectF(22, 46, 22, 6));
}

void draw_screen(QPainter& p) {
    p.setBrush(QColor(0x3A, 0x46, 0x5A));
    p.drawRoundedRect(QRectF(14, 24, 38, 30), 3, 3);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(17, 27, 32, 24));
    p.setBrush(Qt::white);
    constexpr std::array<double, 3> kRowLengths = {22, 27, 14};
    for (int r = 0; r < 3; ++r) p.drawRect(QRectF(20, 30 + 6 * r, kRowLengths[r], 3));
    p.setBrush(QColor(0x7C, 0xE0, 0x7C));
    p.drawRect(QRectF(35, 42, 3, 3));
}

// A replay: the screen with the sign of playing over it.
void draw_play(QPainter& p) {
    p.setPen(QPen(QColor(0x20, 0x28, 0x34), 1.5));
    p.setBrush(QColor(0x7C, 0xE0, 0x7C));
    // Centred on height 39, the middle of the screen's frame, which runs from 24 to 54.
    draw_outline(p, {{27, 31}, {43, 39}, {27, 47}});
    p.setPen(Qt::NoPen);
}

}  // namespace

QImage zilvart_file_icon_image(FileIcon kind, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    draw_sheet(p);
    if (kind == FileIcon::Tape) {
        draw_cassette(p);
    } else {
        draw_screen(p);
        if (kind == FileIcon::Replay) draw_play(p);
    }
    p.end();
    return img;
}

QIcon zilvart_icon() {
    QIcon icon;
    // QPixmap needs a QGuiApplication, whereas the functions that return a QImage work without
    // one, as the build tool uses them.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(zilvart_icon_image(size)));
    return icon;
}
