#include "window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "commands.h"
#include "desktop.h"
#include "display.h"
#include "frame.h"
#include "icon.h"
#include "keymap.h"
#include "layout.h"
#include "machine.h"
#include "menu.h"
#include "status.h"
#include "tape.h"
#include "transfer.h"
#include "video.h"

namespace {

// The client area: the machine's screen or the monitor, and the keyboard's way in.
class ScreenView final : public QWidget {
  public:
    ScreenView() {
        setObjectName(QStringLiteral("screen"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumSize(0, 0);
    }

  protected:
    bool event(QEvent* e) override {
        // Tab and Backtab are machine keys here, not focus moves.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            key(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
            return true;
        }
        if (e->type() == QEvent::KeyboardLayoutChange) layout_refresh();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        display_paint(painter);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        display_update_rects();
    }
    void focusOutEvent(QFocusEvent* e) override {
        keys_release_all();
        keymap_forget_dead_key();
        QWidget::focusOutEvent(e);
    }
    // A sideways scroll has no vertical distance and leaves the monitor where it is.
    void wheelEvent(QWheelEvent* e) override {
        mouse_wheel(e->angleDelta().y());
        e->accept();
    }

  private:
    static void key(QKeyEvent* e, bool down) {
        layout_follow_group(e->nativeModifiers());
        const Qt::KeyboardModifiers m = e->modifiers();
        const bool alt = m & Qt::AltModifier;
        const HostKey k =
            keymap_host_key({e->nativeScanCode(), e->key(), e->text().toStdU32String(),
                             (m & Qt::ControlModifier) != 0, alt, down, e->isAutoRepeat()});
        const unsigned code = vk_for_key_event(e->nativeScanCode(), e->key());
        const bool running = g_bActive && !in_menu_loop();
        if (!down) {
            if (!e->isAutoRepeat()) keys_release(k, running);
            return;
        }
        // Accelerators only while the machine runs; a key they take goes no further.
        if (running &&
            translate_accelerator(code, alt, m & Qt::ControlModifier, m & Qt::ShiftModifier))
            return;
        // Shift+Insert pastes; held down, it does not paste again and again.
        if (running && code == vk::Insert && (m & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            if (!e->isAutoRepeat()) paste_clipboard();
            return;
        }
        keys_press(k, running);
        // With Alt held a key is a system key, which the reserved keys ignore.
        if (!alt) reserved_key(code);
    }
};

class MainWindow final : public QMainWindow {
  public:
    MainWindow() {
        setObjectName(QString::fromLatin1(kWindowClassName));
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAcceptDrops(true);
    }
    void adjusting(bool on) { adjusting_ = on; }

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    // Opened once the drop is over: the files' dialogs and boxes must not hold up the
    // program the files came from. The window asks for the focus, as the user means
    // to go on here; the machine runs for the files whether or not it gets it.
    void dropEvent(QDropEvent* e) override {
        if (!e->mimeData()->hasUrls()) return;
        std::vector<std::string> paths;
        for (const QUrl& url : e->mimeData()->urls())
            paths.push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : std::string{});
        e->acceptProposedAction();
        activateWindow();
        QMetaObject::invokeMethod(
            this, [paths] { drop_files(paths); }, Qt::QueuedConnection);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!desktop_quit_requested() && !may_quit()) {
            e->ignore();
            // As after a command: the time the question was up is neither caught up nor
            // counted in the speed.
            frame_clock_reset();
            return;
        }
        desktop_request_quit();
        e->accept();
    }
    // A move comes just before the resize of the same change; the rectangle before the
    // change is kept until that resize has read it.
    void moveEvent(QMoveEvent* e) override {
        QMainWindow::moveEvent(e);
        QTimer::singleShot(0, this, [this] { last_ = window_outer_rect(); });
    }
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    WinRect last_;
    bool adjusting_ = false;
};

struct Window {
    MainWindow* main = nullptr;
    ScreenView* view = nullptr;
    QLabel* status = nullptr;        // the side cut short to fit
    QLabel* status_whole = nullptr;  // the side that always shows whole
    std::string status_text;
    QTimer* status_timer = nullptr;
    bool status_line = false;       // chosen; hidden while full screen
    WinRect before_full;            // the window's place when it went full screen
    int line_change = 0;            // what the window owes the line after full screen
    std::vector<QAction*> actions;  // one per menu item
    std::vector<bool> checks;       // the commands' check marks, by menu row
};
// The status line follows the tape and the speed this often.
constexpr int kStatusRefreshMs = 250;
Window win;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool recorded_check(int id) {
    const int row = menu_row(id);
    return row >= 0 && static_cast<size_t>(row) < win.checks.size() && win.checks[row];
}

void record_check(int id, bool on) {
    const int row = menu_row(id);
    if (row < 0) return;
    if (win.checks.size() != menu_table().size()) win.checks.resize(menu_table().size());
    win.checks[static_cast<size_t>(row)] = on;
}

// Qt flips a checkable item when it is chosen; the commands alone decide the marks.
void restore_checks() {
    for (QAction* a : win.actions)
        if (a->isCheckable()) a->setChecked(recorded_check(a->data().toInt()));
}

// A text's mnemonic marks the character after its '&'; one before a space ("Kép&
// mentése") would underline the space, which shows as "Kép_mentése": the mark goes to
// the letter after the space.
std::string shown_text(std::string text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] == '&') {
            ++i;
        } else if (text[i] == '&' && text[i + 1] == ' ') {
            std::swap(text[i], text[i + 1]);
            break;
        }
    }
    return text;
}

