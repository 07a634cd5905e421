// WAV tapes: the cassette signal itself, played into and recorded from the machine.
//
// While a WAV tape is attached the ROM traps are out, so the ROM's own routines time
// the bits. Playback reads the whole file when it is attached (any PCM or float
// format) and turns its sound into one level per sample, as a tape interface's
// comparator does (tape_signal.cpp). The tape's place then follows the T-states
// exactly, the fraction of a sample carried, and the processor is woken at each
// change of level rather than at every sample. Recording writes, at every change of the output bit,
// the samples of the stretch since the previous change, all with the new bit's value (0xF8 for 1,
// 0x08 for 0); playing such a recording back gives the input bit the sequence the output bit had.
// The transport (Play/Record) gates both.
//
// A recording is written into a new file beside its target (NAME.part, locked) and
// renamed into place when it is closed, so a failed recording keeps the old file.
// Its two size fields are rewritten at least once per emulated second, so even a
// recorder killed outright leaves a valid WAV up to its last second in NAME.part.
//
// t_states wraps, so every time here is compared only by difference.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cpu.h"
#include "file_io.h"
#include "sound.h"
#include "tape.h"
#include "tape_signal.h"
#include "wav_file.h"

uint32_t tape_input_reads = 0;

namespace {

constexpr uint32_t kDefaultRate = 44'100;
// With nothing to play the processor still looks in now and then, so that Play, a
// rewind or the past winding the tape are taken up.
constexpr uint32_t kIdleLook = 20'000;
constexpr uint8_t kHighSample = 0xF8;
constexpr uint8_t kLowSample = 0x08;
constexpr size_t kHeaderSize = 44;
constexpr long kRiffSizeOffset = 4;
constexpr long kDataSizeOffset = 40;

constexpr size_t kChunk = 4096;
constexpr std::array<uint8_t, kChunk> filled(uint8_t value) {
    std::array<uint8_t, kChunk> chunk{};
    for (auto& b : chunk) b = value;
    return chunk;
}
constexpr std::array<uint8_t, kChunk> kHighChunk = filled(kHighSample);
constexpr std::array<uint8_t, kChunk> kLowChunk = filled(kLowSample);

// The header fields that are not fixed by the template.
struct WaveFormat {
    uint32_t sample_rate = kDefaultRate;
    uint32_t byte_rate = kDefaultRate;
};

struct WavTape {
    File wav;                         // the tape being played, held open while attached
    std::string path;                 // its name
    TapeLevels levels;                // its sound as the cassette input sees it
    std::vector<TapeEntry> contents;  // its recordings
    std::string failure;              // why the last WAV tape could not be attached
    Saving record;                    // the tape being recorded
    uint32_t sizes_written_at = 0;    // t_states when the size fields were last brought up
    long tape_start_pos = 0;
    WaveFormat wave;
    uint32_t samples_recorded = 0;  // wrapping
};

WavTape tape;
TapeChanges changes;

void put_le32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void put_le16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
// 8-bit mono PCM with both size fields 0; closing the recording fills them in.
std::array<uint8_t, kHeaderSize> header_bytes(const WaveFormat& format) {
    std::array<uint8_t, kHeaderSize> h{};
    uint8_t* p = h.data();
    std::copy_n("RIFF", 4, p);
    std::copy_n("WAVE", 4, p + 8);
    std::copy_n("fmt ", 4, p + 12);
    put_le32(p + 16, 16);  // format chunk size
    put_le16(p + 20, 1);   // PCM
    put_le16(p + 22, 1);   // channels
    put_le32(p + 24, format.sample_rate);
    put_le32(p + 28, format.byte_rate);
    put_le16(p + 32, 1);  // block align
    put_le16(p + 34, 8);  // bits per sample
    std::copy_n("data", 4, p + 36);
    return h;
}

bool recording() {
    return static_cast<bool>(tape.record.file);
}

bool write_le32_at(std::FILE* f, long offset, uint32_t value) {
    uint8_t bytes[4];
    put_le32(bytes, value);
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, f) == 4;
}

// The size fields from where the recording stands, which is where it goes on.
bool write_sizes() {
    std::FILE* f = tape.record.file.get();
    tape.sizes_written_at = static_cast<uint32_t>(machine.z80_state.t_states);
    const long p = std::ftell(f);
    const uint32_t end =
        p > static_cast<long>(kHeaderSize) ? static_cast<uint32_t>(p) : uint32_t{kHeaderSize};
    return write_le32_at(f, kRiffSizeOffset, end - 8) &&
           write_le32_at(f, kDataSizeOffset, end - static_cast<uint32_t>(kHeaderSize)) &&
           std::fseek(f, p, SEEK_SET) == 0 && std::fflush(f) == 0;
}

// A recording that can no longer be written is dropped: the old file stays. The
// traps stay out, since the ROM may be inside its own write routine right now.
void recording_failed(int err) {
    if (tape.record.failure.error == SaveError::None)
        tape.record.failure = {SaveError::Failed, tape.record.target,
                               std::strerror(err != 0 ? err : EIO)};
    save_report(tape.record.failure);
    save_abandon(tape.record);
}

