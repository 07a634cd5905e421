// Host keys to the machine's key matrix: by position where the scan code is known,
// by Qt key otherwise; keys held by two host keys; focus loss.
#include <QLineEdit>

#include "keyboard.h"
#include "keymap.h"
#include "qt_fixture.h"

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
    EXPECT_EQ(matrix_row(15), 0xFF);

    // Backspace presses the left-arrow position too.
    key(true, Qt::Key_Backspace, 22);
    EXPECT_EQ(matrix_row(0), 0xF7);
    key(false, Qt::Key_Backspace, 22);

    // Shift symbols change with the Shift key, yet the release finds the key.
    key(true, Qt::Key_Exclam);
    EXPECT_EQ(matrix_row(4), 0xFD);
    key(false, Qt::Key_1);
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
    EXPECT_EQ(matrix_row(2) & 0x04, 0);
    key(false, Qt::Key_Shift, 62);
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
