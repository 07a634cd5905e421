// The desktop program brought up on the offscreen platform, in a directory of its own,
// with every modal dialog answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cpu.h"
#include "desktop.h"
#include "dialogs.h"
#include "display.h"
#include "frame.h"
#include "settings.h"
#include "window.h"

// What a dialog showed, as the test saw it when it came up.
struct SeenDialog {
    std::string title;
    std::string text;  // a message box's text
    bool file = false;
    bool save = false;
    std::vector<std::string> filters;
    std::string range_start, range_end;  // the range fields as shown
    bool confirm_overwrite = false;
};

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("zilvart_qt_" + std::to_string(::getpid()) + "_" + std::to_string(++serial_));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        // Each test starts from nothing remembered, and leaves the user's settings alone.
        qputenv(kSettingsFileVariable, QByteArray::fromStdString((dir_ / "settings.ini").string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir_.string()));
        // The desktop's folders of the test's own: pictures go into its folder.
        std::filesystem::create_directories(dir_ / "config");
        std::ofstream(dir_ / "config" / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << dir_.string() << "\"\n";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / "config").string()));
        machine_power_on();
        display_fail_at(0);
        dialogs_set_answerer([this](QDialog& d) { answer(d); });
        ASSERT_TRUE(desktop_startup());
        settle();
    }
    void TearDown() override {
        desktop_shutdown();
        dialogs_set_answerer(nullptr);
        display_fail_at(0);
        machine_power_on();
        std::filesystem::current_path(home_);
        qunsetenv(kSettingsFileVariable);
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Frames of the desktop's own loop, unpaced, while the machine runs.
    static void run_frames(int n) {
        const int timer = g_Timer;
        g_Timer = 0;
        for (int i = 0; i < n && g_bActive; ++i) desktop_pass();
        g_Timer = timer;
    }

    // The next dialog is answered by `how`; dialogs with no answer left are cancelled.
    void then(std::function<void(QDialog&)> how) { answers_.push_back(std::move(how)); }
    // Open or save dialog: give the fields these texts (when not null) and choose `path`.
    void then_choose(const std::filesystem::path& path, const char* start = nullptr,
                     const char* end = nullptr) {
        then([path, start, end](QDialog& d) {
            auto* fd = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(fd, nullptr);
            if (start) d.findChild<QLineEdit*>(kRangeStartName)->setText(start);
            if (end) d.findChild<QLineEdit*>(kRangeEndName)->setText(end);
            fd->selectFile(QString::fromStdString(path.string()));
            static_cast<QDialog*>(fd)->accept();  // validates as the OK button does
        });
    }
    void then_cancel(const char* start = nullptr, const char* end = nullptr) {
        then([start, end](QDialog& d) {
            if (start) d.findChild<QLineEdit*>(kRangeStartName)->setText(start);
            if (end) d.findChild<QLineEdit*>(kRangeEndName)->setText(end);
            d.reject();
        });
    }

    void trigger(int id) {
        QAction* a = window_action(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
        settle();
    }
    // A key as the window system delivers it: by scan code (X key code), or by Qt key
    // alone when `scan` is 0.
    static void key(bool down, int qt_key, uint32_t scan = 0,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, mods, scan, 0, 0);
        QApplication::sendEvent(window_view(), &e);
    }
    static void tap(int qt_key, uint32_t scan = 0, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        key(true, qt_key, scan, mods);
        key(false, qt_key, scan, mods);
    }

    static std::string title() { return window_widget()->windowTitle().toStdString(); }
    static bool checked(int id) { return window_action(id)->isChecked(); }
    std::string log() const {
        std::ifstream f(dir_ / "zilvart" / "log.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<SeenDialog> seen;

  private:
    void answer(QDialog& d) {
        SeenDialog s;
        s.title = d.windowTitle().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(&d)) s.text = box->text().toStdString();
        if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
            s.file = true;
            s.save = fd->acceptMode() == QFileDialog::AcceptSave;
            for (const QString& f : fd->nameFilters()) s.filters.push_back(f.toStdString());
            s.confirm_overwrite = !fd->testOption(QFileDialog::DontConfirmOverwrite);
        }
        if (auto* e = d.findChild<QLineEdit*>(kRangeStartName))
            s.range_start = e->text().toStdString();
        if (auto* e = d.findChild<QLineEdit*>(kRangeEndName)) s.range_end = e->text().toStdString();
        seen.push_back(s);
        if (answers_.empty()) {
            d.reject();
            return;
        }
        auto how = std::move(answers_.front());
        answers_.pop_front();
        how(d);
        if (d.isVisible()) d.reject();  // an answer that left it open
    }

    std::filesystem::path home_, dir_;
    std::deque<std::function<void(QDialog&)>> answers_;
    static inline int serial_ = 0;
};
