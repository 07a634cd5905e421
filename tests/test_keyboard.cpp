// The key matrix answered from the host's key state.
#include <gtest/gtest.h>

#include "headless.h"
#include "key_codes.h"
#include "keyboard.h"

namespace {

// Presses and releases keys in the headless host's state, then reads the matrix back through
// keyboard_read and compares whole rows. The matrix is active low: a held key reads as a 0 bit, so
// an idle row is 0xFF. Comparing all 16 rows also catches a key that shows up in a second place.
// The key state outlives a test, and some tests end with keys still down, so it is reset both
// before and after each one.
class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override { headless_reset(); }
    void TearDown() override { headless_reset(); }

    // Reads of all 16 rows, through device-page addresses.
    static std::array<uint8_t, 16> all_rows() {
        std::array<uint8_t, 16> rows{};
        for (int row = 0; row < 16; ++row) rows[row] = keyboard_read(0xE800 + row);
        return rows;
    }
    static std::array<uint8_t, 16> idle_rows() {
        std::array<uint8_t, 16> rows;
        rows.fill(0xFF);
        return rows;
    }
};

TEST_F(KeyboardTest, WithNoKeyDownEveryRowReadsFF) {
    EXPECT_EQ(all_rows(), idle_rows());
}

// Each key clears exactly its own bit of its own row and nothing else.
TEST_F(KeyboardTest, EachHostKeyPressesItsMatrixPosition) {
    struct Case {
        unsigned vk;
        int row, bit;
    };
    constexpr Case kCases[] = {
        {vk::Up, 0, 1},      {vk::Left, 0, 3},    {vk::Space, 1, 0},   {vk::Return, 1, 1},
        {vk::OemPlus, 2, 1}, {vk::Shift, 2, 2},   {vk::Control, 2, 3}, {vk::Tab, 3, 1},
        {vk::Capital, 3, 2}, {'0', 4, 0},         {'7', 5, 3},         {'9', 6, 1},
        {vk::Oem7, 6, 2},    {vk::Oem1, 6, 3},    {vk::Oem2, 7, 3},    {vk::Oem3, 8, 0},
        {'A', 8, 1},         {vk::Delete, 8, 2},  {'B', 8, 3},         {vk::End, 9, 3},
        {'I', 10, 3},        {'J', 11, 0},        {vk::Oem6, 12, 2},   {vk::Oem4, 12, 3},
        {'S', 13, 3},        {vk::Oem102, 14, 2}, {'V', 14, 3},        {'Z', 15, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.vk);
        headless_key_press(c.vk);
        auto expected = idle_rows();
        // For 'A', row 8 bit 1, this gives 0xFF & ~0x02 = 0xFD.
        expected[c.row] = static_cast<uint8_t>(0xFF & ~(1 << c.bit));
        EXPECT_EQ(all_rows(), expected);
        // The next case starts again from idle rows, so a key left down would fail it.
        headless_key_release(c.vk);
    }
}

TEST_F(KeyboardTest, BackspaceIsTheLeftArrowToo) {
    auto expected = idle_rows();
    // Row 0 with bit 3 clear.
    expected[0] = 0xF7;
    headless_key_press(vk::Back);
    EXPECT_EQ(all_rows(), expected);
    headless_key_press(vk::Left);
    EXPECT_EQ(all_rows(), expected);
    headless_key_release(vk::Back);
    // Left is still held, so letting go of Backspace must not release the position they share.
    EXPECT_EQ(all_rows(), expected);
}

TEST_F(KeyboardTest, UnassignedPositionsAndTheHighBitsNeverReadPressed) {
    // With every key code down, a bit that still reads 1 has no key behind it.
    for (unsigned vk = 1; vk < 256; ++vk) headless_key_press(vk);
    const auto rows = all_rows();
    EXPECT_EQ(rows[1], 0xFC);  // bits 2-3 unassigned
    EXPECT_EQ(rows[2], 0xF1);  // bit 0 unassigned (the blanking bit's place)
    EXPECT_EQ(rows[3], 0xF9);  // bits 0 and 3 unassigned
    for (int row : {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(rows[row], 0xF0) << row;
}

TEST_F(KeyboardTest, OnlyTheLowFourAddressBitsSelectTheRow) {
    headless_key_press('A');  // row 8 bit 1
    for (uint16_t address : {0x0008, 0xE008, 0xE808, 0xFFF8, 0x1238})
        EXPECT_EQ(keyboard_read(address), 0xFD) << std::hex << address;
    // Row 9 stays idle while row 8 has a key down.
    EXPECT_EQ(keyboard_read(0xE809), 0xFF);
}

TEST_F(KeyboardTest, ResetReleasesEveryHostKey) {
    for (unsigned vk : {vk::Shift, vk::Control, unsigned{'A'}, vk::Back, 0xFFu})
        headless_key_press(vk);
    keyboard_reset();
    EXPECT_EQ(all_rows(), idle_rows());
    // The host's own key state must be cleared, not just the matrix rows.
    EXPECT_FALSE(host_key_is_down(0xFF));
}

}  // namespace
