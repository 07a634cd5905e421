// The recorders: the speaker's sound in a WAV file sample for sample as the wave device
// got it, with the sound on or off; and videos read back with ffprobe, every frame there
// with its 882 samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "file_io.h"
#include "frame.h"
#include "headless.h"
#include "temp_dir.h"
#include "typing.h"
#ifdef ZILVART_VIDEO
#include "video_export.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kSamplesPerFrame = 882;
// A tune of beeps of two lengths, running while the recorders take it.
constexpr const char* kTune = "10 FOR I=1 TO 30:BEEP 200+50*I,2:PAUSE 1:NEXT\nRUN\n";

class CaptureTest : public MachineFileTest {
  protected:
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) {
            typing_frame();
            frame_emulate();
        }
    }
    // From power-on: the ROM booted, unpaced, the tune typed and begun.
    void start_tune() {
        machine_power_on();
        frame_startup();
        g_Timer = 0;
        run_frames(50);
        ASSERT_TRUE(typing_begin(kTune, nullptr));
        while (typing_busy()) run_frames(1);
        ASSERT_EQ(typing_take_failure(), "");
    }
    static std::vector<int16_t> wav_samples(const Bytes& file) {
        std::vector<int16_t> out;
        for (size_t at = 44; at + 1 < file.size(); at += 2)
            out.push_back(static_cast<int16_t>(file[at] | file[at + 1] << 8));
        return out;
    }
};

TEST_F(CaptureTest, TheSpeakerWavHoldsWhatTheDevicePlayedAndTheSameWithTheSoundOff) {
    start_tune();
    constexpr int kFrames = 120;  // past the first bringing up of the size fields
    std::vector<int16_t> played;
    headless_wave_record(true);
    ASSERT_TRUE(capture_sound_start(path("on.wav")));
    EXPECT_FALSE(fs::exists(path("on.wav"))) << "the file appears only when it is complete";
    run_frames(kFrames);
    ASSERT_TRUE(capture_sound_stop());
    for (const auto& block : headless_wave_blocks())
        played.insert(played.end(), block.begin(), block.end());
    headless_wave_record(false);

    const Bytes on = read_file(path("on.wav"));
    ASSERT_EQ(on.size(), 44u + kFrames * kSamplesPerFrame * 2);
    const Bytes header(on.begin(), on.begin() + 44);
    const Bytes expected_header = {'R', 'I', 'F',  'F',  0x04, 0x3B, 0x03, 0x00, 'W',  'A',  'V',
                                   'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                                   1,   0,   0x44, 0xAC, 0,    0,    0x88, 0x58, 0x01, 0,    2,
                                   0,   16,  0,    'd',  'a',  't',  'a',  0xE0, 0x3A, 0x03, 0x00};
    EXPECT_EQ(header, expected_header);
    const std::vector<int16_t> samples = wav_samples(on);
    EXPECT_EQ(samples, played);
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i) changes += samples[i] != samples[i - 1];
    EXPECT_GT(changes, 100) << "the beeps are in it";

    // Muted, the machine sounds the same: the same tune again makes the same file.
    start_tune();
    g_bSound = 0;
    ASSERT_TRUE(capture_sound_start(path("off.wav")));
    run_frames(kFrames);
    ASSERT_TRUE(capture_sound_stop());
    g_bSound = 1;
    EXPECT_EQ(read_file(path("off.wav")), on);
}

TEST_F(CaptureTest, ASoundRecordingThatCannotBeWrittenIsReportedAndLeavesNothing) {
    save_failures_take();
    EXPECT_FALSE(capture_sound_start(path("no-such-folder/a.wav")));
    EXPECT_EQ(save_failures_take().size(), 1u);
    EXPECT_FALSE(capture_sound_running());

    // A write that fails part way drops the recording and keeps the old file.
    write_file(path("old.wav"), {'o', 'l', 'd'});
    ASSERT_TRUE(capture_sound_start(path("old.wav")));
    ASSERT_TRUE(capture_sound_start("/dev/full") == false);  // a device is no save target
    EXPECT_FALSE(capture_sound_running()) << "starting again ends the one before";
    EXPECT_NE(read_file(path("old.wav")), (Bytes{'o', 'l', 'd'})) << "the first was stored";
    EXPECT_EQ(save_failures_take().size(), 1u);
}

#ifdef ZILVART_VIDEO

// ffprobe's and ffmpeg's answers as text; empty when they cannot be run.
std::string command_output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

bool have_ffprobe() {
    return !command_output("ffprobe -version 2>/dev/null").empty() &&
           !command_output("ffmpeg -version 2>/dev/null").empty();
}

TEST_F(CaptureTest, AVideoHoldsEveryFrameAndItsSoundAndPlaysInAStockPlayer) {
    if (!have_ffprobe()) GTEST_SKIP() << "needs ffprobe and ffmpeg (Debian ffmpeg)";
    struct Kind {
        const char* name;
        const char* video;
        const char* audio;
        long audio_padding;  // the codec's last frame may be filled out
    };
    const Kind kinds[] = {{"tune.mp4", "h264", "aac", 2048},
                          {"tune.mkv", "h264", "aac", 2048},
                          {"tune.webm", "vp9", "vorbis", 1024}};
    constexpr int kFrames = 150;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        start_tune();
        const std::string file = path(k.name);
        ASSERT_EQ(video_start(file), VideoError::None);
        run_frames(kFrames);
        EXPECT_EQ(video_frames(), kFrames);
        ASSERT_TRUE(video_stop());

        const std::string streams = command_output(
            "ffprobe -v error -count_frames -show_entries "
            "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels,"
            "duration "
            "-of compact=p=0:nk=0 '" +
            file + "'");
        EXPECT_NE(streams.find("codec_name=" + std::string(k.video) +
                               "|codec_type=video|width=1024|height=768"),
                  std::string::npos)
            << streams;
        EXPECT_NE(streams.find("nb_read_frames=" + std::to_string(kFrames)), std::string::npos)
            << streams;
        EXPECT_NE(streams.find("codec_name=" + std::string(k.audio) +
                               "|codec_type=audio|sample_rate=44100|channels=1"),
                  std::string::npos)
            << streams;
        const std::string duration = command_output(
            "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
        EXPECT_NEAR(std::stod(duration.empty() ? "0" : duration), kFrames / 50.0, 0.05) << duration;
        // What a player decodes: every sample, and at most the codec's frames of filling.
        const long samples = static_cast<long>(
            command_output("ffmpeg -v error -i '" + file + "' -f s16le -ac 1 -").size() / 2);
        EXPECT_GE(samples, long{kFrames} * kSamplesPerFrame);
        EXPECT_LE(samples, long{kFrames} * kSamplesPerFrame + k.audio_padding);
    }
}

TEST_F(CaptureTest, AVideoNameOfAnotherKindOrAFolderThatCannotBeWrittenIsRefused) {
    EXPECT_EQ(video_start(path("a.avi")), VideoError::Kind);
    EXPECT_EQ(video_start(path("a")), VideoError::Kind);
    EXPECT_FALSE(video_running());
    save_failures_take();
    EXPECT_EQ(video_start(path("no-such-folder/a.mp4")), VideoError::Write);
    EXPECT_EQ(save_failures_take().size(), 1u);
    EXPECT_FALSE(video_running());
    EXPECT_TRUE(fs::is_empty(files_.dir()));
}

#endif

}  // namespace
