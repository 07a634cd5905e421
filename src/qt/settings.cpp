/*
 * Keeps the window's place, the check marks, the dialog folders and the recent files in one
 * settings file. Nothing is cached between calls: every reader loads the file, and every change
 * loads it, alters its own keys and stores the whole set again, so keys it does not touch survive.
 * At start settings_restore comes first, and settings_restore_placed follows once the window is in
 * its place, for the items that need that. A file refused on loading is marked unwritable, which
 * turns each later store into a no-op.
 */
#include "settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <optional>

#include "commands.h"
#include "host.h"
#include "menu.h"
#include "settings_file.h"
#include "window.h"

namespace {

// The settings key of a check item kept between runs; empty for the others.
std::string setting_key(const MenuEntry& e) {
    if (e.kind != MenuKind::Item) return {};
    return std::string(e.setting.key);
}

// The file: ZILVART_SETTINGS, or where Qt kept the settings before (so they carry over),
// ~/.config/Zilvart/zilvart.conf.
std::string settings_path() {
    // An empty variable counts as unset.
    const QByteArray file = qgetenv(kSettingsFileVariable);
    if (!file.isEmpty()) return file.toStdString();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(config + QStringLiteral("/Zilvart/zilvart.conf")).toStdString();
}

// The settings as the file holds them. A file that is there but is no settings file
// (garbage, a device, a FIFO, too long) is read as empty and never written over: what
// it holds is not ours to replace. That is logged once a run.
struct Loaded {
    std::string path;
    Settings values;
    // Carried from load() to store(), which returns at once when it is false.
    bool writable = true;
};

Loaded load() {
    static std::string refused_logged;
    Loaded l{settings_path(), {}, true};
    std::string why;
    if (settings_read(l.path, l.values, why) == SettingsRead::Refused) {
        l.writable = false;
        // The path is remembered, since load() runs at every read and change and would otherwise
        // repeat the line each time.
        if (refused_logged != l.path)
            host_log("the settings in " + l.path + " are not read (" + why +
                     ") and are left as they are\n");
        refused_logged = l.path;
    }
    return l;
}

// A failure is logged once, not at every change that tries again.
void store(const Loaded& l) {
    static std::string failure_logged;
    if (!l.writable) return;
    QDir().mkpath(QFileInfo(QFile::decodeName(l.path.c_str())).absolutePath());
    SaveFailure f;
    if (settings_write(l.path, l.values, f)) {
        // After a save that worked, the same failure is news again and is logged once more.
        failure_logged.clear();
        return;
    }
    const std::string line = "cannot save the settings: " + save_failure_line(f) + "\n";
    if (line != failure_logged) host_log(line);
    failure_logged = line;
}

// The enumerator's number is part of the key, so the value 3 gives "folders/3". Reordering
// FileKind would attach kept folders to other kinds; the recent files store the same number.
std::string folder_key(FileKind kind) {
    return "folders/" + std::to_string(static_cast<int>(kind));
}

// A check item is set by its own command, so that everything it changes changes; an
// item that cannot be chosen now (a grayed one) stays as it is.
void apply_checks(const Settings& s, bool after_placing) {
    // A key absent from the file gives no value, and the item then keeps the state it started
    // with.
    for (const MenuEntry& e : menu_table()) {
        const std::string key = setting_key(e);
        if (key.empty() || e.setting.after_placing != after_placing) continue;
        const std::optional<bool> on = settings_bool(s, key);
        const QAction* a = window_action(e.id);
        if (!on || !a || !a->isEnabled()) continue;
        // The command runs only when the mark differs from the kept value. With `off` 0 the item's
        // own command serves both ways; otherwise clearing goes through `off`: a set mark, a kept
        // false and `off` 5 run command 5.
        if (*on != window_checked(e.id))
            window_command(*on || e.setting.off == 0 ? e.id : e.setting.off);
    }
}

void apply_geometry(const Settings& s) {
    const std::optional<SettingsRect> r = settings_rect(s, "window/geometry");
    if (!r) return;
    const QRect wanted(static_cast<int>(r->x), static_cast<int>(r->y), static_cast<int>(r->width),
                       static_cast<int>(r->height));
    std::vector<QRect> screens;
    // The available area leaves out panels and docks, so the window is not fitted beneath them.
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    const WinRect now = window_outer_rect();
    const QRect fitted = geometry_on_screens(wanted, screens, QPoint(now.left, now.top));
    // The right and bottom edges are x + width and y + height; QRect's own right() and bottom()
    // would be one less.
    window_move(
        {fitted.x(), fitted.y(), fitted.x() + fitted.width(), fitted.y() + fitted.height()});
}

void store_recent(const std::vector<RecentFile>& files) {
    Loaded l = load();
    // The old entries go first, as a shorter list would otherwise leave rows behind beyond its
    // size.
    std::erase_if(l.values, [](const auto& v) { return v.first.starts_with("recent/"); });
    settings_put_int(l.values, "recent/size", static_cast<long>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        // The form QSettings gives arrays in its INI files: rows count from 1, with a backslash
        // before the field, as in recent/1\path.
        const std::string item = "recent/" + std::to_string(i + 1) + "\\";
        settings_put_int(l.values, item + "kind", static_cast<int>(files[i].kind));
        l.values[item + "path"] = files[i].path;
    }
    store(l);
}

}  // namespace