void keep_sizes() {
    if (!write_sizes()) recording_failed(errno);
}

// Closes the WAV tape; a recording gets its two size fields and takes its file's place.
void close_stream() {
    if (recording()) {
        if (write_sizes())
            save_commit(tape.record);
        else
            recording_failed(errno);
    }
    tape.wav.reset();
    tape.path.clear();
    tape.levels = TapeLevels{};
    tape.contents.clear();
    machine.tape.wav_position = -1;
    file_io_reading(ReadSlot::WavTape, nullptr, {});
}

// 0 in the mark means "not sampling", so a mark that lands on 0 moves on by one.
int32_t sample_mark(uint32_t t) {
    return static_cast<int32_t>(t != 0 ? t : 1);
}

void write_samples(uint64_t count, int bit) {
    const auto& chunk = bit ? kHighChunk : kLowChunk;
    if (count > 0) tape_count_swap();
    tape.samples_recorded += static_cast<uint32_t>(count);
    while (count > 0 && recording()) {
        const size_t n = count < kChunk ? static_cast<size_t>(count) : kChunk;
        if (!save_write(tape.record, chunk.data(), n)) recording_failed(errno);
        count -= n;
    }
}

// Brings the tape's place up to now: while the transport runs, the T-states since the
// last time, times the rate, in samples; the remainder is kept for the next time.
void settle() {
    TapeState& p = machine.tape;
    const auto now = static_cast<uint32_t>(machine.z80_state.t_states);
    const uint32_t elapsed = now - p.wav_clock;
    p.wav_clock = now;
    const uint32_t hz = machine.z80_state.clock_hz;
    if (!tape.wav || !machine.loading || hz == 0 || p.wav_position < 0) return;
    const auto at = static_cast<uint64_t>(p.wav_position);
    if (at >= tape.levels.count) return;
    p.wav_fraction += uint64_t{elapsed} * tape.levels.rate;
    p.wav_position = static_cast<long>(std::min(at + p.wav_fraction / hz, tape.levels.count));
    p.wav_fraction %= hz;
}

// The T-states until the level under the head changes (the end of the tape is a
// change too), at most kIdleLook.
uint32_t t_states_to_change() {
    const TapeState& p = machine.tape;
    const uint32_t hz = machine.z80_state.clock_hz;
    const auto at = static_cast<uint64_t>(p.wav_position);
    if (p.wav_position < 0 || at >= tape.levels.count || tape.levels.rate == 0) return kIdleLook;
    const uint64_t samples = tape.levels.next_change(at) - at;
    const uint64_t need = samples * hz - p.wav_fraction;  // in T-states times the rate
    const uint64_t t = (need + tape.levels.rate - 1) / tape.levels.rate;
    return static_cast<uint32_t>(std::clamp<uint64_t>(t, 1, kIdleLook));
}

// The processor looks at the tape after its next instruction.
void look_now() {
    machine.z80_state.wav_next_sample =
        sample_mark(static_cast<uint32_t>(machine.z80_state.t_states));
}

void wind_to(uint64_t sample) {
    settle();
    machine.tape.wav_position = static_cast<long>(std::min(sample, tape.levels.count));
    machine.tape.wav_fraction = 0;
    look_now();
}
// The recording whose leader the head has reached last, or -1.
int wav_playing() {
    int playing = -1;
    for (size_t i = 0; i < tape.contents.size(); ++i)
        if (machine.tape.wav_position >= 0 &&
            tape.contents[i].place <= static_cast<uint64_t>(machine.tape.wav_position))
            playing = static_cast<int>(i);
    return playing;
}

}  // namespace

void tape_power_on() {
    close_stream();
    tape = WavTape{};
    tape_ztp_power_on();
}

void tape_shutdown() {
    close_stream();
    tape_ztp_shutdown();
}

void tape_keep_wav_sizes() {
    if (!recording()) return;
    const uint32_t since =
        static_cast<uint32_t>(machine.z80_state.t_states) - tape.sizes_written_at;
    if (since >= machine.z80_state.clock_hz) keep_sizes();
}

bool tape_open_wav(const std::string& path) {
    tape_count_swap();
    close_stream();
    tape.failure.clear();
    if (path.empty()) return false;
    File f = open_file(path, "rb");
    WavSound sound;
    if (!f || !wav_read(path, sound, tape.failure)) {
        if (tape.failure.empty()) tape.failure = "nem olvasható";
        return false;
    }
    machine.tape_read_in = 0;
    tape_remove_traps();
    tape.wave.sample_rate = sound.format.rate;
    tape.levels = tape_condition(sound);
    tape.contents = tape_entries_of_levels(tape.levels);
    machine.tape.wav_position = 0;
    machine.tape.wav_fraction = 0;
    machine.tape.wav_clock = static_cast<uint32_t>(machine.z80_state.t_states);
    tape.wav = std::move(f);
    tape.path = path;
    file_io_reading(ReadSlot::WavTape, tape.wav.get(), path);
    look_now();
    return true;
}

const std::string& tape_wav_failure() {
    return tape.failure;
}