// A menu closed with Escape leaves the menu bar taking the keys, its title lit: the next
// letters would open menus again. Once no menu is open any more, the keys go back to the
// machine's screen.
void keys_back_to_the_machine(QMenuBar* bar) {
    QTimer::singleShot(0, bar, [bar] {
        if (QApplication::activePopupWidget() || !win.view) return;
        bar->setActiveAction(nullptr);
        win.view->setFocus(Qt::OtherFocusReason);
    });
}

void build_menu(QMenuBar* bar) {
    std::vector<QMenu*> open;
    for (const MenuEntry& e : menu_table()) {
        switch (e.kind) {
            case MenuKind::Popup: {
                QMenu* m =
                    open.empty() ? bar->addMenu(qs(e.label)) : open.back()->addMenu(qs(e.label));
                if (open.empty()) {
                    QObject::connect(m, &QMenu::aboutToShow, [] { menu_loop_entered(); });
                    QObject::connect(m, &QMenu::aboutToHide, [bar] {
                        menu_loop_left();
                        keys_back_to_the_machine(bar);
                    });
                }
                open.push_back(m);
                break;
            }
            case MenuKind::End: open.pop_back(); break;
            case MenuKind::Separator: open.back()->addSeparator(); break;
            case MenuKind::Item: {
                QAction* a = open.back()->addAction(qs(shown_text(menu_text(e))));
                const int id = e.id;
                a->setData(id);
                a->setObjectName(QStringLiteral("menu_%1").arg(id));
                a->setCheckable(e.checkable);
                a->setEnabled(!e.grayed);
                record_check(id, e.checked);
                if (e.run)
                    QObject::connect(a, &QAction::triggered, [id] {
                        window_command(id);
                        restore_checks();
                    });
                win.actions.push_back(a);
                break;
            }
        }
    }
    restore_checks();
}