// Fits a remembered window rectangle to the screens there are now. On the screen found, the size
// is cut to the screen and the position moved just enough to bring the whole window in. When no
// screen shows any of it, as after a monitor was unplugged, the window stays at `now` with its
// size cut to the largest screen.
QRect geometry_on_screens(const QRect& wanted, const std::vector<QRect>& screens,
                          const QPoint& now) {
    // The screen it stands on: the one holding its centre, else the one it covers most.
    const QRect* on = nullptr;
    long covered = 0;
    for (const QRect& screen : screens) {
        const QRect both = screen.intersected(wanted);
        // Widened to long before multiplying, so that the product is not formed in int.
        const long area = both.isEmpty() ? 0 : long{both.width()} * both.height();
        if (screen.contains(wanted.center())) {
            on = &screen;
            break;
        }
        // Strictly more is needed, so a screen that shows nothing is not chosen, and the first
        // wins a tie.
        if (area > covered) on = &screen, covered = area;
    }
    // The largest screen bounds the size of a window no screen shows.
    const QRect* largest = nullptr;
    for (const QRect& screen : screens)
        if (!largest ||
            long{screen.width()} * screen.height() > long{largest->width()} * largest->height())
            largest = &screen;
    const QRect* bound = on ? on : largest;
    QSize size = wanted.size();
    // With no screens at all there is no bound, and the wanted size is kept.
    if (bound) size = size.boundedTo(bound->size());
    if (!on) return {now, size};
    // On a screen from 0 and 1920 wide, a window 800 wide may start at 0 to 1120, so a wanted 1500
    // becomes 1120. std::clamp needs its lower bound not above the upper, which holds because the
    // size was cut to this screen first.
    const int x = std::clamp(wanted.x(), on->left(), on->left() + on->width() - size.width());
    const int y = std::clamp(wanted.y(), on->top(), on->top() + on->height() - size.height());
    return {QPoint(x, y), size};
}

void settings_restore() {
    const Loaded l = load();
    apply_checks(l.values, false);
    apply_geometry(l.values);
}

void settings_restore_placed() {
    apply_checks(load().values, true);
}

void settings_store() {
    // Loaded afresh so that the folders and recent files already in the file are written back with
    // the new values.
    Loaded l = load();
    const WinRect r = window_normal_rect();
    settings_put_rect(l.values, "window/geometry", {r.left, r.top, r.width(), r.height()});
    for (const MenuEntry& e : menu_table())
        if (const std::string key = setting_key(e); !key.empty())
            settings_put_bool(l.values, key, window_checked(e.id));
    store(l);
}

std::string settings_folder(FileKind kind) {
    const Loaded l = load();
    const auto it = l.values.find(folder_key(kind));
    return it == l.values.end() ? std::string() : it->second;
}

void settings_set_folder(FileKind kind, const std::string& folder) {
    Loaded l = load();
    l.values[folder_key(kind)] = folder;
    store(l);
}

std::string settings_pictures_folder() {
    const Loaded l = load();
    // An empty folder counts as none kept, and the desktop's own pictures folder is given instead.
    if (const auto it = l.values.find("folders/pictures");
        it != l.values.end() && !it->second.empty())
        return it->second;
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toStdString();
}

void settings_set_pictures_folder(const std::string& folder) {
    Loaded l = load();
    l.values["folders/pictures"] = folder;
    store(l);
}

std::vector<RecentFile> settings_recent() {
    const Loaded l = load();
    std::vector<RecentFile> files;
    // The limit is 20 rows although five are returned, so that rows skipped below as incomplete
    // can be made up for by later ones.
    const long n = settings_int(l.values, "recent/size", 0, cmd::kRecentCount * 4).value_or(0);
    for (long i = 1; i <= n && static_cast<int>(files.size()) < cmd::kRecentCount; ++i) {
        const std::string item = "recent/" + std::to_string(i) + "\\";
        const auto kind = settings_int(l.values, item + "kind", 0, 1000);
        const auto path = l.values.find(item + "path");
        if (!kind || path == l.values.end() || path->second.empty()) continue;
        files.push_back({static_cast<FileKind>(*kind), path->second});
    }
    return files;
}

void settings_add_recent(const RecentFile& file) {
    std::vector<RecentFile> files = settings_recent();
    // Taking out the same path first moves a file opened again to the front instead of listing it
    // twice, and its newer kind replaces the old. With five files kept, a new one makes six, and
    // the resize drops the oldest.
    std::erase_if(files, [&file](const RecentFile& f) { return f.path == file.path; });
    files.insert(files.begin(), file);
    if (static_cast<int>(files.size()) > cmd::kRecentCount) files.resize(cmd::kRecentCount);
    store_recent(files);
}

// A path that is not in the list changes nothing in it, though the file is still written.
void settings_forget_recent(const std::string& path) {
    std::vector<RecentFile> files = settings_recent();
    std::erase_if(files, [&path](const RecentFile& f) { return f.path == path; });
    store_recent(files);
}
