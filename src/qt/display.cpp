#include "display.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "desktop.h"
#include "dialogs.h"
#include "frame.h"
#include "host.h"
#include "machine.h"
#include "monitor.h"
#include "video.h"
#include "window.h"

WinRect g_rcScreen;
WinRect g_rcViewport{0, 0, kScreenWidth, kScreenHeight};
WinRect g_rcWindow;

namespace {

struct DisplayState {
    QWidget* view = nullptr;
    QImage back;   // the accelerated path's back surface; null while released
    QImage plain;  // the plain path's copy of the frame buffer
    QImage monitor;
    QPainter monitor_painter;
    bool presenting = false;  // a paint that the frame loop itself asked for
    bool monitor_fresh = false;
    bool painting = false;
    int fail_at = 0;
    bool integer_scale = false;
    // What the window shows: a frame equal to it needs no new picture, until the
    // window's size, path or surfaces change.
    std::array<uint8_t, kFrameBufferBytes> shown{};
    bool shown_valid = false;
    // Eight pixels per frame buffer byte, for the current two colours.
    std::array<std::array<uint32_t, 8>, 256> expand{};
    uint32_t expand_for[2] = {0, 0};
};
DisplayState& disp() {
    static DisplayState d;
    return d;
}

uint32_t palette_colour(int entry) {
    const uint8_t* p = g_pBackPalette ? g_pBackPalette : CopyPalette.data();
    const uint8_t* e = p + 4 * entry;  // blue, green, red, reserved
    return 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
}

constexpr int kLineBytes = kScreenWidth / 8;

// Lines [first, last) of the frame buffer, one bit per pixel, into 32 bits per pixel
// through the two-colour table; all of them when the colours changed.
void convert(const uint8_t* pixels, QImage& into, int first = 0, int last = kScreenHeight) {
    DisplayState& d = disp();
    const uint32_t colour[2] = {palette_colour(0), palette_colour(1)};
    if (colour[0] != d.expand_for[0] || colour[1] != d.expand_for[1]) {
        for (int b = 0; b < 256; ++b)
            for (int bit = 0; bit < 8; ++bit) d.expand[b][bit] = colour[(b >> (7 - bit)) & 1];
        d.expand_for[0] = colour[0];
        d.expand_for[1] = colour[1];
        first = 0;
        last = kScreenHeight;
    }
    for (int y = first; y < last; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(into.scanLine(y));
        const uint8_t* row = pixels + y * kLineBytes;
        for (int x = 0; x < kLineBytes; ++x, out += 8)
            std::memcpy(out, d.expand[row[x]].data(), sizeof(uint32_t) * 8);
    }
}

struct Lines {
    int first = 0, last = 0;
};

// The lines in which the frame differs from what the window shows (none: it is already on
// show); what is shown becomes the frame.
Lines changed_lines(const uint8_t* pixels) {
    DisplayState& d = disp();
    Lines r{0, kScreenHeight};
    if (d.shown_valid) {
        auto same = [&](int y) {
            return std::memcmp(d.shown.data() + y * kLineBytes, pixels + y * kLineBytes,
                               kLineBytes) == 0;
        };
        while (r.first < r.last && same(r.first)) ++r.first;
        while (r.last > r.first && same(r.last - 1)) --r.last;
    }
    std::memcpy(d.shown.data() + r.first * kLineBytes, pixels + r.first * kLineBytes,
                (r.last - r.first) * kLineBytes);
    d.shown_valid = true;
    return r;
}

QRect qrect(const WinRect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

void repaint_view() {
    DisplayState& d = disp();
    if (!d.view || !d.view->isVisible()) return;
    d.presenting = true;
    d.view->repaint();
    d.presenting = false;
}

// Converts and shows what changed.
void present(const uint8_t* pixels, QImage& into) {
    const Lines lines = changed_lines(pixels);
    if (lines.first == lines.last) return;
    convert(pixels, into, lines.first, lines.last);
    repaint_view();
}

// Around a picture smaller than the client area; the window's own background may not
// be painted under an opaque paint.
void black_borders(QPainter& painter, const QRect& picture) {
    const QRect all = disp().view->rect();
    if (picture.contains(all)) return;
    painter.fillRect(QRect(all.left(), all.top(), all.width(), picture.top()), Qt::black);
    painter.fillRect(
        QRect(all.left(), picture.bottom() + 1, all.width(), all.bottom() - picture.bottom()),
        Qt::black);
    painter.fillRect(QRect(all.left(), picture.top(), picture.left(), picture.height()), Qt::black);
    painter.fillRect(
        QRect(picture.right() + 1, picture.top(), all.right() - picture.right(), picture.height()),
        Qt::black);
}

// The plain path draws at scale 1: top left in its window, centred on a full screen.
QPoint plain_origin() {
    if (!window_full_screen() || !disp().view) return {0, 0};
    const WinRect v = viewport_rect(machine.single_dotclk);
    return {(disp().view->width() - v.width()) / 2, (disp().view->height() - v.height()) / 2};
}

int InitFail(int code, const char* message) {
    ReleaseAllObjects();
    show_message(message, "Error");
    return code;
}

QFont monitor_font() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace

void display_attach(QWidget* view) {
    DisplayState& d = disp();
    d.view = view;
    d.integer_scale = false;  // a new window starts as its menu marks say
    d.plain = QImage(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    d.plain.fill(Qt::black);
}

void display_fail_at(int step) {
    disp().fail_at = step;
}

int InitSurfaces() {
    DisplayState& d = disp();
    if (d.fail_at == 1 || !QGuiApplication::primaryScreen() || !d.view)
        return InitFail(1, "DirectDrawCreate FAILED");
    host_log("DirectDrawCreate initialised.\n");
    if (d.fail_at == 2 || !d.view->window()->windowHandle())
        return InitFail(2, "SetCooperativeLevel FAILED");
    display_update_rects();
    if (d.fail_at == 3 || !d.view->window()->backingStore())
        return InitFail(3, "CreateSurface (primary) FAILED");
    host_log("CreateSurface (primary) success!\n");
    // The view's own clip region bounds every paint: nothing to set up beyond it.
    if (d.fail_at == 4) return InitFail(4, "CreateClipper FAILED");
    host_log("CreateClipper success!\n");
    d.back = d.fail_at == 5 ? QImage() : QImage(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    if (d.back.isNull()) return InitFail(5, "CreateSurface (back) FAILED");
    d.back.fill(Qt::black);
    d.shown_valid = false;
    host_log("CreateSurface (back) success!\n");
    return 0;
}

void ReleaseAllObjects() {
    disp().back = QImage();
    disp().shown_valid = false;
}

bool display_accelerated_ready() {
    return !disp().back.isNull();
}

void UpdateFrameDX(const uint8_t* pixels) {
    DisplayState& d = disp();
    if (!d.back.isNull()) present(pixels, d.back);
}

void UpdateFrameGDI(const uint8_t* pixels) {
    present(pixels, disp().plain);
}

void display_set_integer_scale(bool on) {
    disp().integer_scale = on;
    display_update_rects();
    if (disp().view) disp().view->update();
}

bool display_integer_scale() {
    return disp().integer_scale;
}

void display_update_rects() {
    DisplayState& d = disp();
    d.shown_valid = false;
    g_rcViewport = viewport_rect(machine.single_dotclk);
    if (!d.view) return;
    const WinRect client{0, 0, d.view->width(), d.view->height()};
    g_rcScreen = d.integer_scale || window_full_screen() ? fitted_rect(client, d.integer_scale)
                                                         : screen_rect(client);
}

void ResizeWindow() {
    window_apply_size_limits();
    g_rcWindow = window_outer_rect();
    display_update_rects();
    if (disp().view) disp().view->update();
}

void display_paint(QPainter& painter) {
    DisplayState& d = disp();
    if (g_bDebug) {
        // A redraw that the window system asked for draws the monitor page again.
        if (!d.monitor_fresh) {
            d.painting = true;
            debug(0);
            d.painting = false;
        }
        d.monitor_fresh = false;
        painter.drawImage(0, 0, d.monitor);
        return;
    }
    if (!d.presenting) {
        d.shown_valid = false;
        if (g_bUseGDI)
            convert(machine.screenptr.data(), d.plain);
        else if (!d.back.isNull())
            convert(machine.screenptr.data(), d.back);
    }
    if (g_bUseGDI) {
        const QRect source = qrect(viewport_rect(machine.single_dotclk));
        const QRect picture(plain_origin(), source.size());
        black_borders(painter, picture);
        painter.drawImage(picture.topLeft(), d.plain, source);
    } else if (!d.back.isNull()) {
        black_borders(painter, qrect(g_rcScreen));
        painter.drawImage(qrect(g_rcScreen), d.back, qrect(g_rcViewport));
    }
    if (!d.presenting) frame_clock_reset();
}

// ---- host.h: presentation and the monitor's text ----

void host_present_frame(const uint8_t* frame_buffer) {
    if (g_bUseGDI)
        UpdateFrameGDI(frame_buffer);
    else
        UpdateFrameDX(frame_buffer);
}

HostRect host_monitor_client_rect() {
    const QWidget* v = disp().view;
    return v ? HostRect{0, 0, v->width(), v->height()} : HostRect{0, 0, 512, 384};
}

HostFontMetrics host_monitor_font() {
    // Measured on the image the text is drawn on, whose resolution may differ from the
    // screen's; a cell is the widest of a line's characters on average, rounded up, so
    // that a line of n characters fits n cells.
    const QImage& device =
        disp().monitor.isNull() ? QImage(1, 1, QImage::Format_RGB32) : disp().monitor;
    const QFontMetricsF fm(monitor_font(), &device);
    constexpr int kSample = 64;
    const double line = fm.horizontalAdvance(QString(kSample, QLatin1Char('W')));
    return {static_cast<int>(std::ceil(line / kSample)), static_cast<int>(std::ceil(fm.height()))};
}

void host_monitor_begin() {
    DisplayState& d = disp();
    const HostRect r = host_monitor_client_rect();
    const QSize size(r.right > 0 ? r.right : 1, r.bottom > 0 ? r.bottom : 1);
    if (d.monitor.size() != size) d.monitor = QImage(size, QImage::Format_RGB32);
    const QPalette pal = d.view ? d.view->palette() : QPalette();
    d.monitor.fill(pal.color(QPalette::Base));
    d.monitor_painter.begin(&d.monitor);
    d.monitor_painter.setFont(monitor_font());
    d.monitor_painter.setPen(pal.color(QPalette::Text));
    d.monitor_painter.setBackground(pal.color(QPalette::Base));
    d.monitor_painter.setBackgroundMode(Qt::OpaqueMode);
}

void host_monitor_text(int x, int y, std::string_view text) {
    QPainter& p = disp().monitor_painter;
    if (!p.isActive()) return;
    p.drawText(x, y + p.fontMetrics().ascent(),
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void host_monitor_hline(int x0, int x1, int y) {
    QPainter& p = disp().monitor_painter;
    if (p.isActive()) p.drawLine(x0, y, x1, y);
}

void host_monitor_end() {
    DisplayState& d = disp();
    if (d.monitor_painter.isActive()) d.monitor_painter.end();
    if (!d.view || !d.view->isVisible()) return;
    // Shown at once, as drawing straight into the window would be; a redraw from
    // inside a paint is painted by that paint.
    if (d.painting) return;
    d.monitor_fresh = true;
    d.view->repaint();
    d.monitor_fresh = false;
}
