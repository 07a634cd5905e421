// The tape tool and the decoder behind it: the machine's own recording decodes to the
// bytes its tape image holds, encoded tapes load, and `zilvart-tape` lists, decodes
// and encodes as its help says, naming what it could not read.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "machine.h"
#include "tape.h"
#include "tape_signal.h"
#include "temp_dir.h"
#include "test_basic.h"
#include "wav_file.h"
#include "wav_variants.h"

namespace {

using namespace basic;
using namespace wav_variants;

// Holds the tape decoder and the command-line tool to what the machine itself saves: one BASIC
// program is stored both as a tape image and as a WAV recording, and the two must agree. A WAV
// goes through parsing, conditioning and decoding to plain bytes, in which recordings are then
// looked for; one that does not parse gives no bytes, and so no recordings. The tests harm the
// signal, encode the image at other rates, load the result into the machine, and run the tool,
// judging it by its exit status and text.
std::vector<uint8_t> decoded(const std::string& wav) {
    WavSound sound;
    std::string why;
    std::vector<uint8_t> out;
    if (!wav_parse(wav, sound, why)) return out;
    for (const TapeByte& b : tape_decode(tape_condition(sound))) out.push_back(b.value);
    return out;
}

// One program saved both ways, through the traps and through the signal.
class TapeTool : public BasicWithTapes {
  protected:
    // The image is saved first, before a WAV tape exists. The WAV is read back only after play has
    // been pressed again and the tape closed, so that the recording is finished. Each test starts
    // with both forms of the same program.
    void SetUp() override {
        BasicWithTapes::SetUp();
        enter("10 REM EGY PROGRAM\n20 PRINT 1");
        headless_answer_file(file("p.ztp"));
        cmd("SAVE \"PROG\"");
        tape_create_wav(file("p.wav"), 44'100);
        machine.loading = tape_press_play();
        cmd("SAVE \"PROG\"", 1500);
        machine.loading = tape_press_play();
        tape_close_wav();
        image_ = TempDir::read_file(file("p.ztp"));
        const Bytes wav = TempDir::read_file(file("p.wav"));
        wav_.assign(wav.begin(), wav.end());
    }

    using Result = CommandResult;
    Result tool(const std::vector<std::string>& args) {
        // Error output is merged into the normal output, so a test finds the tool's messages in
        // out whichever stream they went to.
        return run_command(ZILVART_TAPE, args, " 2>&1");
    }

    Bytes image_;
    std::string wav_;
};

TEST_F(TapeTool, TheMachinesRecordingDecodesToItsTapeImage) {
    const std::vector<TapeRecording> want = tape_recordings(image_);
    ASSERT_EQ(want.size(), 1u);
    const std::vector<uint8_t> got = decoded(wav_);
    const std::vector<TapeRecording> recs = tape_recordings(got);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].name, "PROG");
    EXPECT_TRUE(recs[0].sum_ok);
    // Each side is compared from its own recording's first byte, so the number of bytes decoded
    // ahead of it does not matter.
    EXPECT_TRUE(std::equal(image_.begin() + static_cast<long>(want[0].first), image_.end(),
                           got.begin() + static_cast<long>(recs[0].first)));
}

// Each recording is read by the comparator that hears it: on one tape, a recording
// through an AC-coupled input and one through a dull, worn deck.
TEST_F(TapeTool, RecordingsHarmedInOtherWaysOnOneTapeAllRead) {
    const Signal sig = from_recording(Bytes(wav_.begin(), wav_.end()));
    const double seconds = static_cast<double>(sig.s.size()) / sig.rate;
    // The tape is two copies end to end: the first through a 400 Hz high-pass, the second through
    // a 1500 Hz low-pass and, 0.3 seconds before its end, down to a tenth for 20 milliseconds. One
    // setting for the whole tape would have to suit both.
    Signal tape = high_pass(sig, 400);
    const Signal worn = dropout(low_pass(sig, 1500), seconds - 0.3, 20, 0.1);
    tape.s.insert(tape.s.end(), worn.s.begin(), worn.s.end());
    Format f;
    f.bits = 16;
    const Bytes wav = to_wav(tape, f);
    const std::vector<TapeRecording> recs =
        tape_recordings(decoded(std::string(wav.begin(), wav.end())));
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_TRUE(recs[0].sum_ok);
    EXPECT_TRUE(recs[1].sum_ok);
}

