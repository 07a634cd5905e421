// The key matrix answered from the host's key state.
#include <gtest/gtest.h>

#include "headless.h"
#include "keyboard.h"

namespace {

constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_SHIFT = 0x10;
constexpr unsigned VK_CONTROL = 0x11;
constexpr unsigned VK_CAPITAL = 0x14;
constexpr unsigned VK_SPACE = 0x20;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_OEM_1 = 0xBA;
constexpr unsigned VK_OEM_PLUS = 0xBB;
constexpr unsigned VK_OEM_2 = 0xBF;
constexpr unsigned VK_OEM_3 = 0xC0;
constexpr unsigned VK_OEM_4 = 0xDB;
constexpr unsigned VK_OEM_6 = 0xDD;
constexpr unsigned VK_OEM_7 = 0xDE;
constexpr unsigned VK_OEM_102 = 0xE2;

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
        {VK_UP, 0, 1},       {VK_LEFT, 0, 3},     {VK_SPACE, 1, 0},   {VK_RETURN, 1, 1},
        {VK_OEM_PLUS, 2, 1}, {VK_SHIFT, 2, 2},    {VK_CONTROL, 2, 3}, {VK_TAB, 3, 1},
        {VK_CAPITAL, 3, 2},  {'0', 4, 0},         {'7', 5, 3},        {'9', 6, 1},
        {VK_OEM_7, 6, 2},    {VK_OEM_1, 6, 3},    {VK_OEM_2, 7, 3},   {VK_OEM_3, 8, 0},
        {'A', 8, 1},         {VK_DELETE, 8, 2},   {'B', 8, 3},        {VK_END, 9, 3},
        {'I', 10, 3},        {'J', 11, 0},        {VK_OEM_6, 12, 2},  {VK_OEM_4, 12, 3},
        {'S', 13, 3},        {VK_OEM_102, 14, 2}, {'V', 14, 3},       {'Z', 15, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.vk);
        headless_key_press(c.vk);
        auto expected = idle_rows();
        expected[c.row] = static_cast<uint8_t>(0xFF & ~(1 << c.bit));
        EXPECT_EQ(all_rows(), expected);
        headless_key_release(c.vk);
    }
}

TEST_F(KeyboardTest, BackspaceIsTheLeftArrowToo) {
    auto expected = idle_rows();
    expected[0] = 0xF7;
    headless_key_press(VK_BACK);
    EXPECT_EQ(all_rows(), expected);
    headless_key_press(VK_LEFT);
    EXPECT_EQ(all_rows(), expected);
    headless_key_release(VK_BACK);
    EXPECT_EQ(all_rows(), expected);
}

TEST_F(KeyboardTest, UnassignedPositionsAndTheHighBitsNeverReadPressed) {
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
    EXPECT_EQ(keyboard_read(0xE809), 0xFF);
}

TEST_F(KeyboardTest, ResetReleasesEveryHostKey) {
    for (unsigned vk : {VK_SHIFT, VK_CONTROL, unsigned{'A'}, VK_BACK, 0xFFu})
        headless_key_press(vk);
    keyboard_reset();
    EXPECT_EQ(all_rows(), idle_rows());
    EXPECT_FALSE(host_key_is_down(0xFF));
}

}  // namespace
