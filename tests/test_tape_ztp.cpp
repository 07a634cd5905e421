// Tape images through the ROM traps: the patches, the image operations on their own,
// and small stand-in cassette routines in the ROM copy run by the processor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu.h"
#include "file_io.h"
#include "headless.h"
#include "machine_fixture.h"
#include "memory.h"
#include "rom_symbols.h"
#include "tape.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCarry = 0x01;
constexpr uint8_t kZero = 0x40;

class TapeZtpTest : public MachineFileTest {
  protected:
    static Bytes load_bytes(int count) {
        Bytes bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(tape_load_byte());
        return bytes;
    }
};

// The patched bytes exactly, and everything around them untouched.
TEST_F(TapeZtpTest, TrapsPatchFourRangesAndRemovingRestoresTheWholeRom) {
    Bytes expected(source_rom_pointer(), source_rom_pointer() + 0x4000);
    const Bytes read_byte = {0x00, 0xD3, 0xFF, 0xED, 0x00};
    const Bytes save_end = {0xED, 0x03};
    const Bytes save_header = {0xED, 0x02};
    const Bytes write_byte = {0x00, 0xD3, 0xFF, 0xED, 0x01};
    std::fill(expected.begin() + 0x067C, expected.begin() + 0x067C + 31, 0);
    std::copy(read_byte.begin(), read_byte.end(), expected.begin() + 0x067C);
    std::copy(save_end.begin(), save_end.end(), expected.begin() + 0x06A9);
    std::fill(expected.begin() + 0x06AD, expected.begin() + 0x06AD + 6, 0);
    std::copy(save_header.begin(), save_header.end(), expected.begin() + 0x06AD);
    std::fill(expected.begin() + 0x06CC, expected.begin() + 0x06CC + 22, 0);
    std::copy(write_byte.begin(), write_byte.end(), expected.begin() + 0x06CC);

    tape_remove_traps();
    machine.memory[0x0100] ^= 0x55;  // any change to the ROM copy goes too
    machine.memory[0x0690] ^= 0x55;
    tape_place_traps();
    machine.memory[0x0100] ^= 0x55;
    tape_place_traps();  // twice is the same as once
    EXPECT_EQ(Bytes(rom_pointer(), rom_pointer() + 0x4000), expected);

    machine.memory[0x3FFF] ^= 0x55;
    tape_remove_traps();
    EXPECT_EQ(Bytes(rom_pointer(), rom_pointer() + 0x4000),
              Bytes(source_rom_pointer(), source_rom_pointer() + 0x4000));
}

TEST_F(TapeZtpTest, AnAttachedImageReadsItsBytesThenFF) {
    EXPECT_EQ(load_bytes(3), Bytes(3, 0x00));  // nothing attached

    write_file(path("a.ztp"), {0x00, 0xA5, 0x41});
    tape_remove_traps();
    tape_attach_ztp(path("a.ztp"));
    EXPECT_EQ(machine.memory[0x067F], 0xED);  // attaching plants the traps
    EXPECT_EQ(load_bytes(5), (Bytes{0x00, 0xA5, 0x41, 0xFF, 0xFF}));

    tape_rewind();
    EXPECT_EQ(load_bytes(2), (Bytes{0x00, 0xA5}));

    tape_detach_ztp();
    EXPECT_EQ(load_bytes(2), Bytes(2, 0x00));
}

TEST_F(TapeZtpTest, ImagesThatCannotBeReadGiveZeroOrFF) {
    write_file(path("empty.ztp"), {});
    fs::create_directories(path("folder.ztp"));
    struct Case {
        std::string name;
        uint8_t byte;
    };
    const Case cases[] = {
        {"missing.ztp", 0x00},
        {"folder.ztp", 0x00},
        {"", 0x00},
        {"empty.ztp", 0xFF},  // attached, at its end at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tape_attach_ztp(c.name.empty() ? "" : path(c.name));
        EXPECT_EQ(load_bytes(2), Bytes(2, c.byte));
    }
}

// The header trap lies over the ROM's store of the output vector: it makes that store
// itself and leaves the byte writer in HL, whether the save goes ahead or is cancelled.
TEST_F(TapeZtpTest, TheHeaderTrapPointsTheOutputAtTheByteWriter) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        machine.z80_state.hl = 0x1234;
        mem_write_word(rom_symbol::OUTVEC, 0x5678);
        headless_answer_file(cancelled ? "" : path("vector.ztp"));
        tape_save_header();
        EXPECT_EQ(machine.z80_state.hl, rom_symbol::tape_write_byte);
        EXPECT_EQ(mem_read_word(rom_symbol::OUTVEC), rom_symbol::tape_write_byte);
    }
}