TEST_F(TapeTool, AnEncodedTapeDecodesBackAndLoads) {
    for (const auto& [rate, bits] :
         {std::pair{44'100u, 8}, {48'000u, 16}, {22'050u, 24}, {96'000u, 32}}) {
        SCOPED_TRACE(rate);
        const std::string wav = tape_encode(image_, rate, bits);
        const std::vector<TapeRecording> recs = tape_recordings(decoded(wav));
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_TRUE(recs[0].sum_ok);
    }
    TempDir::write_file(file("e.wav"), Bytes(wav_.begin(), wav_.end()));
    const std::string encoded = tape_encode(image_, 48'000, 16);
    TempDir::write_file(file("e.wav"), Bytes(encoded.begin(), encoded.end()));
    // Empties the program memory, so the listing at the end can only come from the tape.
    cmd("NEW");
    ASSERT_TRUE(tape_open_wav(file("e.wav")));
    hit(rom::kF2);
    type("LOAD \"PROG\"\n");
    machine.loading = tape_press_play();
    ASSERT_TRUE(wait_ready(600));
    EXPECT_EQ(row(2), "Betöltés: \"PROG\"");
    machine.loading = tape_press_play();
    EXPECT_EQ(cmd("LIST"), (Lines{"10 REM EGY PROGRAM", "20 PRINT 1"}));
}

TEST_F(TapeTool, RecordingsAreFoundWithTheirSumAndCutShortOnesSaidSo) {
    Bytes two = image_;
    two.insert(two.end(), image_.begin(), image_.end());
    // Within the second copy, 256 leader bytes, the sync byte and 4 + 1 + 4 more come before the
    // data, so offset 267 is the second data byte. Flipping one bit leaves the length alone: the
    // recording stays complete and only its sum is wrong.
    two[image_.size() + 256 + 1 + 4 + 1 + 4] ^= 0x10;  // a data byte of the second
    const std::vector<TapeRecording> recs = tape_recordings(two);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_TRUE(recs[0].sum_ok);
    EXPECT_TRUE(recs[1].complete);
    EXPECT_FALSE(recs[1].sum_ok);
    // With the last 10 bytes gone the second recording must still be listed, but as incomplete.
    two.resize(two.size() - 10);
    const std::vector<TapeRecording> cut = tape_recordings(two);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(cut[1].complete);
    const std::vector<uint64_t> times = tape_image_times(image_);
    // The sync byte comes after 256 leader bytes of about 11 400 T-states each.
    EXPECT_NEAR(static_cast<double>(times[256]) / 3e6, 0.97, 0.02);
}

TEST_F(TapeTool, TheToolListsDecodesAndEncodes) {
    // The exit status is 0 when all went well, 1 when a recording was read with a fault, and 2
    // when the input or the arguments are refused.
    const Result list = tool({"list", file("p.wav")});
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("\"PROG\"              4900"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("sum right"), std::string::npos) << list.out;

    const Result decode = tool({"decode", file("p.wav"), file("d.ztp")});
    EXPECT_EQ(decode.status, 0) << decode.out;
    // The whole file is compared here, leader included.
    EXPECT_EQ(TempDir::read_file(file("d.ztp")), image_);

    const Result encode =
        tool({"encode", file("d.ztp"), file("e.wav"), "--rate", "22050", "--bits", "16"});
    EXPECT_EQ(encode.status, 0) << encode.out;
    EXPECT_EQ(tool({"list", file("e.wav")}).status, 0);
    EXPECT_EQ(tool({"list", file("d.ztp")}).status, 0);

    // A dropout in the data: the recording is kept as read and named with its place.
    WavSound sound;
    std::string why;
    ASSERT_TRUE(wav_parse(wav_, sound, why));
    const std::vector<TapeByte> bytes = tape_decode(tape_condition(sound));
    // The index of a byte a little way into the data. Both decodings come from the same WAV, so it
    // is valid in bytes too, where the byte's sample number divided by the rate gives the second
    // at which to cut the signal.
    const size_t data = tape_recordings(decoded(wav_))[0].first + 1 + 4 + 1 + 4 + 3;
    const double at = static_cast<double>(bytes[data].sample) / sound.format.rate;
    Signal harmed = dropout(from_recording(TempDir::read_file(file("p.wav"))), at, 5, 0);
    Format f;
    f.bits = 16;
    TempDir::write_file(file("h.wav"), to_wav(harmed, f));
    const Result bad = tool({"decode", file("h.wav"), file("h.ztp")});
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find("\"PROG\" at "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("wrong sum"), std::string::npos) << bad.out;

    TempDir::write_file(file("x.wav"), Bytes(64, 'x'));
    const Result refused = tool({"list", file("x.wav")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("nem WAV"), std::string::npos) << refused.out;
    // 12 is not a sample size the tool accepts, and a call without arguments is refused in the
    // same way.
    EXPECT_EQ(tool({"encode", file("d.ztp"), file("y.wav"), "--bits", "12"}).status, 2);
    EXPECT_EQ(tool({}).status, 2);
}

}  // namespace
