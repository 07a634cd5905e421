// BASIC programs on tape: SAVE, NEW and LOAD through the traps as .ztp images and
// through the cassette signal as WAV tapes; loads that fail keep the program.
#include <filesystem>

#include "headless.h"
#include "machine.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_basic.h"

namespace {

using namespace basic;
using Bytes = std::vector<uint8_t>;

const char* const kProgram = "10 A$=\"SZIA\"\n20 FOR I=1 TO 3: PRINT A$;I: NEXT";
const Lines kListing{"10 A$=\"SZIA\"", "20 FOR I=1 TO 3: PRINT A$;I: NEXT"};
const Lines kOutput{"SZIA 1", "SZIA 2", "SZIA 3"};

class BasicTape : public BasicWithTapes {
  protected:
    static Bytes read(const std::string& path) { return TempDir::read_file(path); }
    static void write(const std::string& path, const Bytes& bytes) {
        TempDir::write_file(path, bytes);
    }
    // The leader, sync byte, name, start and length of a recording.
    static Bytes header(const std::string& name, uint16_t start, uint16_t length) {
        Bytes out(256, 0x00);
        out.push_back(0xA5);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        for (const int v : {start & 0xFF, start >> 8, length & 0xFF, length >> 8})
            out.push_back(static_cast<uint8_t>(v));
        return out;
    }
    // A recording in the ROM's layout.
    static Bytes recording(const std::string& name, uint16_t start, const Bytes& data,
                           int sum_error = 0) {
        Bytes out = header(name, start, static_cast<uint16_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        int sum = sum_error;
        for (const uint8_t b : data) sum += b;
        out.push_back(static_cast<uint8_t>(sum));
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    // SAVE with the transport running records the cassette signal into a WAV tape.
    void save_wav(const std::string& wav) {
        tape_create_wav(wav, 44'100);
        machine.loading = tape_press_play();
        ASSERT_EQ(machine.loading, 1);
        EXPECT_EQ(cmd("SAVE \"HANG\"", 1500), Lines{"Rögzítve: \"HANG\""});
        EXPECT_TRUE(headless_file_prompts().empty()) << "the signal, not the traps";
        machine.loading = tape_press_play();
        tape_close_wav();
    }

    // LOAD typed first, then Play pressed, as a user would.
    void load_wav(const std::string& wav) {
        tape_open_wav(wav);
        hit(rom::kF2);
        type("LOAD \"HANG\"\n");
        frames(5);
        machine.loading = tape_press_play();
        ASSERT_TRUE(wait_ready(1500));
        EXPECT_EQ(row(2), "Betöltés: \"HANG\"");
        machine.loading = tape_press_play();  // stopped again
        tape_close_wav();
    }
};

TEST_F(BasicTape, SaveNewLoadThroughTheTraps) {
    enter(kProgram);
    const uint16_t start = rom::sym("PROG_START");
    const uint16_t end = mem_read_word(rom::sym("PROG_END"));
    const Bytes area(machine.memory.begin() + start, machine.memory.begin() + end);
    headless_answer_file(file("prog.ztp"));
    EXPECT_EQ(cmd("SAVE \"PROG\""), Lines{"Rögzítve: \"PROG\""});
    EXPECT_EQ(read(file("prog.ztp")), recording("PROG", start, area));

    cmd("NEW");
    EXPECT_EQ(cmd("LIST"), Lines{});
    tape_attach_ztp(file("prog.ztp"));
    EXPECT_EQ(cmd("LOAD \"PROG\""), (Lines{"Keresés...", "Betöltés: \"PROG\""}));
    EXPECT_EQ(cmd("LIST"), kListing);
    EXPECT_EQ(cmd("RUN"), kOutput);
}

// The tape a SAVE made stays in the recorder: LOAD finds the program without the tape
// being put in again, Home winds back to it, and a SAVE that is cancelled or refused
// leaves the tape where it stood.
TEST_F(BasicTape, AProgramSavedToANewTapeLoadsBackFromIt) {
    enter(kProgram);
    headless_answer_file(file("new.ztp"));
    EXPECT_EQ(cmd("SAVE \"PROG\""), Lines{"Rögzítve: \"PROG\""});
    cmd("NEW");
    EXPECT_EQ(cmd("LOAD \"PROG\""), (Lines{"Keresés...", "Betöltés: \"PROG\""}));
    EXPECT_EQ(cmd("LIST"), kListing);

    EXPECT_EQ(cmd("SAVE \"MASIK\""), Lines{"Nincs rögzítve"}) << "cancelled";
    tape_rewind();
    cmd("NEW");
    EXPECT_EQ(cmd("LOAD \"PROG\""), (Lines{"Keresés...", "Betöltés: \"PROG\""}))
        << "Home wound the same tape back";
    EXPECT_EQ(cmd("RUN"), kOutput);

    // Saved again under the same name, the tape holds the new recording alone.
    headless_answer_file(file("new.ztp"));
    EXPECT_EQ(cmd("SAVE \"UJ\""), Lines{"Rögzítve: \"UJ\""});
    cmd("NEW");
    EXPECT_EQ(cmd("LOAD"), (Lines{"Keresés...", "Betöltés: \"UJ\""}));
}

// A save that is cancelled, refused or cannot be written says so, and an old image
// stays as it was.
TEST_F(BasicTape, ASaveThatIsNotStoredSaysSo) {
    enter(kProgram);
    write(file("old.ztp"), {1, 2, 3});
    std::filesystem::create_directories(file("folder.ztp"));
    struct Case {
        const char* what;
        std::string answer;
    };
    const Case cases[] = {
        {"cancelled", ""},
        {"a folder", file("folder.ztp")},
        {"no such folder", file("none/p.ztp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.answer.empty()) headless_answer_file(c.answer);
        EXPECT_EQ(cmd("SAVE \"PROG\""), Lines{"Nincs rögzítve"});
        EXPECT_EQ(read(file("old.ztp")), (Bytes{1, 2, 3}));
    }
    headless_answer_file(file("old.ztp"));
    EXPECT_EQ(cmd("SAVE \"PROG\""), Lines{"Rögzítve: \"PROG\""});
    EXPECT_GT(read(file("old.ztp")).size(), 256u);
}

TEST_F(BasicTape, LoadSkipsOtherNamesAndTakesTheFirstWithoutOne) {
    enter(kProgram);
    const uint16_t start = rom::sym("PROG_START");
    const Bytes area(machine.memory.begin() + start,
                     machine.memory.begin() + mem_read_word(rom::sym("PROG_END")));
    Bytes tape = recording("EGY", start, Bytes{0});  // an empty program
    const Bytes second = recording("KETTO", start, area);
    tape.insert(tape.end(), second.begin(), second.end());
    write(file("two.ztp"), tape);
    tape_attach_ztp(file("two.ztp"));
    EXPECT_EQ(cmd("LOAD \"KETTO\""),
              (Lines{"Keresés...", "Átugorva: \"EGY\"", "Betöltés: \"KETTO\""}));
    EXPECT_EQ(cmd("RUN"), kOutput);
    tape_attach_ztp(file("two.ztp"));
    EXPECT_EQ(cmd("LOAD"), (Lines{"Keresés...", "Betöltés: \"EGY\""}));
    EXPECT_EQ(cmd("LIST"), Lines{});
}

// A bad checksum, a recording of machine code and lines out of order are refused;
// the program in memory stays.
TEST_F(BasicTape, FailedLoadsKeepTheProgram) {
    enter(kProgram);
    const uint16_t start = rom::sym("PROG_START");
    const Bytes area(machine.memory.begin() + start,
                     machine.memory.begin() + mem_read_word(rom::sym("PROG_END")));
    Bytes swapped{5, 20, 0, 0x89, 0, 5, 10, 0, 0x89, 0, 0};  // 20 END, 10 END
    struct Case {
        Bytes tape;
        const char* message;
    };
    const Case cases[] = {
        {recording("P", start, area, 1), "Hibás ellenőrző összeg"},
        {recording("P", 0x5000, area), "Nem BASIC program"},
        {recording("P", start, swapped), "Nem BASIC program"},
        {recording("P", start, Bytes(area.begin(), area.end() - 1)), "Nem BASIC program"},
    };
    for (const Case& c : cases) {
        write(file("bad.ztp"), c.tape);
        tape_attach_ztp(file("bad.ztp"));
        EXPECT_EQ(cmd("LOAD").back(), c.message);
        EXPECT_EQ(cmd("LIST"), kListing) << c.message;
    }
}

// Lengths that would reach past the top of the address space are no more room
// than any other too large one; the image holds nothing after the header.
TEST_F(BasicTape, RecordingLargerThanMemoryKeepsTheProgram) {
    for (const int setup : {0, 2}) {
        boot_basic(setup);
        enter(kProgram);
        const uint16_t start = rom::sym("PROG_START");
        for (const uint16_t length : {0xB6E6, 0xC000, 0xFFFF}) {
            SCOPED_TRACE(length);
            write(file("big.ztp"), header("NAGY", start, length));
            tape_attach_ztp(file("big.ztp"));
            EXPECT_EQ(cmd("LOAD").back(), "Nincs elég memória");
            EXPECT_EQ(cmd("LIST"), kListing);
        }
    }
}

// An image cut inside the name gives 0xFF for ever: the load ends by itself, and
// a name that never ends does not keep a key from stopping the search.
TEST_F(BasicTape, LoadFromACutImageEnds) {
    enter(kProgram);
    const uint16_t start = rom::sym("PROG_START");
    const Bytes whole = recording(
        "PROG", start, Bytes(machine.memory.begin() + start, machine.memory.begin() + start + 20));
    write(file("cut.ztp"), Bytes(whole.begin(), whole.begin() + 261));
    tape_attach_ztp(file("cut.ztp"));
    EXPECT_EQ(cmd("LOAD", 200), (Lines{"Keresés...", "Vége a kazettának"}));
    EXPECT_EQ(cmd("LIST"), kListing);

    Bytes endless = header("", start, 0);
    endless.resize(257);
    endless.resize(400'000, 'A');
    write(file("endless.ztp"), endless);
    tape_attach_ztp(file("endless.ztp"));
    hit(rom::kF2);
    type("LOAD\n");
    frames(20);
    EXPECT_FALSE(at_ready());
    hit('X');
    ASSERT_TRUE(wait_ready(50));
    EXPECT_EQ(row(cursor_y() - 1), "Megszakítva");
    EXPECT_EQ(cmd("LIST"), kListing);
}

TEST_F(BasicTape, KeyStopsALoadThatFindsNothing) {
    enter(kProgram);
    hit(rom::kF2);
    type("LOAD\n");
    frames(20);
    hit('X');
    ASSERT_TRUE(wait_ready(50));
    EXPECT_EQ(row(cursor_y() - 1), "Megszakítva");
    EXPECT_EQ(cmd("LIST"), kListing);
}

TEST_F(BasicTape, SaveNewLoadThroughAWavTape) {
    enter(kProgram);
    const std::string wav = file("prog.wav");
    save_wav(wav);
    cmd("NEW");
    load_wav(wav);
    EXPECT_EQ(cmd("LIST"), kListing);
    EXPECT_EQ(cmd("RUN"), kOutput);
}

// Decks and sound cards may turn the signal over: the same recording loads both
// ways, one after the other, with either RAM.
TEST_F(BasicTape, WavTurnedOverLoadsToo) {
    for (const int setup : {0, 2}) {
        SCOPED_TRACE(setup);
        boot_basic(setup);
        enter(kProgram);
        const std::string wav = file("prog.wav");
        const std::string turned = file("turned.wav");
        save_wav(wav);
        Bytes samples = read(wav);
        for (size_t i = 44; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(256 - samples[i]);
        write(turned, samples);
        for (const std::string& tape : {turned, wav, turned}) {
            cmd("NEW");
            load_wav(tape);
            EXPECT_EQ(cmd("LIST"), kListing) << tape;
        }
    }
}

// A program the monitor's TÖLT put at BASIC's place is BASIC's program after
// VISSZA, whatever program was there before.
TEST_F(BasicTape, ProgramLoadedByTheMonitorIsKept) {
    enter(kProgram);
    headless_answer_file(file("prog.ztp"));
    cmd("SAVE \"PROG\"");
    for (const char* before : {"", "5 REM EGY\n7 REM KETTO\n30 PRINT 1\n40 PRINT 2\n50 PRINT 3"}) {
        SCOPED_TRACE(before);
        cmd("NEW");
        enter(before);
        hit(rom::kF2);
        type("MON\n");
        ASSERT_TRUE(wait_prompt(50));
        tape_attach_ztp(file("prog.ztp"));
        EXPECT_EQ(run("T").back().rfind("Betöltve: 4900-", 0), 0u);
        type("VISSZA\n");
        ASSERT_TRUE(wait_ready(50));
        EXPECT_EQ(cmd("LIST"), kListing);
        EXPECT_EQ(cmd("RUN"), kOutput);
    }
}

// A program saved before numbers carried their values: its lines hold digits only.
// It loads, lists and runs as it did.
TEST_F(BasicTape, ProgramOfDigitsOnlyStillRuns) {
    const auto line = [](int number, const std::string& text) {
        Bytes out{static_cast<uint8_t>(text.size() + 4), static_cast<uint8_t>(number),
                  static_cast<uint8_t>(number >> 8)};
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return out;
    };
    Bytes area;
    for (const Bytes& l : {line(10, "\x87 I=1 \x9E 3: \x80 I*100;: \x88"), line(20, "\x84 40"),
                           line(30, "\x80 \"X\""), line(40, "\x80 \"E\"")})
        area.insert(area.end(), l.begin(), l.end());
    area.push_back(0);
    write(file("old.ztp"), recording("REGI", rom::sym("PROG_START"), area));
    tape_attach_ztp(file("old.ztp"));
    cmd("LOAD");
    EXPECT_EQ(cmd("LIST"), (Lines{"10 FOR I=1 TO 3: PRINT I*100;: NEXT", "20 GOTO 40",
                                  "30 PRINT \"X\"", "40 PRINT \"E\""}));
    EXPECT_EQ(cmd("RUN"), Lines{" 100 200 300E"});
}

}  // namespace