TEST_F(TapeZtpTest, ASaveGoesBesideTheImageAndTakesItsPlaceWhenTheRomEndsIt) {
    write_file(path("tape1.ztp"), {1, 2, 3, 4, 5});  // an older recording
    headless_answer_file(path("tape1"));
    tape_save_header();
    ASSERT_EQ(headless_file_prompts().size(), 1u);
    EXPECT_EQ(headless_file_prompts()[0].kind, FileKind::TapeSave);
    EXPECT_TRUE(headless_file_prompts()[0].save);

    for (uint8_t b : {0x00, 0xA5, 0xFF}) tape_save_byte(b);
    EXPECT_EQ(read_file(path("tape1.ztp")), (Bytes{1, 2, 3, 4, 5})) << "the old one until the end";
    EXPECT_EQ(tape_save_end(), 1);
    EXPECT_EQ(read_file(path("tape1.ztp")), (Bytes{0x00, 0xA5, 0xFF}));
    EXPECT_FALSE(fs::exists(path("tape1.ztp.part")));
    // The new tape stays in the recorder, read from its start.
    for (uint8_t b : {0x00, 0xA5, 0xFF}) EXPECT_EQ(tape_load_byte(), b);

    // A second save to the same name keeps only the second recording.
    headless_answer_file(path("tape1.ztp"));
    tape_save_header();
    tape_save_byte(0x77);
    EXPECT_EQ(tape_save_end(), 1);
    EXPECT_EQ(read_file(path("tape1.ztp")), Bytes{0x77});
    EXPECT_TRUE(save_failures_take().empty());
}

TEST_F(TapeZtpTest, RecordingOntoTheAttachedTapeAddsEachSaveAtItsEnd) {
    write_file(path("cassette.ztp"), {1, 2});
    tape_set_record_onto_attached(true);
    tape_attach_ztp(path("cassette.ztp"));
    EXPECT_EQ(tape_load_byte(), 1);
    for (const uint8_t b : {7, 8}) {
        tape_save_header();
        tape_save_byte(b);
        EXPECT_EQ(tape_save_end(), 1);
    }
    EXPECT_TRUE(headless_file_prompts().empty()) << "no file is asked for";
    EXPECT_EQ(read_file(path("cassette.ztp")), (Bytes{1, 2, 7, 8}));
    EXPECT_EQ(tape_load_byte(), 0xFF) << "wound to the end of the recordings";
    tape_rewind();
    EXPECT_EQ(load_bytes(4), (Bytes{1, 2, 7, 8}));

    // With nothing attached a save asks as before.
    tape_detach_ztp();
    headless_answer_file(path("own.ztp"));
    tape_save_header();
    tape_save_byte(9);
    EXPECT_EQ(tape_save_end(), 1);
    EXPECT_EQ(read_file(path("own.ztp")), Bytes{9});
    tape_set_record_onto_attached(false);
}

TEST_F(TapeZtpTest, AFixedSaveFileIsUsedExactlyAsNamedAndOnlyWhenSaving) {
    tape_set_save_file(path("exact"));
    EXPECT_FALSE(fs::exists(path("exact")));
    tape_save_header();
    tape_save_byte(5);
    EXPECT_EQ(tape_save_end(), 1);
    EXPECT_TRUE(headless_file_prompts().empty());
    EXPECT_EQ(read_file(path("exact")), Bytes{5});
    EXPECT_FALSE(fs::exists(path("exact.ztp")));
}

TEST_F(TapeZtpTest, ASaveOverTheAttachedTapeIsRefusedAndNamesIt) {
    write_file(path("in.ztp"), {4, 4});
    tape_attach_ztp(path("in.ztp"));
    headless_answer_file(path("in.ztp"));
    tape_save_header();
    tape_save_byte(1);
    EXPECT_EQ(tape_save_end(), 0);
    EXPECT_EQ(read_file(path("in.ztp")), (Bytes{4, 4}));
    const auto failures = save_failures_take();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, SaveError::BeingRead);
    EXPECT_NE(save_failure_text(failures[0]).find("in.ztp"), std::string::npos);
    EXPECT_NE(headless_log().find("in.ztp"), std::string::npos);
}

TEST_F(TapeZtpTest, ACancelledOrFailedSaveDropsTheRecordingAndTouchesNoFile) {
    write_file(path("keep.ztp"), {9, 9});
    headless_answer_file(path("keep.ztp"));
    tape_save_header();
    tape_save_byte(1);

    tape_save_header();  // no answer: cancelled, which stores the first
    tape_save_byte(2);
    EXPECT_EQ(tape_save_end(), 0);
    EXPECT_EQ(read_file(path("keep.ztp")), Bytes{1});
    EXPECT_EQ(std::distance(fs::directory_iterator(files_.dir()), fs::directory_iterator{}), 1);

    // A path that cannot be created, and one that is a folder.
    fs::create_directories(path("taken.ztp"));
    for (const std::string& bad : {path("no/such/dir/t.ztp"), path("taken.ztp")}) {
        SCOPED_TRACE(bad);
        headless_answer_file(bad);
        tape_save_header();
        tape_save_byte(3);
        EXPECT_EQ(tape_save_end(), 0);
        EXPECT_EQ(tape_load_byte(), 0x00);
    }
    EXPECT_EQ(read_file(path("keep.ztp")), Bytes{1});
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_EQ(save_failures_take().size(), 2u) << "a cancel is no failure";
}

