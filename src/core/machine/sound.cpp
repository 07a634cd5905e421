// The loudspeaker bit as 44 100 Hz 16-bit mono samples.
//
// Sound is made in 20 ms frames of 882 samples, one per emulated 50 Hz frame. Every
// level change fills the frame buffer up to the change's position in time; at the end
// of the frame the rest is filled and the frame goes into the next slot of a ring of 50
// slots (one second of sound) queued on the wave device. The device tells only through
// the done flag of a slot's header that it has played it: a slot still queued when its
// turn comes again means the emulation runs ahead, and that frame is dropped.
#include "sound.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host.h"

namespace {

constexpr int kFrameSamples = kSoundFrameSamples;
constexpr int kFrameBytes = kFrameSamples * 2;
constexpr int kSlots = 50;
constexpr int kRingBytes = kSlots * kFrameBytes;
constexpr int kSampleShift = 6;  // level 0x80 plays as 8192

struct Sound {
    bool hWaveOut = false;  // the device is open
    int worval = 0;
    std::array<WaveHeader, kSlots> wave_header{};
    std::array<uint8_t, kRingBytes> wave_buffer{};
    int last_unprepared = 0;
    int sb_pos = 0;
    std::array<int16_t, kFrameSamples> sound_buffer{};
    int sound_update_pos = 0;
    uint8_t sound_level = 0;
    uint32_t last_cycle_count = 0;
    int32_t freq_per_frame = 0;
    int32_t freq_rounding = 0;
    bool capture = false;
    std::array<int16_t, kFrameSamples> captured{};
};

Sound snd;

void log_line(const char* format, int first, int second) {
    char text[96];
    std::snprintf(text, sizeof text, format, first, second);
    host_log(text);
}

int16_t sample_of(uint8_t level) {
    return static_cast<int16_t>(level << kSampleShift);
}

void fill(int count, uint8_t level) {
    const int end = snd.sound_update_pos + count;
    const int stop = end < kFrameSamples ? end : kFrameSamples;
    const int16_t value = sample_of(level);
    for (int i = snd.sound_update_pos; i < stop; ++i) snd.sound_buffer[i] = value;
    snd.sound_update_pos = stop;
}

// A header that the device returned is handed back; it stays prepared on failure.
void unprepare(int slot) {
    WaveHeader& header = snd.wave_header[slot];
    snd.worval = host_wave_unprepare(&header);
    if (snd.worval != 0)
        log_line("waveOutUnprepareHeader(%d) returned %d\n", slot, snd.worval);
    else
        header = WaveHeader{};
}

void Write(const int16_t* frame, int offset, int length) {
    for (int swept = 0; swept < kSlots; ++swept) {
        if (!(snd.wave_header[snd.last_unprepared].flags & WAVE_DONE)) break;
        unprepare(snd.last_unprepared);
        snd.last_unprepared = (snd.last_unprepared + 1) % kSlots;
    }

    const int k = offset / kFrameBytes;
    WaveHeader& header = snd.wave_header[k];
    if (header.flags & WAVE_DONE) unprepare(k);
    if (header.flags != 0) {
        log_line("wave header %d is in use!\n", k, 0);
        return;
    }

    uint8_t* slot = snd.wave_buffer.data() + offset;
    header.data = slot;
    header.length = static_cast<uint32_t>(length);
    header.flags = 0;
    std::memcpy(slot, frame, static_cast<size_t>(length));

    snd.worval = host_wave_prepare(&header);
    if (snd.worval != 0) {
        log_line("waveOutPrepareHeader(%d) returned %d\n", k, snd.worval);
        return;
    }
    snd.worval = host_wave_write(&header);
    if (snd.worval != 0) log_line("waveOutWrite(%d) returned %d\n", k, snd.worval);
}

}  // namespace

void sound_power_on() {
    sound_close();
    snd = Sound{};
}

void sound_init() {
    if (snd.hWaveOut) sound_close();  // a second open would orphan the queued slots
    snd.worval = host_wave_open();
    if (snd.worval != 0) {
        log_line("waveOutOpen returned %d\n", snd.worval, 0);
        return;
    }
    snd.hWaveOut = true;
    snd.wave_header = {};
    snd.last_unprepared = 0;
    snd.sb_pos = 0;
    sound_reset();
}

void sound_close() {
    if (!snd.hWaveOut) return;
    snd.worval = host_wave_reset();
    for (int slot = 0; slot < kSlots; ++slot)
        if (snd.wave_header[slot].flags & WAVE_DONE) unprepare(slot);
    snd.worval = host_wave_close();
    snd.hWaveOut = false;
}

void sound_set_freq(int clock_hz) {
    snd.freq_per_frame = clock_hz / 50;
    snd.freq_rounding = clock_hz / 88'200;
}

void sound_update(uint8_t level, uint32_t now) {
    if (!snd.hWaveOut && !snd.capture) return;
    const int32_t d = static_cast<int32_t>(now - snd.last_cycle_count);
    // Without a clock there is no time to fill; the level still takes effect.
    if (snd.freq_per_frame > 0) {
        const int64_t n =
            int64_t{kFrameSamples} * (int64_t{d} + snd.freq_rounding) / snd.freq_per_frame;
        // More than a frame's worth fills the frame; the rest of the stretch is lost.
        if (n > 0) fill(n > kFrameSamples ? kFrameSamples : static_cast<int>(n), snd.sound_level);
    }
    snd.last_cycle_count = now;
    snd.sound_level = level;
}

namespace {

void complete_frame(uint32_t now) {
    fill(kFrameSamples, snd.sound_level);
    if (snd.capture) snd.captured = snd.sound_buffer;
    snd.sound_update_pos = 0;
    snd.last_cycle_count = now;
}

}  // namespace

void sound_render_silently(uint32_t now) {
    if (snd.capture) complete_frame(now);
}

void sound_render(uint32_t now) {
    if (!snd.hWaveOut) {
        sound_render_silently(now);
        return;
    }
    uint32_t played = 0;
    const int code = host_wave_get_position(&played);
    if (code != 0) {
        snd.worval = code;
        // The second number is the ring slot whose frame is held back.
        log_line("waveOutGetPosition(%d) returned %d\n", code, snd.sb_pos / kFrameBytes);
        return;
    }
    snd.worval = code;
    fill(kFrameSamples, snd.sound_level);
    Write(snd.sound_buffer.data(), snd.sb_pos, kFrameBytes);
    snd.sb_pos = (snd.sb_pos + kFrameBytes) % kRingBytes;
    complete_frame(now);
}

void sound_reset() {
    if (snd.hWaveOut) snd.worval = host_wave_reset();
    snd.sound_buffer = {};
    snd.sound_level = 0;
    snd.sb_pos = 0;
    snd.sound_update_pos = 0;
}

void sound_pause() {
    if (snd.hWaveOut) snd.worval = host_wave_pause();
}

void sound_resume() {
    if (snd.hWaveOut) snd.worval = host_wave_restart();
}

void sound_set_capture(bool on) {
    snd.capture = on;
}

bool sound_capturing() {
    return snd.capture;
}

const int16_t* sound_frame_samples() {
    return snd.captured.data();
}
