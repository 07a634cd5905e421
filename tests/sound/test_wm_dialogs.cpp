// The program's dialogs on a desktop: the real window in this process on Qt's xcb
// platform, under Xvfb with the openbox window manager. A file dialog that the window
// manager has taken in shows Qt's own texts in Hungarian.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <memory>

#include "desktop_session.h"
#include "menu.h"
#include "qt_fixture.h"

namespace {

using namespace desktop_session;

// The desktop the tests of this suite share, filled once by start_session(). An empty skip means
// it came up whole. Members are destroyed from the last to the first, so app goes before wm, x and
// the folder in place.
struct Session {
    std::string skip;  // why the tests cannot run, if they cannot
    Place place;
    Child x, wm;
    std::string xprop;
    std::unique_ptr<QApplication> app;
};
Session* session = nullptr;

// The window manager is up once the root window names its check window.
bool wm_ready(const std::string& xprop) {
    // xprop also exits normally when the property is missing, so its end proves nothing; the words
    // "window id" are in the output once the property is set.
    QProcess p;
    p.start(QString::fromStdString(xprop), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    return p.waitForFinished(5'000) && p.readAllStandardOutput().contains("window id");
}

// Goes through the steps in order and returns at the first that fails, leaving the reason in
// s.skip for SetUp() to show.
void start_session(Session& s) {
    const std::string xvfb = find_tool("Xvfb"), openbox = find_tool("openbox");
    s.xprop = find_tool("xprop");
    if (xvfb.empty() || openbox.empty() || s.xprop.empty()) {
        s.skip = "needs Xvfb (Debian xvfb), openbox (Debian openbox) and xprop (x11-utils)";
        return;
    }
    // The process number keeps runs side by side apart; remove_all() clears what an earlier
    // process with the same number left.
    s.place.root = fs::temp_directory_path() / ("zilvart_wm_" + std::to_string(::getpid()));
    fs::remove_all(s.place.root);
    fs::create_directories(s.place.root / "run");
    // A runtime directory has to be open to its owner alone, or Qt complains about it.
    fs::permissions(s.place.root / "run", fs::perms::owner_all, fs::perm_options::replace);
    // Nothing reaches the user's session, sound server or bus.
    ::setenv("HOME", s.place.root.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (s.place.root / "run").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + (s.place.root / "no-server").string()).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS",
             ("unix:path=" + (s.place.root / "no-bus").string()).c_str(), 1);
    const auto display = start_xvfb(s.x, xvfb, s.place.root);
    if (!display) {
        s.skip = "Xvfb did not start";
        return;
    }
    ::setenv("DISPLAY", display->c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of this function.
    static int argc = 1;
    static char name[] = "test_wm_dialogs";
    static char* argv[] = {name, nullptr};
    s.app = std::make_unique<QApplication>(argc, argv);
    if (!s.wm.start({openbox}, s.place.root / "openbox.out", s.place.root / "openbox.err")) {
        s.skip = "openbox did not start";
        return;
    }
    // A started process does not yet manage windows, so the root window is asked about every 50 ms
    // for up to 20 seconds.
    for (const auto until = Clock::now() + 20s; Clock::now() < until;
         std::this_thread::sleep_for(50ms))
        if (wm_ready(s.xprop)) return;
    s.skip = "openbox did not take the display";
}

// What the window manager says of a window's frame: empty while it has none.
std::string frame_extents(const QWidget& w) {
    QProcess p;
    p.start(QString::fromStdString(session->xprop),
            {"-id", QString::number(w.winId()), "_NET_FRAME_EXTENTS"});
    if (!p.waitForFinished(5'000)) return {};
    const std::string text = p.readAllStandardOutput().toStdString();
    // xprop writes " = " before the values of a property that is set, and "not found" without it
    // otherwise.
    return text.find(" = ") == std::string::npos ? std::string{} : text;
}

}  // namespace

class WmDialogTest : public DesktopTest {
  protected:
    static void SetUpTestSuite() {
        session = new Session;
        start_session(*session);
    }
    static void TearDownTestSuite() {
        // The application closes its display connection here, while the X server in the session
        // still exists.
        session->app.reset();
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        // GTEST_SKIP() returns from SetUp(), so the base part is not run; TearDown() still is, and
        // therefore tests the same condition.
        if (!session->skip.empty()) GTEST_SKIP() << session->skip;
        DesktopTest::SetUp();
    }
    void TearDown() override {
        if (session->skip.empty()) DesktopTest::TearDown();
    }
};

TEST_F(WmDialogTest, AFileDialogTakenInByTheWindowManagerSpeaksHungarian) {
    std::string extents;
    std::vector<std::string> buttons, labels;
    // The lambda only gathers into the locals above; the checks wait until trigger() has returned.
    then([&](QDialog& d) {
        for (const auto until = Clock::now() + 10s; extents.empty() && Clock::now() < until;) {
            // Events have to be handled while waiting, or Qt would not take part in the window's
            // mapping and framing.
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            extents = frame_extents(d);
        }
        // The & that marks a shortcut letter is taken out, so that texts compare as a user reads
        // them.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isVisible()) buttons.push_back(b->text().remove('&').toStdString());
        // These are object names inside Qt's own file dialog. A label not found leaves the list
        // shorter, and the comparison at the end fails.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto* l = d.findChild<QLabel*>(name))
                labels.push_back(l->text().remove('&').toStdString());
    });
    trigger(cmd::AttachZtp);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].file);
    EXPECT_FALSE(extents.empty()) << "the window manager gave the dialog no frame";
    std::cout << "[ figures  ] frame " << extents;
    auto has = [](const std::vector<std::string>& v, const char* text) {
        return std::find(v.begin(), v.end(), text) != v.end();
    };
    EXPECT_TRUE(has(buttons, "Megnyitás")) << ::testing::PrintToString(buttons);
    EXPECT_TRUE(has(buttons, "Mégse")) << ::testing::PrintToString(buttons);
    EXPECT_FALSE(has(buttons, "Open") || has(buttons, "Cancel"))
        << ::testing::PrintToString(buttons);
    EXPECT_EQ(labels, (std::vector<std::string>{"Keresés itt:", "Fájl neve:", "Fájlok típusa:"}));
}
