/*
 * Keeps one global Capture with a WAV recording, a video sink or both, and has the sound module
 * collect samples while either is set. capture_frame passes each frame's samples to the recording
 * first and then to the sink. The WAV header starts with a data size of zero and is rewritten
 * during the recording and when it stops; a failed write reports the error and abandons the file.
 * Code that changes the recording or the sink must call update_sound_capture afterwards.
 */
#include "capture.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "file_io.h"
#include "machine.h"
#include "sound.h"

namespace {

constexpr uint32_t kSampleRate = 44'100;
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = kSoundFrameSamples * 2;
// The size fields are brought up once an emulated second, so that a recorder that is
// killed still leaves a whole file beside the old one.
constexpr int kFramesBetweenSizes = 50;
// The data size field's limit, about 13 hours; the recording ends there.
constexpr uint64_t kMostDataBytes = 0xFFFFFFFFull - kHeaderBytes;

struct SoundRecording {
    Saving file;
    uint64_t data_bytes = 0;
    int frames_since_sizes = 0;
};

struct Capture {
    SoundRecording sound;
    VideoSink video = nullptr;
    void* video_context = nullptr;
};
Capture capture;

// Lowest byte first, whatever the host's byte order: 44100 is 0xAC44 and is stored as 44 AC 00 00.
void put_le(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kHeaderBytes> wav_header(uint32_t data_bytes) {
    std::array<uint8_t, kHeaderBytes> h{};
    uint8_t* p = h.data();
    std::copy_n("RIFF", 4, p);
    // RIFF's size leaves out its own first 8 bytes: one frame of 1764 data bytes gives 1800.
    // kMostDataBytes keeps this sum within 32 bits.
    put_le(p + 4, data_bytes + kHeaderBytes - 8, 4);
    std::copy_n("WAVEfmt ", 8, p + 8);
    put_le(p + 16, 16, 4);  // the format chunk's size
    put_le(p + 20, 1, 2);   // PCM
    put_le(p + 22, 1, 2);   // mono
    put_le(p + 24, kSampleRate, 4);
    put_le(p + 28, kSampleRate * 2, 4);
    put_le(p + 32, 2, 2);   // bytes a sample
    put_le(p + 34, 16, 2);  // bits a sample
    std::copy_n("data", 4, p + 36);
    put_le(p + 40, data_bytes, 4);
    return h;
}

bool recording() {
    return static_cast<bool>(capture.sound.file.file);
}

void update_sound_capture() {
    sound_set_capture(recording() || capture.video != nullptr);
}

// The header again at the start, then back to the end to go on.
bool write_sizes() {
    SoundRecording& r = capture.sound;
    std::FILE* f = r.file.file.get();
    // The cast loses nothing, as record_samples keeps data_bytes at or below kMostDataBytes.
    const auto header = wav_header(static_cast<uint32_t>(r.data_bytes));
    r.frames_since_sizes = 0;
    // Without the seek back to the end, the next samples would overwrite those right after the
    // header.
    return std::fseek(f, 0, SEEK_SET) == 0 && save_write(r.file, header.data(), header.size()) &&
           std::fseek(f, 0, SEEK_END) == 0;
}

void drop_recording() {
    SoundRecording& r = capture.sound;
    // A failed seek notes no failure in the file, so a general one is filled in; a reason already
    // there is kept. The report has to come before the recording is cleared.
    if (r.file.failure.error == SaveError::None)
        r.file.failure = {SaveError::Failed, r.file.target, "write error"};
    save_report(r.file.failure);
    save_abandon(r.file);
    r = SoundRecording{};
    update_sound_capture();
}

void record_samples(const int16_t* samples) {
    SoundRecording& r = capture.sound;
    std::array<uint8_t, kFrameBytes> bytes;
    for (int i = 0; i < kSoundFrameSamples; ++i)
        put_le(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]), 2);
    // Checked before writing, so the file never outgrows its size field. The recording is finished
    // as by a normal stop, without this frame.
    if (r.data_bytes + kFrameBytes > kMostDataBytes) {
        capture_sound_stop();
        return;
    }
    if (!save_write(r.file, bytes.data(), bytes.size())) {
        drop_recording();
        return;
    }
    r.data_bytes += kFrameBytes;
    if (++r.frames_since_sizes >= kFramesBetweenSizes && !write_sizes()) drop_recording();
}

}  // namespace

void capture_power_on() {
    if (recording()) save_abandon(capture.sound.file);
    capture = Capture{};
    update_sound_capture();
}

bool capture_sound_start(const std::string& path) {
    if (recording()) capture_sound_stop();
    // Built in a local and moved into `capture` only once the header is written, so a failed start
    // leaves no half-open recording behind.
    SoundRecording r;
    const auto header = wav_header(0);
    if (!save_begin(r.file, path)) return false;
    if (!save_write(r.file, header.data(), header.size())) {
        save_report(r.file.failure);
        save_abandon(r.file);
        return false;
    }
    capture.sound = std::move(r);
    update_sound_capture();
    return true;
}

bool capture_sound_stop() {
    if (!recording()) return true;
    if (!write_sizes()) {
        drop_recording();
        return false;
    }
    const bool stored = save_commit(capture.sound.file);
    // Cleared whether or not the commit succeeded; either way no further frame is recorded.
    capture.sound = SoundRecording{};
    update_sound_capture();
    return stored;
}

bool capture_sound_running() {
    return recording();
}

void capture_set_video(VideoSink sink, void* context) {
    capture.video = sink;
    capture.video_context = context;
    update_sound_capture();
}

void capture_frame() {
    if (!sound_capturing()) return;
    const int16_t* samples = sound_frame_samples();
    if (recording()) record_samples(samples);
    if (capture.video)
        capture.video(capture.video_context,
                      {machine.screenptr.data(), samples, kSoundFrameSamples});
}

void capture_shutdown() {
    capture_sound_stop();
    capture_set_video(nullptr, nullptr);
}