WinRect to_win(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool full_screen() {
    return win.main && (win.main->windowState() & Qt::WindowFullScreen);
}

int status_line_height() {
    return win.status_line && !full_screen() ? win.main->statusBar()->sizeHint().height() : 0;
}

// Full screen shows the picture alone; the window system may enter and leave it too.
void follow_full_screen() {
    const bool on = full_screen();
    win.main->menuBar()->setVisible(!on);
    win.main->statusBar()->setVisible(!on && win.status_line);
    window_check(cmd::FullScreen, on);
    // Back to the place it had, with the line switched meanwhile.
    if (!on && win.before_full.width() > 0) {
        WinRect r = win.before_full;
        r.bottom += win.line_change;
        win.before_full = {};
        win.line_change = 0;
        window_move(r);
    }
    ResizeWindow();
}

// A label that shows as much of its text as fits, "…" where it is cut, and asks for no
// width of its own: the window's width decides.
class CutLabel final : public QLabel {
  public:
    CutLabel() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

void make_status_line() {
    QStatusBar* bar = win.main->statusBar();
    bar->setObjectName(QStringLiteral("status_line"));
    bar->setSizeGripEnabled(false);
    win.status = new CutLabel;
    win.status->setObjectName(QStringLiteral("status_text"));
    bar->addWidget(win.status, 1);
    win.status_whole = new QLabel;
    win.status_whole->setObjectName(QStringLiteral("status_state"));
    bar->addPermanentWidget(win.status_whole);
    bar->hide();
    win.status_timer = new QTimer(win.main);
    win.status_timer->setInterval(kStatusRefreshMs);
    QObject::connect(win.status_timer, &QTimer::timeout, [] { window_refresh_status(); });
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowFullScreen ||
        windowState() & Qt::WindowFullScreen)
        follow_full_screen();
    QTimer::singleShot(0, this, [this] { last_ = window_outer_rect(); });
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    const WinRect now = window_outer_rect();
    // The client area keeps 512 : 384 while an edge is dragged. Qt tells no edge, so it
    // is read from which sides moved; a maximised or full-screen window is left alone.
    if (!adjusting_ && !g_bUseGDI && last_.width() > 0 &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const WinSize extra = window_frame_extra(kScreenWidth);
        const WinRect target =
            aspect_adjust(sizing_edge(last_, now), now, extra.width, extra.height);
        if (target != now) {
            adjusting_ = true;
            window_move(target);
            adjusting_ = false;
            UpdateFrameDX(machine.screenptr.data());
        }
    }
    last_ = window_outer_rect();
    ResizeWindow();
    frame_clock_reset();
}

}  // namespace

bool window_create() {
    win = Window{};
    keys_clear();
    keys_set_mode(KeyMode::Character);
    tape_set_record_onto_attached(false);
    win.main = new MainWindow;
    win.main->setWindowTitle(QString::fromUtf8("Zilvart emulátor"));
    win.main->setWindowIcon(zilvart_icon());
    build_menu(win.main->menuBar());
    make_status_line();
    status_note({});
    win.view = new ScreenView;
    win.main->setCentralWidget(win.view);
    display_attach(win.view);
    win.view->setFocus();
    return true;
}

void window_destroy() {
    display_attach(nullptr);
    delete win.main;
    win = Window{};
}

QMainWindow* window_widget() {
    return win.main;
}
QWidget* window_view() {
    return win.view;
}

QAction* window_action(int id) {
    for (QAction* a : win.actions)
        if (a->data().toInt() == id) return a;
    return nullptr;
}

void window_set_title(std::string_view title) {
    if (win.main) win.main->setWindowTitle(qs(title));
}

std::string window_title() {
    return win.main ? win.main->windowTitle().toStdString() : std::string();
}

void window_check(int id, bool on) {
    record_check(id, on);
    if (QAction* a = window_action(id)) {
        a->setCheckable(true);
        a->setChecked(on);
    }
}

bool window_checked(int id) {
    return recorded_check(id);
}

void window_gray(int id) {
    if (QAction* a = window_action(id)) a->setEnabled(false);
}

void window_invalidate(bool erase) {
    if (!win.view) return;
    // Without erasing, the paint draws over what is there.
    win.view->setAttribute(Qt::WA_OpaquePaintEvent, !erase);
    win.view->update();
}

void window_post_close() {
    if (win.main) QMetaObject::invokeMethod(win.main, &QWidget::close, Qt::QueuedConnection);
}