void tape_create_wav(const std::string& path, uint32_t sample_rate) {
    // A refused target changes nothing; above all the tape being played stays. An empty
    // name is refused as every writer refuses it.
    if (const SaveFailure refused = save_check(path); refused.error != SaveError::None) {
        save_report(refused);
        return;
    }
    tape_count_swap();
    close_stream();
    if (sample_rate != 0) tape.wave.sample_rate = sample_rate;
    tape.wave.byte_rate = tape.wave.sample_rate;  // 1 channel of 8 bits
    machine.tape_read_in = 0;
    if (!save_begin(tape.record, path)) return;
    tape_remove_traps();
    const auto header = header_bytes(tape.wave);
    if (!save_write(tape.record, header.data(), header.size())) return recording_failed(errno);
    keep_sizes();
    // The recording starts now, not at the last edge seen while the tape rolled, which
    // may lie minutes back and would fill the file with that much silence.
    machine.tape.prev_clock = static_cast<uint32_t>(machine.z80_state.t_states);
    // A rewind starts again at the first sample, never over the header.
    tape.tape_start_pos = static_cast<long>(kHeaderSize);
}

void tape_close_wav() {
    machine.tape_read_in = 0;
    if (!tape.wav && !recording()) return;
    tape_count_swap();
    close_stream();
    tape_place_traps();
}

int tape_press_play() {
    ++changes.moves;
    settle();
    machine.loading = machine.loading ? 0 : 1;
    // Likewise a started transport records from now on.
    if (machine.loading)
        machine.tape.prev_clock = static_cast<uint32_t>(machine.z80_state.t_states);
    if (tape.wav) look_now();
    return machine.loading;
}

void tape_rewind() {
    ++changes.moves;
    if (tape.wav) wind_to(0);
    if (recording()) std::fseek(tape.record.file.get(), tape.tape_start_pos, SEEK_SET);
    tape_rewind_ztp();
}

TapeStatus tape_status() {
    TapeStatus s;
    if (!recording() && !tape.wav) {
        tape_ztp_status(s);
        const int playing = tape_ztp_playing();
        if (playing >= 0 && !s.recording)
            s.playing = tape_ztp_contents()[static_cast<size_t>(playing)].name;
        return s;
    }
    s.medium = TapeMedium::Wav;
    s.path = recording() ? tape.record.target : tape.path;
    s.rolling = machine.loading != 0;
    s.recording = recording();
    s.sample_rate = tape.wave.sample_rate;
    if (recording()) {
        const long at = std::ftell(tape.record.file.get());
        s.byte = at > tape.tape_start_pos ? static_cast<uint64_t>(at - tape.tape_start_pos) : 0;
    } else {
        settle();
        s.byte = static_cast<uint64_t>(machine.tape.wav_position);
        s.at_end = s.byte >= tape.levels.count;
        const int playing = wav_playing();
        if (playing >= 0) s.playing = tape.contents[static_cast<size_t>(playing)].name;
    }
    return s;
}

void tape_load_wav() {
    settle();
    if (!tape.wav) {
        machine.z80_state.wav_next_sample = 0;
        return;
    }
    const auto at = static_cast<uint64_t>(machine.tape.wav_position);
    const uint8_t in = at < tape.levels.count && !tape.levels.at(at) ? 1 : 0;
    if (in != machine.tape_read_in) {
        machine.tape_read_in = in;
        sound_update(static_cast<uint8_t>(in * 0x80),
                     static_cast<uint32_t>(machine.z80_state.t_states));
    }
    const auto now = static_cast<uint32_t>(machine.z80_state.t_states);
    machine.z80_state.wav_next_sample =
        sample_mark(now + (machine.loading ? t_states_to_change() : kIdleLook));
}

void tape_save_wav(uint32_t now, int bit) {
    const uint32_t elapsed = now - machine.tape.prev_clock;
    machine.tape.prev_clock = now;
    if (!recording() || !machine.loading || machine.z80_state.clock_hz == 0) return;
    // The fraction of a sample is not carried into the next stretch.
    write_samples(uint64_t{elapsed} * tape.wave.sample_rate / machine.z80_state.clock_hz, bit);
    tape_keep_wav_sizes();
}

void tape_follow_machine() {
    // The WAV tape's place is all in the record, the sampling mark with the registers.
    tape_ztp_follow_machine();
}

const std::vector<TapeEntry>& tape_contents() {
    return tape.wav ? tape.contents : tape_ztp_contents();
}

bool tape_wind_to(size_t index) {
    if (!tape.wav) return tape_ztp_wind_to(index);
    if (index >= tape.contents.size()) return false;
    ++changes.moves;
    wind_to(tape.contents[index].place);
    return true;
}

uint32_t tape_motion() {
    const bool playing = tape.wav && machine.loading &&
                         static_cast<uint64_t>(machine.tape.wav_position) < tape.levels.count;
    return tape_ztp_motion() + tape.samples_recorded + (playing ? tape_input_reads : 0);
}

TapeChanges tape_changes() {
    return changes;
}

void tape_count_swap() {
    ++changes.swaps;
}

TapeMedia tape_media() {
    return {tape_ztp_media(), tape.wav ? tape.path : std::string{}};
}
