// Inputs that the fuzz targets found faults with, replayed through the same readers
// (fuzz/readers.h), and the faults themselves in small fixtures. The sanitizer build
// judges the replays: a memory fault or undefined behaviour there aborts the test.
//
// Kept inputs live in tests/fuzz_regressions/TARGET/, TARGET being a fuzz target's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../fuzz/readers.h"
#include "machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using Reader = void (*)(const uint8_t*, size_t);

const std::map<std::string, Reader> kReaders = {
    {"snapshot", fuzz::read_snapshot},
    {"wav", fuzz::read_wav},
    {"ztp", fuzz::read_ztp},
    {"charset", fuzz::read_charset},
    {"memimage", fuzz::read_memory_image},
    {"dis", fuzz::read_disassembly},
    {"cpu", fuzz::run_processor},
    {"labels", fuzz::read_labels},
    {"breakpoint", fuzz::read_breakpoint},
    {"gdb", fuzz::read_gdb_packets},
    {"link", fuzz::read_link},
    {"replay", fuzz::read_replay},
    {"options", fuzz::read_options},
    {"settings", fuzz::read_settings},
    {"wav_parse", fuzz::read_wav_sound},
};

const fs::path kInputs = fs::path(__FILE__).parent_path() / "fuzz_regressions";

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FuzzRegressions, KeptInputsReplayCleanly) {
    int replayed = 0;
    for (const auto& dir : fs::directory_iterator(kInputs)) {
        const auto reader = kReaders.find(dir.path().filename().string());
        ASSERT_NE(reader, kReaders.end()) << "no fuzz target named " << dir.path().filename();
        for (const auto& file : fs::directory_iterator(dir)) {
            SCOPED_TRACE(file.path().string());
            const std::vector<uint8_t> input = read_file(file.path());
            reader->second(input.data(), input.size());
            ++replayed;
        }
    }
    machine_power_on();
    EXPECT_GT(replayed, 0) << "no inputs under " << kInputs;
}

class ProcessorRegression : public MachineTest {};

// fuzz_regressions/cpu/nmi-with-mark-half-a-wrap-ahead.bin: with an NMI pending the
// run loop's deadline is "now", and a WAV mark 2^31 - 1 T-states ahead gives a sample
// time (mark + 1) exactly half a wrap away, which the signed comparison takes for the
// past; that time becomes the deadline, so the fast path runs 2^31 T-states (about 12
// emulated minutes) in one call, past its budget and the NMI, and the budget
// arithmetic then overflows.
TEST_F(ProcessorRegression, PendingNmiWithTheMarkHalfAWrapAheadStopsAtTheBudget) {
    for (const uint32_t start : {0x80000000u, 0x00000000u, 0x12345678u}) {
        SCOPED_TRACE(start);
        z80_reset();
        machine.z80_state.pc = 0x4200;  // zero RAM: NOPs
        machine.z80_state.t_states = static_cast<int32_t>(start);
        machine.z80_state.wav_next_sample = static_cast<int32_t>(start + 0x7FFFFFFFu);
        machine.z80_state.nmi_request = 1;
        machine.z80_state.nmi_taken = 0;
        z80_run(100);
        const uint32_t ran = static_cast<uint32_t>(machine.z80_state.t_states) - start;
        EXPECT_LT(ran, 1000u);
        EXPECT_EQ(machine.z80_state.nmi_taken, 1);
    }
}

}  // namespace
