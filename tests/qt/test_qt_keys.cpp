// Host keys to the machine's key matrix: letters and digits by the host's layout,
// the rest by position where the scan code is known, by Qt key otherwise; the tables
// of a Hungarian and a US layout; keys held by two host keys; taps held until the ROM
// has seen them; focus loss.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "keyboard.h"
#include "keymap.h"
#include "layout.h"
#include "memory.h"
#include "menu.h"
#include "qt_fixture.h"
#include "rom_symbols.h"

namespace {

uint8_t matrix_row(int row) {
    return keyboard_read(static_cast<uint16_t>(0xE800 + row));
}

// The matrix position a code is tied to, as row * 4 + bit; -1 when none.
int position_of(unsigned code) {
    for (int i = 0; i < 64; ++i)
        if (kb_matrix[static_cast<size_t>(i)] == code) return i;
    return -1;
}

// The ROM scanning its keys `n` times, and the frame that follows.
void rom_scans(int n) {
    machine.memory[rom_symbol::KEY_SCANS] =
        static_cast<uint8_t>(machine.memory[rom_symbol::KEY_SCANS] + n);
    keys_frame();
}

constexpr uint32_t kX = 8;  // X key codes are the evdev codes plus 8

}  // namespace

TEST(KeyMap, EveryMatrixKeyHasAHostKeyPosition) {
    for (int i = 0; i < 64; ++i) {
        const unsigned code = kb_matrix[static_cast<size_t>(i)];
        if (code == 0) continue;
        bool found = false;
        for (uint32_t x = 8; x < 256 && !found; ++x) found = vk_for_key_event(x, 0) == code;
        EXPECT_TRUE(found) << "row " << i / 4 << " bit " << i % 4;
    }
}

TEST(KeyMap, PositionsOfTheKeysAroundTheLetters) {
    struct Case {
        const char* key;  // as on a US keyboard
        uint32_t x_code;  // its X key code
        int row, bit;
    };
    const Case cases[] = {
        {"apostrophe: colon", 48, 6, 2}, {"semicolon", 47, 6, 3},
        {"equals: second SH", 21, 2, 1}, {"minus: =", 20, 7, 1},
        {"grave: ^", 49, 8, 0},          {"left bracket: Ö", 34, 12, 3},
        {"right bracket: Ó", 35, 12, 2}, {"102nd key: Ü", 94, 14, 2},
        {"Delete: Á", 119, 8, 2},        {"End: É", 115, 9, 3},
        {"left Shift", 50, 2, 2},        {"right Shift", 62, 2, 2},
        {"left Ctrl: ALT", 37, 2, 3},    {"right Ctrl: ALT", 105, 2, 3},
        {"Tab: F1", 23, 3, 1},           {"Caps Lock: F2", 66, 3, 2},
        {"keypad Enter: CR", 104, 1, 1}, {"Y", 29, 15, 2},
        {"slash: ?", 61, 7, 3},          {"space", 65, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(position_of(vk_for_key_event(c.x_code, 0)), c.row * 4 + c.bit);
    }
    // Keys without a scan code go by their Qt key, shifted symbols by where they lie.
    EXPECT_EQ(vk_for_key_event(0, Qt::Key_Exclam), unsigned{'1'});
    EXPECT_EQ(vk_for_key_event(0, Qt::Key_Colon), vk::Oem1);
    EXPECT_EQ(vk_for_key_event(0, Qt::Key_F2), vk::F2);
    EXPECT_EQ(vk_for_key_event(0, Qt::Key_unknown), 0u);
}

TEST_F(DesktopTest, KeysReachTheMatrixByPosition) {
    // On a QWERTZ layout the key at the US Y position reports Qt::Key_Z: the machine
    // sees its Y.
    key(true, Qt::Key_Z, 29);
    EXPECT_EQ(matrix_row(15), 0xFB);
    key(false, Qt::Key_Z, 29);
    rom_scans(2);
    EXPECT_EQ(matrix_row(15), 0xFF);

    // Backspace presses the left-arrow position too.
    key(true, Qt::Key_Backspace, 22);
    EXPECT_EQ(matrix_row(0), 0xF7);
    key(false, Qt::Key_Backspace, 22);
    rom_scans(2);

    // Shift symbols change with the Shift key, yet the release finds the key.
    key(true, Qt::Key_Exclam);
    EXPECT_EQ(matrix_row(4), 0xFD);
    key(false, Qt::Key_1);
    rom_scans(2);
    EXPECT_EQ(matrix_row(4), 0xFF);

    // Tab is a machine key here, not a focus move.
    key(true, Qt::Key_Tab, 23);
    EXPECT_EQ(matrix_row(3), 0xFD);
    EXPECT_TRUE(window_view()->hasFocus() || !window_widget()->isActiveWindow());
    key(false, Qt::Key_Tab, 23);
}

TEST_F(DesktopTest, AKeyHeldByTwoHostKeysStaysDownUntilBothAreUp) {
    key(true, Qt::Key_Shift, 50);
    key(true, Qt::Key_Shift, 62);
    key(false, Qt::Key_Shift, 50);
    rom_scans(2);
    EXPECT_EQ(matrix_row(2) & 0x04, 0);
    key(false, Qt::Key_Shift, 62);
    rom_scans(2);
    EXPECT_EQ(matrix_row(2) & 0x04, 0x04);

    // An auto-repeated release is no release.
    key(true, Qt::Key_A, 38);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QString(), true);
    QApplication::sendEvent(window_view(), &repeat);
    EXPECT_EQ(matrix_row(8), 0xFD);
}

