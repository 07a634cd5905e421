// The system ROM booted on the whole machine: banner, prompt and cursor.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

class FirmwareBoot : public MachineTest {};

TEST_F(FirmwareBoot, ShowsBannerAndPrompt) {
    for (int i = 0; i < 10; ++i) frame_emulate();
    EXPECT_EQ(screen_row(0).substr(0, 40), "Zilvart 4 - 64 KB RAM, 48640 b.jt szabad");
    EXPECT_EQ(screen_row(2).substr(0, 2), "> ");
    EXPECT_EQ(memory[0xF800 + 2 * 64 + 2], 0x7F);
}

}  // namespace
