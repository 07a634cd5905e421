// The debugger in the desktop program: the breakpoint dialog, the monitor's keys for
// breakpoints and stepping, and the monitor opening when the machine stops.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>
#include <string>
#include <vector>

#include "breakpoints.h"
#include "debugger.h"
#include "memory.h"
#include "menu.h"
#include "monitor.h"
#include "qt_fixture.h"
#include "symbols.h"

namespace {

// Runs at most `n` passes, fewer if g_bActive drops to 0. g_Timer is 0 only while they run; the
// old value is put back for the rest of the test.
void run_passes(int n) {
    const int timer = g_Timer;
    g_Timer = 0;
    for (int i = 0; i < n && g_bActive; ++i) desktop_pass();
    g_Timer = timer;
}

// What the dialog lists, row by row, with each row's check.
std::vector<std::string> listed(QDialog& d) {
    std::vector<std::string> rows;
    auto* list = d.findChild<QListWidget*>(kBreakListName);
    // A dialog without the list gives no rows, so the comparison fails instead of the test
    // crashing.
    for (int i = 0; list && i < list->count(); ++i)
        rows.push_back((list->item(i)->checkState() == Qt::Checked ? "[x] " : "[ ] ") +
                       list->item(i)->text().toStdString());
    return rows;
}

// Enters one item and presses Add. All four fields are set on every call, so nothing carries over
// from the item before. `kind` is the index in the combo box: the tests use 0 for a breakpoint, 1
// for memory writes and 4 for port writes.
void fill_in(QDialog& d, const char* address, int kind, const char* condition = "",
             const char* count = "") {
    d.findChild<QLineEdit*>(kBreakAddressName)->setText(QString::fromUtf8(address));
    d.findChild<QComboBox*>(kBreakKindName)->setCurrentIndex(kind);
    d.findChild<QLineEdit*>(kBreakConditionName)->setText(QString::fromUtf8(condition));
    d.findChild<QLineEdit*>(kBreakCountName)->setText(QString::fromUtf8(count));
    d.findChild<QPushButton*>(kBreakAddName)->click();
}

TEST_F(DesktopTest, BreakpointsAreAddedListedSwitchedOffAndDeletedInTheDialog) {
    std::vector<std::string> shown;
    then([&shown](QDialog& d) {
        fill_in(d, "6000", 0);
        fill_in(d, "cold_start", 0, "A=0", "3");
        fill_in(d, "4000-40FF", 1);
        fill_in(d, "81", 4);
        fill_in(d, "5100", 1, "VALUE=0", "2");
        shown = listed(d);
        auto* list = d.findChild<QListWidget*>(kBreakListName);
        list->item(1)->setCheckState(Qt::Unchecked);
        list->setCurrentRow(0);
        d.findChild<QPushButton*>(kBreakDeleteName)->click();
        d.reject();
    });
    trigger(cmd::Breakpoints);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Töréspontok");
    uint16_t cold = 0;
    ASSERT_TRUE(symbol_value("cold_start", cold));
    char cold_text[16];
    std::snprintf(cold_text, sizeof cold_text, "%04Xh", cold);
    const std::vector<std::string> expected = {
        "[x] Töréspont 6000h",
        "[x] Töréspont " + std::string(cold_text) + " (cold_start), ha A=0, 3. elérésétől",
        "[x] Memória írása 4000h (RAMTOP) - 40FFh",
        "[x] Port írása 81h",
        "[x] Memória írása 5100h, ha VALUE=0, 2. elérésétől",
    };
    EXPECT_EQ(shown, expected);
    // The first deleted, the second (now first) switched off.
    ASSERT_EQ(debugger_breakpoints().size(), 1u);
    EXPECT_EQ(debugger_breakpoints()[0].address, cold);
    EXPECT_FALSE(debugger_breakpoints()[0].enabled);
    ASSERT_EQ(debugger_watchpoints().size(), 3u);
    EXPECT_EQ(debugger_watchpoints()[1].space, WatchSpace::Port);
    EXPECT_EQ(debugger_watchpoints()[2].condition.text, "VALUE=0");
    EXPECT_EQ(debugger_watchpoints()[2].hit_count, 2u);

    // Wrong fields: a box, and nothing added.
    struct Bad {
        const char* address;
        int kind;
        const char* condition;
        const char* count;
        const char* box;
    };
    const Bad bad[] = {
        {"nowhere", 0, "", "", "Hibás cím: nowhere"},
        // The reason is the one the runner gives.
        {"6000", 0, "A==", "",
         "Hibás feltétel: A==\nthe condition ends where a value is wanted (in \"A==\")"},
        {"6000", 0, "", "x", "Hibás szám: x"},
        // A watchpoint's fields are read too.
        {"5100", 1, "VALUE=", "",
         "Hibás feltétel: VALUE=\nthe condition ends where a value is "
         "wanted (in \"VALUE=\")"},
        {"5100", 3, "", "-1", "Hibás szám: -1"},
        {"5100", 1, "A", "",
         "Hibás feltétel: A\nA is a number, not a condition: compare it, as "
         "A=0 (in \"A\")"},
        {"100", 4, "", "", "Hibás cím: 100"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.box);
        seen.clear();
        then([&b](QDialog& d) {
            fill_in(d, b.address, b.kind, b.condition, b.count);
            d.reject();
        });
        then([](QDialog& box) { box.accept(); });
        trigger(cmd::Breakpoints);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, b.box);
        EXPECT_EQ(debugger_breakpoints().size(), 1u);
        EXPECT_EQ(debugger_watchpoints().size(), 3u);
    }
}