WinRect window_outer_rect() {
    return win.main ? to_win(win.main->geometry()) : WinRect{};
}

void window_move(const WinRect& r) {
    if (!win.main) return;
    window_apply_size_limits();
    win.main->adjusting(true);
    win.main->setGeometry(r.left, r.top, r.width(), r.height());
    win.main->adjusting(false);
    display_update_rects();
}

WinSize window_frame_extra(int client_width) {
    if (!win.main) return {};
    QMenuBar* bar = win.main->menuBar();
    if (full_screen()) return {0, 0};
    const int status = status_line_height();
    if (bar->isNativeMenuBar()) return {0, status};
    const int h = bar->heightForWidth(client_width);
    return {0, (h > 0 ? h : bar->sizeHint().height()) + status};
}

void window_apply_size_limits() {
    if (!win.main) return;
    const ClientLimits lim = client_limits(g_bUseGDI != 0, machine.single_dotclk);
    const WinSize extra = window_frame_extra(lim.minimum.width);
    const QSize minimum(lim.minimum.width + extra.width, lim.minimum.height + extra.height);
    win.main->setMinimumSize(minimum);
    // The plain path's fixed size holds in a window; full screen takes the whole screen.
    win.main->setMaximumSize(lim.fixed && !full_screen() ? minimum
                                                         : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void window_place() {
    if (!win.main) return;
    window_apply_size_limits();
    win.main->resize(0, 0);  // raised to the minimum that the limits allow
}

WinRect window_normal_rect() {
    if (!win.main) return {};
    if (full_screen() && win.before_full.width() > 0) {
        WinRect r = win.before_full;
        r.bottom += win.line_change;
        return r;
    }
    if (win.main->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))
        return to_win(win.main->normalGeometry());
    return window_outer_rect();
}

void window_set_full_screen(bool on) {
    if (!win.main || on == full_screen()) return;
    if (on) {
        win.before_full = window_outer_rect();
        win.main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        win.main->showFullScreen();
    } else {
        win.main->showNormal();
    }
    follow_full_screen();
}

bool window_full_screen() {
    return full_screen();
}

// The client area keeps its size: the window grows or shrinks by the line.
void window_show_status_line(bool on) {
    if (!win.main || on == win.status_line) return;
    const int line = win.main->statusBar()->sizeHint().height();
    win.status_line = on;
    if (on) {
        window_refresh_status();
        win.status_timer->start();
    } else {
        win.status_timer->stop();
    }
    if (full_screen()) {
        win.line_change += on ? line : -line;
        return;
    }
    WinRect r = window_outer_rect();
    r.bottom += on ? line : -line;
    win.main->statusBar()->setVisible(on);
    window_move(r);
    ResizeWindow();
}

bool window_status_line_shown() {
    return win.status_line;
}

void window_refresh_status() {
    if (!win.status) return;
    const StatusInfo info = status_now();
    const StatusSides sides = status_sides(info);
    win.status_text = status_text(info);
    if (const QString cut = qs(sides.cut); win.status->text() != cut) win.status->setText(cut);
    if (const QString whole = qs(sides.whole); win.status_whole->text() != whole)
        win.status_whole->setText(whole);
}

std::string window_status_text() {
    return win.status_text;
}

void window_set_recent(const std::vector<std::string>& labels) {
    window_set_items(cmd::Recent, cmd::kRecentCount, labels);
}

void window_set_items(int first, int count, const std::vector<std::string>& labels) {
    bool any = false;
    for (int i = 0; i < count; ++i) {
        QAction* a = window_action(first + i);
        if (!a) continue;
        const bool shown = i < static_cast<int>(labels.size());
        if (shown) a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(qs(labels[i])));
        a->setVisible(shown);
        any = any || shown;
    }
    if (QAction* a = window_action(first))
        if (auto* menu = qobject_cast<QMenu*>(a->parent())) menu->menuAction()->setEnabled(any);
}
