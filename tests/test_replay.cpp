// Replays: runs of every kind recorded through the runner and played back, meeting
// every second's check and ending in the machine the recording ended in; a replay that
// the machine does not follow, or a damaged file, says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deflate.h"
#include "machine.h"
#include "machine_bytes.h"
#include "replay.h"
#include "runner.h"
#include "temp_dir.h"

namespace {

using Args = std::vector<std::string>;

class ReplayTest : public MachineFileTest {
  protected:
    // Runs `args` recorded into a replay; the machine's check at its end.
    uint32_t record(const Args& args, const std::string& replay) {
        Args all = {"--record-replay", replay};
        all.insert(all.end(), args.begin(), args.end());
        EXPECT_EQ(runner_main(all), 0);
        return machine_check(machine);
    }
    // Plays it back from a machine just switched on; the run's exit status.
    int play(const std::string& replay, uint32_t* check = nullptr) {
        const int status = runner_main({"--play", replay});
        if (check) *check = machine_check(machine);
        return status;
    }
};

// A saved program for the tape loads: a tape image, and the same as a WAV recording.
void make_tapes(const std::string& ztp, const std::string& wav) {
    ASSERT_EQ(runner_main({"--type", "10 PRINT \"SZALAG\":BEEP 500,3\\n", "--save-ztp", ztp,
                           "--type", "SAVE \"P\"\\n", "--wait-ready"}),
              0);
    ASSERT_EQ(runner_main({"--type", "10 PRINT \"HANG\"\\n", "--record-wav", wav, "--type",
                           "SAVE \"W\"\\n", "--wait-ready"}),
              0);
}

TEST_F(ReplayTest, EveryKindOfRunPlaysBackToTheMachineItEndedIn) {
    const std::string ztp = path("p.ztp"), wav = path("w.wav"), zvs = path("s.zvs");
    make_tapes(ztp, wav);
    ASSERT_EQ(runner_main({"--type", "10 PRINT \"PILLANAT\"\\nRUN\\n", "--wait-ready",
                           "--save-snapshot", zvs}),
              0);
    struct Case {
        const char* name;
        Args args;
    };
    const Case cases[] = {
        {"typing and a program with sound",
         {"--type", "10 FOR I=1 TO 20:PRINT I*I;:BEEP 200+I*20,2:NEXT\\nRUN\\n", "--wait-ready",
          "--seconds", "2"}},
        {"a load from a tape image",
         {"--ztp", ztp, "--type", "LOAD \"P\"\\nRUN\\n", "--wait-ready"}},
        {"a load from a WAV tape", {"--wav", wav, "--type", "LOAD \"W\"\\nRUN\\n", "--wait-ready"}},
        {"a SAVE",
         {"--save-ztp", path("saved.ztp"), "--type", "10 REM X\\nSAVE \"S\"\\n", "--wait-ready"}},
        {"a reset", {"--type", "10 GOTO 10\\nRUN\\n", "--frames", "30", "--reset", "--wait-ready"}},
        {"a cold start and the RAM changed",
         {"--type", "10 REM\\n", "--cold-reset", "--wait-ready", "--ram", "16", "--type",
          "PRINT FRE(0)\\n", "--wait-ready"}},
        {"a snapshot loaded",
         {"--type", "NEW\\n", "--load-snapshot", zvs, "--type", "LIST\\n", "--wait-ready"}},
        {"a going back",
         {"--type", "10 PRINT 1\\nRUN\\n", "--seconds", "3", "--back", "2", "--seconds", "1"}},
        {"a stop at a breakpoint", {"--break", "key_scan", "--continue", "--frames", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string replay = path("run.zrp");
        const uint32_t recorded = record(c.args, replay);
        uint32_t played = 0;
        EXPECT_EQ(play(replay, &played), 0);
        EXPECT_EQ(played, recorded);
    }
}

TEST_F(ReplayTest, AReplayTheMachineDoesNotFollowStopsAndSaysWhere) {
    const std::string replay = path("run.zrp");
    record({"--type", "10 PRINT 1\\n", "--seconds", "3"}, replay);
    Bytes bytes = read_file(replay);
    // The second check made wrong: the machine meets it at second 2. Steps are one byte
    // or carry their lengths, and a check's byte can stand inside a packed machine too,
    // so the file is read step by step.
    size_t at = 4, checks = 0;
    while (at < bytes.size()) {
        const uint8_t op = bytes[at];
        if (op == 0xF2 && ++checks == 2) break;
        ++at;
        if (op == 0x80) {
            while (bytes[at++] & 0x80) {
            }
        } else if (op == 0xF0 || op == 0xF1) {
            if (op == 0xF1) ++at;
            uint64_t n = 0;
            int shift = 0;
            uint8_t b;
            do {
                b = bytes[at++];
                n |= uint64_t{b & 0x7Fu} << shift;
                shift += 7;
            } while (b & 0x80);
            at += n;
        } else if (op == 0xF2 || op == 0xF3) {
            at += 4;
        }
    }
    ASSERT_LT(at, bytes.size());
    bytes[at + 1] ^= 0xFF;
    write_file(replay, bytes);
    std::string why;
    ASSERT_TRUE(replay_play_start(replay, why)) << why;
    PlayState state;
    while ((state = replay_play_next()) == PlayState::Playing) frame_emulate();
    EXPECT_EQ(state, PlayState::Diverged);
    EXPECT_EQ(replay_play_problem(), "a gép eltért a felvételtől: 2. másodperc (100. képkocka)");
}

TEST_F(ReplayTest, AFileThatIsNoWholeReplayIsRefusedWithItsReason) {
    const std::string replay = path("run.zrp");
    record({"--frames", "60"}, replay);
    const Bytes good = read_file(replay);
    Bytes cut(good.begin(), good.end() - 3);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes frames_first = {'Z', 'R', 'P', '1', 0x45, 0xF3, 0, 0, 0, 0};
    Bytes bad_step = {'Z', 'R', 'P', '1', 0xF7};
    Bytes long_state = {'Z', 'R', 'P', '1', 0xF0, 0xFF, 0xFF, 0x03, 1, 2, 3};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* why;
    };
    const Case cases[] = {
        {"another kind of file", {'R', 'I', 'F', 'F', 0, 0}, "nem visszajátszás (ZRP1) fájl"},
        {"empty", {}, "nem visszajátszás (ZRP1) fájl"},
        {"cut short", cut, "a visszajátszás csonka: hiányzik a vége"},
        {"cut before its end", Bytes(good.begin(), good.end() - 5),
         "a visszajátszás csonka: hiányzik a vége"},
        {"bytes after its end", trailing, ""},
        {"frames before any machine", frames_first, "a visszajátszás gépállapot nélkül kezdődik"},
        {"an unknown step", bad_step, "sérült visszajátszás (4. bájt)"},
        {"a length past the end", long_state, "a visszajátszás csonka: hiányzik a vége"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(replay, c.bytes);
        std::string why;
        EXPECT_FALSE(replay_play_start(replay, why));
        if (*c.why) {
            EXPECT_EQ(why, c.why);
        } else {
            EXPECT_EQ(why, "sérült visszajátszás: bájtok a vége után (" +
                               std::to_string(good.size()) + ". bájttól)");
        }
        EXPECT_FALSE(replay_playing());
    }
    std::string why;
    EXPECT_FALSE(replay_play_start(path("missing.zrp"), why));
    EXPECT_EQ(why, "a fájl nem olvasható");

    // A machine that does not unpack stops the playback where it stands.
    Bytes broken_state = {'Z', 'R', 'P', '1', 0xF0, 3, 0x78, 0x01, 0xFF, 0xF3, 0, 0, 0, 0};
    write_file(replay, broken_state);
    ASSERT_TRUE(replay_play_start(replay, why)) << why;
    EXPECT_EQ(replay_play_next(), PlayState::Broken);
    EXPECT_EQ(replay_play_problem(), "sérült gépállapot, 0. másodperc (0. képkocka)");
}

}  // namespace