TEST_F(DesktopTest, FocusLossReleasesEveryKey) {
    key(true, Qt::Key_A, 38);
    key(true, Qt::Key_Shift, 50);
    ASSERT_EQ(matrix_row(8), 0xFD);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window_view(), &out);
    EXPECT_EQ(matrix_row(8), 0xFF);
    EXPECT_EQ(matrix_row(2), 0xFF);
}

// The machine key of each host key, by evdev position, in a Hungarian and a US layout.
TEST(KeyMap, TablesOfAHungarianAndAUsLayout) {
    const auto hu = layout_from_names("hu");
    const auto us = layout_from_names("us");
    if (!hu || !us) GTEST_SKIP() << "no XKB layouts here (Debian xkb-data, libxkbcommon)";
    const KeyTable h = key_table_for_layout(*hu), u = key_table_for_layout(*us);
    struct Case {
        const char* key;  // the key's place, as a US keyboard labels it
        uint32_t evdev;
        unsigned hungarian, american;
    };
    const Case cases[] = {
        {"Y: Hungarian Z", 21, 'Z', 'Y'},
        {"Z: Hungarian Y", 44, 'Y', 'Z'},
        {"grave: Hungarian 0", 41, '0', vk::Oem3},
        {"1", 2, '1', '1'},
        {"9", 10, '9', '9'},
        {"0: Hungarian Ö", 11, vk::Oem4, '0'},
        {"minus: Hungarian Ü", 12, vk::Oem102, vk::OemMinus},
        {"equals: Hungarian Ó", 13, vk::Oem6, vk::OemPlus},
        {"semicolon: Hungarian É", 39, vk::End, vk::Oem1},
        {"apostrophe: Hungarian Á", 40, vk::Delete, vk::Oem7},
        // The punctuation those letters pushed away, on the keys of letters the
        // machine lacks (ő, ú, ű, í).
        {"left bracket: Hungarian ő", 26, vk::Oem7, vk::Oem4},
        {"right bracket: Hungarian ú", 27, vk::Oem1, vk::Oem6},
        {"backslash: Hungarian ű", 43, vk::OemMinus, vk::Oem5},
        {"102nd key: Hungarian í", 86, vk::Oem3, vk::Oem102},
        {"comma", 51, vk::OemComma, vk::OemComma},
        {"period", 52, vk::OemPeriod, vk::OemPeriod},
        {"slash: Hungarian minus", 53, vk::Oem2, vk::Oem2},
        {"left Ctrl: ALT", 29, vk::Control, vk::Control},
        {"Tab: F1", 15, vk::Tab, vk::Tab},
        {"Delete: Á", 111, vk::Delete, vk::Delete},
        {"A", 30, 'A', 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(h.code[c.evdev], c.hungarian);
        EXPECT_EQ(u.code[c.evdev], c.american);
    }
    // The US table is the positional one; on either every machine key has a host key
    // but the second SH, which the Hungarian keyboard has no spare key for.
    EXPECT_EQ(u.code, key_table_by_position().code);
    for (uint32_t code : kb_matrix) {
        if (code == 0) continue;
        const auto has = [code](const KeyTable& t) {
            return std::find(t.code.begin(), t.code.end(), code) != t.code.end();
        };
        EXPECT_TRUE(has(u)) << code;
        if (code != vk::OemPlus) {
            EXPECT_TRUE(has(h)) << code;
        }
    }

    // The keyboard picture's list of host keys, made from the same tables.
    const auto hu_lines = keymap_describe(h), us_lines = keymap_describe(u);
    struct Line {
        const char* text;
        bool hungarian, american;
    };
    const Line lines[] = {
        {"ALT  \u2190  bal Ctrl, jobb Ctrl", true, true},
        {"F1  \u2190  Tab", true, true},
        {"F2  \u2190  Caps Lock", true, true},
        {"CR  \u2190  Enter, num. Enter", true, true},
        {"bal  \u2190  Backspace, bal nyíl", true, true},
        {":  \u2190  \u0150", true, false},
        {":  \u2190  '", false, true},
        {"Á  \u2190  Á, Delete", true, false},
        {"Á  \u2190  Delete", false, true},
        {"Ö  \u2190  [", false, true},
        {"Ü  \u2190  <", false, true},
        {"SH  \u2190  =", false, true},
        {"SH  \u2190  (nincs)", true, false},
        // Keys labelled as the machine's are left out.
        {"Z  \u2190  Z", false, false},
        {"szóköz  \u2190  szóköz", false, false},
    };
    const auto shows = [](const std::vector<std::string>& in, const char* line) {
        return std::find(in.begin(), in.end(), line) != in.end();
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(shows(hu_lines, l.text), l.hungarian);
        EXPECT_EQ(shows(us_lines, l.text), l.american);
    }
}

TEST_F(DesktopTest, TheLayoutDecidesLettersAndDigitsUnlessKeysGoByPosition) {
    const auto hu = layout_from_names("hu");
    if (!hu) GTEST_SKIP() << "no XKB layouts here (Debian xkb-data, libxkbcommon)";
    keymap_use_layout(key_table_for_layout(*hu));
    key(true, Qt::Key_Z, 21 + kX);  // where US keys have Y
    EXPECT_EQ(matrix_row(15), 0xF7) << "Z";
    key(false, Qt::Key_Z, 21 + kX);
    rom_scans(2);
    trigger(cmd::KeysByPosition);
    EXPECT_TRUE(checked(cmd::KeysByPosition));
    key(true, Qt::Key_Z, 21 + kX);
    EXPECT_EQ(matrix_row(15), 0xFB) << "Y by position";
    key(false, Qt::Key_Z, 21 + kX);
    rom_scans(2);
    trigger(cmd::KeysByPosition);
    EXPECT_FALSE(checked(cmd::KeysByPosition));

    // The keyboard picture's second page lists the host keys of this layout.
    then([](QDialog& d) {
        d.findChild<QPushButton*>("button_pc")->click();
        auto* list = d.findChild<QLabel*>("host_keys");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(d.findChild<QPushButton*>("key_1041")->isVisible());
        EXPECT_TRUE(list->text().contains(QString::fromUtf8(":  \u2190  \u0150")));
        d.accept();
    });
    trigger(cmd::Keyboard);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DesktopTest, ATapIsHeldUntilTheRomHasSeenItAndTapsKeepTheirOrder) {
    // A and then B tapped faster than the ROM scans; Shift let go before A is seen.
    key(true, Qt::Key_Shift, 50);
    key(true, Qt::Key_A, 38);
    key(false, Qt::Key_Shift, 50);
    key(false, Qt::Key_A, 38);
    key(true, Qt::Key_A, 38);
    key(false, Qt::Key_A, 38);
    EXPECT_EQ(matrix_row(8), 0xFD) << "A held";
    EXPECT_EQ(matrix_row(2) & 0x04, 0) << "and Shift with it, until A is seen";
    rom_scans(1);
    EXPECT_EQ(matrix_row(8), 0xFD) << "one scan is not yet a key";
    rom_scans(1);
    EXPECT_EQ(matrix_row(2) & 0x04, 0x04);
    EXPECT_EQ(matrix_row(8), 0xFF) << "A up, for a scan to see it so";
    rom_scans(1);
    EXPECT_EQ(matrix_row(8), 0xFD) << "the second A";
    rom_scans(2);
    EXPECT_EQ(matrix_row(8), 0xFF);

    // A ROM that reads no keys holds a tap a few frames at most.
    key(true, Qt::Key_B, 56);
    key(false, Qt::Key_B, 56);
    for (int i = 0; i < kKeysMaxWaitFrames - 1; ++i) keys_frame();
    EXPECT_EQ(matrix_row(8), 0xF7) << "B";
    keys_frame();
    EXPECT_EQ(matrix_row(8), 0xFF);
}

// By character, a key event types its text with the machine keys that give it; a dead
// key marks the key after it; by position the text says nothing.
TEST_F(DesktopTest, AKeyTypesItsCharacterAndADeadKeyMarksTheNext) {
    const auto typed = [](bool down, int qt_key, uint32_t scan, const char* text,
                          Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, mods, scan, 0, 0,
                    QString::fromUtf8(text));
        QApplication::sendEvent(window_view(), &e);
    };
    // A Hungarian Shift+3 is "+": SH and the machine's ; key, not its 3.
    typed(true, Qt::Key_Plus, 4 + kX, "+", Qt::ShiftModifier);
    EXPECT_EQ(matrix_row(6), 0xF7) << "the ; key";
    EXPECT_EQ(matrix_row(4), 0xFF);
    EXPECT_EQ(matrix_row(2) & 0x04, 0) << "SH";
    typed(false, Qt::Key_Plus, 4 + kX, "+", Qt::ShiftModifier);
    rom_scans(2);
    EXPECT_EQ(matrix_row(6), 0xFF);

    // AltGr+9 (a dead acute) and then E: É, the machine's own key with SH for é.
    typed(true, Qt::Key_Dead_Acute, 10 + kX, "");
    typed(false, Qt::Key_Dead_Acute, 10 + kX, "");
    EXPECT_EQ(matrix_row(6), 0xFF) << "the dead key presses nothing";
    typed(true, Qt::Key_E, 18 + kX, "e");
    EXPECT_EQ(matrix_row(9), 0xF7) << "É";
    EXPECT_EQ(matrix_row(2) & 0x04, 0) << "small: with SH";
    typed(false, Qt::Key_E, 18 + kX, "e");
    rom_scans(2);
    typed(true, Qt::Key_E, 18 + kX, "e");
    EXPECT_EQ(matrix_row(9), 0xFB) << "the mark was for one key only";
    typed(false, Qt::Key_E, 18 + kX, "e");
    rom_scans(2);

    // Ctrl is the machine's ALT: with it the key goes by the layout, not by its text.
    typed(true, Qt::Key_A, 30 + kX, "\x01", Qt::ControlModifier);
    EXPECT_EQ(matrix_row(8), 0xFD);
    typed(false, Qt::Key_A, 30 + kX, "\x01", Qt::ControlModifier);
    rom_scans(2);

    trigger(cmd::KeysByPosition);
    typed(true, Qt::Key_Plus, 4 + kX, "+", Qt::ShiftModifier);
    EXPECT_EQ(matrix_row(4), 0xF7) << "by position: the 3";
    EXPECT_EQ(matrix_row(6), 0xFF);
    typed(false, Qt::Key_Plus, 4 + kX, "+", Qt::ShiftModifier);
    rom_scans(2);
    trigger(cmd::KeysByPosition);
}