// Each empty field's example shows whole: Qt cuts a hint that does not fit its field.
TEST_F(DesktopTest, TheBreakpointDialogsHintsShowWhole) {
    std::vector<std::string> cut;
    int hints = 0;
    then([&](QDialog& d) {
        for (const QLineEdit* e : d.findChildren<QLineEdit*>()) {
            if (e->placeholderText().isEmpty()) continue;
            ++hints;
            QStyleOptionFrame frame;
            frame.initFrom(e);
            frame.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e);
            const QMargins m = e->textMargins();
            const int room =
                e->style()->subElementRect(QStyle::SE_LineEditContents, &frame, e).width() -
                m.left() - m.right() - 2 * 2;
            if (e->fontMetrics().horizontalAdvance(e->placeholderText()) > room)
                cut.push_back(e->placeholderText().toStdString());
        }
        d.reject();
    });
    trigger(cmd::Breakpoints);
    EXPECT_EQ(hints, 2);
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(DesktopTest, ABreakpointHitOpensTheMonitorAtTheInstruction) {
    // 6000 ld a,5 / 6002 nop / 6003 jr 6000
    const std::vector<uint8_t> loop = {0x3E, 0x05, 0x00, 0x18, 0xFB};
    for (size_t i = 0; i < loop.size(); ++i) machine.memory[0x6000 + i] = loop[i];
    machine.z80_state.pc = 0x6000;
    then([](QDialog& d) {
        fill_in(d, "6002", 0);
        d.reject();
    });
    trigger(cmd::Breakpoints);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 1);
    EXPECT_EQ(title(), "Zilvart - (Monitor)");
    EXPECT_EQ(machine.z80_state.pc, 0x6002);
    EXPECT_EQ(monitor_addr, 0x6002);
    EXPECT_EQ(monitor_stop_text(), "Töréspont: 6002h");

    // Escape with the breakpoint still set runs the instruction it stopped at, and the
    // next time round the loop (nop, jr, ld a,5) stops there again.
    const auto t = static_cast<uint32_t>(machine.z80_state.t_states);
    tap(Qt::Key_Escape);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 1);
    EXPECT_EQ(machine.z80_state.pc, 0x6002);
    EXPECT_EQ(static_cast<uint32_t>(machine.z80_state.t_states) - t, 4u + 12u + 7u);

    // F9 at the top line takes the breakpoint away; Escape runs on without stopping.
    tap(Qt::Key_F9);
    EXPECT_TRUE(debugger_breakpoints().empty());
    tap(Qt::Key_Escape);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 0);
    EXPECT_EQ(monitor_stop_text(), "");
}

TEST_F(DesktopTest, MonitorKeysStepOverAndOutAndRunToTheTopLine) {
    // 6000 call 6010 / 6003 nop / 6004 jr 6004 ... 6010 ld a,7 / 6012 ret
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> code = {
        {0x6000, {0xCD, 0x10, 0x60, 0x00, 0x18, 0xFE}}, {0x6010, {0x3E, 0x07, 0xC9}}};
    for (const auto& [at, bytes] : code)
        for (size_t i = 0; i < bytes.size(); ++i) machine.memory[at + i] = bytes[i];
    machine.z80_state.pc = 0x6000;
    machine.z80_state.sp = 0x7F00;
    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 1);

    // F10 over the call: the machine runs on and the monitor comes back after it.
    tap(Qt::Key_F10);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 1);
    EXPECT_EQ(machine.z80_state.pc, 0x6003);
    EXPECT_EQ(machine.z80_state.af >> 8, 0x07);

    // Into the routine with Enter, out with F8.
    machine.z80_state.pc = 0x6000;
    tap(Qt::Key_Return);
    ASSERT_EQ(machine.z80_state.pc, 0x6010);
    tap(Qt::Key_F8);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 1);
    EXPECT_EQ(machine.z80_state.pc, 0x6003);

    // F4 runs to the address at the top of the page.
    machine.z80_state.pc = 0x6000;
    monitor_addr = 0x6012;
    tap(Qt::Key_F4);
    run_passes(3);
    EXPECT_EQ(g_bDebug, 1);
    EXPECT_EQ(machine.z80_state.pc, 0x6012);
    EXPECT_EQ(monitor_stop_text(), "Megállt: 6012h");
}

