// BASIC driven as a user would: lines typed at its prompt, the screen read back.
#pragma once

#include <string>
#include <vector>

#include "cpu.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_firmware_rom.h"

namespace basic {

using Lines = std::vector<std::string>;

class Basic : public rom::RomTest {
  protected:
    // The machine with the given RAM (0: 16 KB, 2: 64 KB), booted to BASIC's prompt.
    void boot_basic(int setup = 2) {
        memory_set_active_setup(setup);
        memory_reset();
        z80_reset();
        ASSERT_TRUE(wait_ready(60));
    }

    // The editor waits after BASIC's prompt, with nothing typed yet.
    static bool at_ready() {
        const int at = 0xF800 + 64 * cursor_y();
        return cursor_x() == 2 && machine.memory[at] == ']' && machine.memory[at + 1] == ' ';
    }

    static bool wait_ready(int max_frames) {
        for (int i = 0; i < max_frames; ++i) {
            frame_emulate();
            if (at_ready()) return true;
        }
        return false;
    }

    // The frames run until the prompt is back, at most max_frames.
    static int frames_until_ready(int max_frames) {
        int n = 0;
        for (; n < max_frames && !at_ready(); ++n) frame_emulate();
        return n;
    }

    // Program lines, one per text line, each typed with Enter.
    static void enter(const std::string& program) {
        size_t start = 0;
        while (start < program.size()) {
            size_t end = program.find('\n', start);
            if (end == std::string::npos) end = program.size();
            type(program.substr(start, end - start) + "\n");
            start = end + 1;
            EXPECT_TRUE(wait_ready(20)) << program.substr(start);
        }
    }

    // Clears the screen (F2), types the command and waits for the prompt; the
    // rows in between.
    static Lines cmd(const std::string& command, int max_frames = 3000) {
        hit(rom::kF2);
        type(command + "\n");
        EXPECT_TRUE(wait_ready(max_frames)) << "no prompt after " << command;
        Lines out;
        for (int r = 1; r < cursor_y(); ++r) out.push_back(row(r));
        return out;
    }

    // Clears the screen, types the command, lets it reach its INPUT and presses Reset;
    // true when the prompt is back.
    static bool break_at_input(const std::string& command) {
        hit(rom::kF2);
        type(command + "\n");
        frames(10);
        z80_raise_nmi();
        return wait_ready(10);
    }
};

// A table of programs, each typed into BASIC on 64 KB and RUN, with the rows it prints.
struct ProgramCase {
    const char* name;
    const char* program;
    Lines output;
};

class ProgramTable : public Basic, public ::testing::WithParamInterface<ProgramCase> {
  protected:
    void run_program() {
        boot_basic(2);
        enter(GetParam().program);
        EXPECT_EQ(cmd("RUN"), GetParam().output);
    }
};

template <typename Case = ProgramCase>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// BASIC on 64 KB with a folder for the test's tapes; no tape is left in when it ends.
class BasicWithTapes : public Basic {
  protected:
    void SetUp() override {
        Basic::SetUp();
        boot_basic(2);
    }
    void TearDown() override {
        tape_close_wav();
        tape_detach_ztp();
        Basic::TearDown();
    }
    std::string file(const char* name) const { return files_.path(name); }

    TempDir files_;
};

}  // namespace basic
