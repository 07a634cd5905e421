#include "settings.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <array>
#include <memory>

#include "commands.h"
#include "host.h"
#include "menu.h"
#include "window.h"

namespace {

std::unique_ptr<QSettings> open_settings() {
    const QByteArray file = qgetenv(kSettingsFileVariable);
    if (!file.isEmpty())
        return std::make_unique<QSettings>(QString::fromLocal8Bit(file), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Zilvart"), QStringLiteral("zilvart"));
}

// QSettings writes a new file and renames it into place; a failure leaves the old one
// and goes to the log, as nothing the user asked for was lost.
void write_out(QSettings& s) {
    s.sync();
    if (s.status() != QSettings::NoError)
        host_log("cannot save the settings: " + s.fileName().toStdString());
}

// The settings key of a check item kept between runs; empty for the others.
QString setting_key(const MenuEntry& e) {
    if (e.kind != MenuKind::Item || e.setting.key.empty()) return {};
    return QString::fromLatin1(e.setting.key.data(), static_cast<qsizetype>(e.setting.key.size()));
}

QString folder_key(FileKind kind) {
    return QStringLiteral("folders/%1").arg(static_cast<int>(kind));
}

// A check item is set by its own command, so that everything it changes changes; an
// item that cannot be chosen now (a grayed one) stays as it is.
void apply_checks(QSettings& s, bool after_placing) {
    for (const MenuEntry& e : menu_table()) {
        const QString key = setting_key(e);
        if (key.isEmpty() || e.setting.after_placing != after_placing || !s.contains(key)) continue;
        const QAction* a = window_action(e.id);
        if (!a || !a->isEnabled()) continue;
        const bool on = s.value(key).toBool();
        if (on != window_checked(e.id))
            window_command(on || e.setting.off == 0 ? e.id : e.setting.off);
    }
}

// A place no screen shows any more (a screen taken away) is not taken; the size is.
void apply_geometry(QSettings& s) {
    const QRect r = s.value(QStringLiteral("window/geometry")).toRect();
    if (r.isEmpty()) return;
    WinRect target = window_outer_rect();
    target.right = target.left + r.width();
    target.bottom = target.top + r.height();
    if (QGuiApplication::screenAt(r.center()))
        target = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    window_move(target);
}

void store_recent(QSettings& s, const std::vector<RecentFile>& files) {
    s.remove(QStringLiteral("recent"));
    s.beginWriteArray(QStringLiteral("recent"), static_cast<int>(files.size()));
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("kind"), static_cast<int>(files[i].kind));
        s.setValue(QStringLiteral("path"), QString::fromStdString(files[i].path));
    }
    s.endArray();
    write_out(s);
}

}  // namespace

void settings_restore() {
    const auto s = open_settings();
    apply_checks(*s, false);
    apply_geometry(*s);
    apply_checks(*s, true);
}

void settings_store() {
    const auto s = open_settings();
    const WinRect r = window_normal_rect();
    s->setValue(QStringLiteral("window/geometry"), QRect(r.left, r.top, r.width(), r.height()));
    for (const MenuEntry& e : menu_table())
        if (const QString key = setting_key(e); !key.isEmpty())
            s->setValue(key, window_checked(e.id));
    write_out(*s);
}

std::string settings_folder(FileKind kind) {
    return open_settings()->value(folder_key(kind)).toString().toStdString();
}

void settings_set_folder(FileKind kind, const std::string& folder) {
    const auto s = open_settings();
    s->setValue(folder_key(kind), QString::fromStdString(folder));
    write_out(*s);
}

std::vector<RecentFile> settings_recent() {
    const auto s = open_settings();
    std::vector<RecentFile> files;
    const int n = s->beginReadArray(QStringLiteral("recent"));
    for (int i = 0; i < n && static_cast<int>(files.size()) < cmd::kRecentCount; ++i) {
        s->setArrayIndex(i);
        const RecentFile f{static_cast<FileKind>(s->value(QStringLiteral("kind")).toInt()),
                           s->value(QStringLiteral("path")).toString().toStdString()};
        if (!f.path.empty()) files.push_back(f);
    }
    s->endArray();
    return files;
}

void settings_add_recent(const RecentFile& file) {
    std::vector<RecentFile> files = settings_recent();
    std::erase_if(files, [&file](const RecentFile& f) { return f.path == file.path; });
    files.insert(files.begin(), file);
    if (static_cast<int>(files.size()) > cmd::kRecentCount) files.resize(cmd::kRecentCount);
    store_recent(*open_settings(), files);
}

void settings_forget_recent(const std::string& path) {
    std::vector<RecentFile> files = settings_recent();
    std::erase_if(files, [&path](const RecentFile& f) { return f.path == path; });
    store_recent(*open_settings(), files);
}
