// The whole machine on the headless host, as the program brings it up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cpu.h"
#include "frame.h"
#include "headless.h"
#include "memory.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        machine_power_on();
        frame_startup();
    }
    void TearDown() override { machine_power_on(); }

    // Video RAM row `row` as text: the character codes taken as ASCII, others as '.'.
    static std::string screen_row(int row) {
        std::string text;
        for (int col = 0; col < 64; ++col) {
            const uint8_t c = machine.memory[0xF800 + 64 * row + col];
            text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
        }
        return text;
    }
};
