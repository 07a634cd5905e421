// What replays and videos cost: a replay's bytes for a minute of typing (and for a
// minute of a program that only runs), and the wall time of a ten-minute replay played
// back into a video. Figures only.
//
//   recording_speed [MINUTES]   the replay that becomes the video (default 10)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_machine.h"
#include "replay.h"
#ifdef ZILVART_VIDEO
#include "video_export.h"
#endif

namespace {

namespace fs = std::filesystem;
constexpr long kFramesPerMinute = 50 * 60;

// Lines of a listing typed one after the other, as a user types a program in.
std::string listing(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += std::to_string(i * 10) + " PRINT \"SOR " + std::to_string(i) +
                "\":REM EGY KIS SZOVEG\n";
    return text;
}

// A replay of `minutes`: a listing typed, then the program run for the rest.
struct Typed {
    uint64_t bytes = 0;  // the replay's for the typing alone
    long frames = 0;
    size_t characters = 0;
};
uint64_t record(const fs::path& path, long minutes, Typed& typed) {
    bench_power_on();
    bench_frames(50);
    replay_record_start(path.string());
    bench_frame();  // the first frame writes the machine the replay starts from
    const uint64_t start = replay_record_bytes();
    const std::string text = listing(30);
    typing_begin(text, nullptr);
    while (typing_busy()) {
        bench_frame();
        ++typed.frames;
    }
    typed.bytes = replay_record_bytes() - start;
    typed.characters = text.size();
    bench_type("RUN\n");
    bench_frames(minutes * kFramesPerMinute - typed.frames);
    replay_record_stop();
    return fs::file_size(path);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long minutes = argc > 1 ? std::atol(argv[1]) : 10;
    const fs::path dir =
        fs::temp_directory_path() / ("zilvart-recording-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path replay = dir / "run.zrp";

    Typed typed;
    const uint64_t total = record(replay, minutes, typed);
    std::printf("replay of %ld minutes: %llu bytes\n", minutes,
                static_cast<unsigned long long>(total));
    const double per_character = double(typed.bytes) / double(typed.characters);
    std::printf(
        "typing %zu characters in %.1f emulated s: %llu bytes, %.2f a character; a minute "
        "at this pace %.0f bytes, at 200 characters a minute %.0f bytes\n",
        typed.characters, typed.frames / 50.0, static_cast<unsigned long long>(typed.bytes),
        per_character, typed.bytes * double(kFramesPerMinute) / double(typed.frames),
        200 * per_character);

#ifdef ZILVART_VIDEO
    bench_power_on();
    std::string why;
    const fs::path video = dir / "run.mp4";
    const auto t0 = std::chrono::steady_clock::now();
    if (!replay_play_start(replay.string(), why) ||
        video_start(video.string()) != VideoError::None) {
        std::printf("cannot export: %s\n", why.c_str());
        return 1;
    }
    long frames = 0;
    while (replay_play_next() == PlayState::Playing) {
        frame_emulate();
        ++frames;
    }
    video_stop();
    const double wall = seconds_since(t0);
    std::printf(
        "video of %ld frames (%.1f emulated minutes): %.1f s wall, %.0f frames/s, %.1f MB\n",
        frames, frames / double(kFramesPerMinute), wall, frames / wall, fs::file_size(video) / 1e6);
#else
    std::printf("video: this build has no video recording\n");
#endif
    fs::remove_all(dir);
    return 0;
}
