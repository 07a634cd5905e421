// Processor tests on the shell's flat RAM: code at 0x0100, data at 0x4000, stack at 0x8000.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "cpm_shell.h"

class CpuTest : public ::testing::Test {
  protected:
    static constexpr uint16_t kCode = 0x0100;
    static constexpr uint16_t kData = 0x4000;
    static constexpr uint16_t kStack = 0x8000;

    void SetUp() override {
        shell_reset();
        machine.z80_state.pc = kCode;
        machine.z80_state.sp = kStack;
    }
    void TearDown() override { shell_reset(); }

    static void load(std::initializer_list<uint8_t> code, uint16_t at = kCode) {
        shell_poke(at, code);
        machine.z80_state.pc = at;
    }
    // Runs one instruction; its T-states.
    static int32_t step() { return shell_step(); }

    static uint8_t A() { return static_cast<uint8_t>(machine.z80_state.af >> 8); }
    static uint8_t F() { return static_cast<uint8_t>(machine.z80_state.af); }
    static uint8_t B() { return static_cast<uint8_t>(machine.z80_state.bc >> 8); }
    static void set_af(uint8_t a, uint8_t f) {
        machine.z80_state.af = static_cast<uint16_t>(a << 8 | f);
    }
};