TEST_F(TapeZtpTest, AnAttachDuringARecordingTakesTheFollowingBytes) {
    write_file(path("b.ztp"), {0x10, 0x20});
    headless_answer_file(path("rec.ztp"));
    tape_save_header();
    tape_save_byte(1);
    tape_attach_ztp(path("b.ztp"));
    EXPECT_EQ(tape_load_byte(), 0x10);
    tape_save_byte(2);  // ends the reading of b.ztp
    EXPECT_EQ(tape_load_byte(), 0x00);
    EXPECT_EQ(tape_save_end(), 1);
    EXPECT_EQ(read_file(path("rec.ztp")), Bytes{1});
    EXPECT_EQ(read_file(path("b.ztp")), (Bytes{0x10, 0x20, 0x02}));
}

// Stand-ins for the ROM's cassette routines around the patches, and a caller in RAM.
class TapeTrapRunTest : public TapeZtpTest {
  protected:
    void SetUp() override {
        TapeZtpTest::SetUp();
        put(0x069B, {0xD3, 0x7F, 0xC9});  // OUT (0x7F),A ; RET   (read byte)
        put(0x06AC, {0x00});              // NOP                  (save header entry)
        put(0x06B3, {0xC9});              // RET
        put(0x06AB, {0xC9});              // RET                  (end of recording)
        put(0x06C9, {0x00, 0x00, 0x00});  // NOPs                 (write byte entry)
        put(0x06E2, {0xD3, 0x7F, 0xC9});  // OUT (0x7F),A ; RET
        tape_place_traps();
    }
    static void put(uint16_t at, const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), machine.memory.begin() + at);
    }
    // Runs `program` at 0x5000 (clear of the ROM's variables at 0x4000) until it halts.
    static void run(const Bytes& program) {
        put(0x5000, program);
        machine.z80_state.pc = 0x5000;
        machine.z80_state.sp = 0x7F00;
        for (int i = 0; i < 100 && machine.memory[machine.z80_state.pc] != 0x76; ++i)
            z80_run(1'000);
        ASSERT_EQ(machine.memory[machine.z80_state.pc], 0x76)
            << "the program did not reach its HALT";
    }
};

TEST_F(TapeTrapRunTest, TheSaveRoutinesWriteTheImage) {
    headless_answer_file(path("run"));
    machine.z80_state.hl = 0x1234;
    run({
        0xCD, 0xAC, 0x06,  // CALL 0x06AC   save header
        0x3E, 0x00,        // LD A,0x00
        0xCD, 0xC9, 0x06,  // CALL 0x06C9   write byte
        0x3E, 0xA5,        // LD A,0xA5
        0xCD, 0xC9, 0x06,  // CALL 0x06C9
        0x3E, 0x4E,        // LD A,'N'
        0xCD, 0xC9, 0x06,  // CALL 0x06C9
        0x37,              // SCF
        0xCD, 0xA9, 0x06,  // CALL 0x06A9   end of recording
        0xF5,              // PUSH AF
        0xE1,              // POP HL
        0x22, 0x00, 0x60,  // LD (0x6000),HL
        0x76,              // HALT
    });
    EXPECT_EQ(read_file(path("run.ztp")), (Bytes{0x00, 0xA5, 0x4E}));
    EXPECT_FALSE(machine.memory[0x6000] & kCarry) << "stored";
    // The header trap does what the two instructions it covers did (HL is checked by
    // the processor's own tests).
    EXPECT_EQ(machine.memory[0x400C], 0xC9);
    EXPECT_EQ(machine.memory[0x400D], 0x06);
}

TEST_F(TapeTrapRunTest, TheReadRoutineReturnsEachByteWithCarryAndZero) {
    write_file(path("in.ztp"), {0x00, 0x3C});
    tape_attach_ztp(path("in.ztp"));
    Bytes program = {0x21, 0x00, 0x60};  // LD HL,0x6000
    for (int i = 0; i < 3; ++i) {
        program.insert(program.end(), {
                                          0xCD, 0x7C, 0x06,  // CALL 0x067C   read byte
                                          0xF5,              // PUSH AF
                                          0xD1,              // POP DE
                                          0x72,              // LD (HL),D
                                          0x23,              // INC HL
                                          0x73,              // LD (HL),E
                                          0x23,              // INC HL
                                      });
    }
    program.push_back(0x76);  // HALT
    machine.z80_state.af = 0x0000;
    run(program);

    const Bytes expected_a = {0x00, 0x3C, 0xFF};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const uint8_t a = machine.memory[0x6000 + 2 * i];
        const uint8_t f = machine.memory[0x6001 + 2 * i];
        EXPECT_EQ(a, expected_a[i]);
        EXPECT_TRUE(f & kCarry);
        EXPECT_EQ((f & kZero) != 0, a == 0);
    }
}

}  // namespace