// F3 the registers and calls, F5 the time per routine, F7 who wrote the top line's byte:
// page 2 of the monitor; F6 asks for bytes or text and goes to them.
TEST_F(DesktopTest, MonitorKeysShowWhatTheDebuggerTells) {
    // 6000 call 6010 / 6003 jr 6003 ... 6010 ld (7000h),a / 6013 jr 6013
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> code = {
        {0x6000, {0xCD, 0x10, 0x60, 0x18, 0xFE}}, {0x6010, {0x32, 0x00, 0x70, 0x18, 0xFE}}};
    for (const auto& [at, bytes] : code)
        for (size_t i = 0; i < bytes.size(); ++i) machine.memory[at + i] = bytes[i];
    machine.memory[0x7100] = 'Z';
    machine.memory[0x7101] = '4';
    machine.z80_state.pc = 0x6000;
    machine.z80_state.sp = 0x7F00;
    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 1);
    tap(Qt::Key_Return);
    tap(Qt::Key_Return);

    tap(Qt::Key_F3);
    EXPECT_EQ(monitor_page, 2);
    tap(Qt::Key_F5);
    EXPECT_EQ(monitor_page, 2);
    tap(Qt::Key_F1);
    EXPECT_EQ(monitor_page, 0);

    then([](QDialog& d) {
        d.findChild<QLineEdit*>(kFindTextName)->setText(QStringLiteral("\"Z4\""));
        d.accept();
    });
    monitor_addr = 0x7000;
    tap(Qt::Key_F6);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Keresés a memóriában");
    EXPECT_EQ(monitor_addr, 0x7100);
    // A search that fails shows a box, in the window's language, and the place stays.
    const struct {
        const char* query;
        const char* box;
    } failing[] = {
        {"\"no such thing\"", "Nincs találat: \"no such thing\""},
        {"4G", "Hibás keresés: 4G\nBájtok hexadecimálisan (CD 75 03) vagy \"SZÖVEG\", 1-256 bájt."},
    };
    for (const auto& f : failing) {
        seen.clear();
        then([&f](QDialog& d) {
            d.findChild<QLineEdit*>(kFindTextName)->setText(QString::fromUtf8(f.query));
            d.accept();
        });
        then([](QDialog& box) { box.accept(); });
        tap(Qt::Key_F6);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, f.box);
        EXPECT_EQ(monitor_addr, 0x7100);
    }

    monitor_addr = 0x7000;
    tap(Qt::Key_F7);
    EXPECT_EQ(monitor_page, 2);
    tap(Qt::Key_F2);
    EXPECT_EQ(monitor_page, 1);
    tap(Qt::Key_Escape);
}

TEST_F(DesktopTest, ALabelFileIsLoadedOrRefusedWithABox) {
    std::ofstream(file("good.sym")) << "start EQU 0x6000\n";
    std::ofstream(file("bad.sym")) << "start EQU 0x6000\nthis is no label\n";
    then_choose(file("bad.sym"));
    then([](QDialog& box) { box.accept(); });
    trigger(cmd::LoadLabels);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Címkefájl betöltése...");
    EXPECT_EQ(seen[1].text,
              "A címkefájl betöltése sikertelen:\n2. sor: nem címke: this is no label");
    uint16_t value = 0;
    EXPECT_FALSE(symbol_value("start", value));

    then_choose(file("good.sym"));
    trigger(cmd::LoadLabels);
    ASSERT_TRUE(symbol_value("start", value));
    EXPECT_EQ(value, 0x6000);
    symbols_clear_user();
}

// The box speaks the window's language whatever the fault.
TEST_F(DesktopTest, EachLabelFileFaultIsToldInHungarian) {
    std::ofstream(file("empty.sym"));
    std::ofstream(file("long.sym")) << std::string(1100, 'y') << "\n";
    std::ofstream(file("nul.sym")) << std::string("a equ 1\n\0", 9);
    const struct {
        const char* name;
        std::string says;
    } cases[] = {
        {"empty.sym", "nincs benne címke"},
        {"long.sym", "1. sor: több mint 1024 karakter: " + std::string(60, 'y') + "..."},
        {"nul.sym", "nem szöveges fájl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        then_choose(file(c.name));
        trigger(cmd::LoadLabels);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, "A címkefájl betöltése sikertelen:\n" + c.says);
    }
}

}  // namespace
