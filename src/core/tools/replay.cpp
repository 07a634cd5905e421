/*
 * Turns a run of the machine into a stream of byte steps and plays such a stream back. Recording
 * hangs on the history listener: on_frame gathers keys and frames as steps in memory, on_change
 * asks for a fresh whole machine, and stopping adds the closing check and commits the file.
 * Playback walks the loaded data once in well_formed, and the readers behind replay_play_next rely
 * on that walk instead of testing bounds again. The caller has to run one frame after a Playing
 * answer, since checks compare the live machine. One recording (rec) and one playback (play) are
 * held at file level.
 */
#include "replay.h"

#include <stdlib.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "deflate.h"
#include "file_io.h"
#include "history.h"
#include "host.h"
#include "key_codes.h"
#include "keyboard.h"
#include "machine.h"
#include "machine_bytes.h"
#include "sound.h"
#include "tape.h"
#include "video.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "ZRP1";
constexpr uint8_t kBackKey = 64;
constexpr uint8_t kFewFrames = 0x40;  // 0x41-0x7F: 1-63 frames
constexpr uint8_t kFrames = 0x80;
constexpr uint8_t kState = 0xF0;
constexpr uint8_t kTape = 0xF1;
constexpr uint8_t kCheck = 0xF2;
constexpr uint8_t kEnd = 0xF3;
constexpr int kFramesPerCheck = 50;  // an emulated second
// What is read back: a replay file, and the tape files it carries.
constexpr size_t kReplayLimit = size_t{512} << 20;
constexpr size_t kImageLimit = size_t{64} << 20;

using Bytes = std::vector<uint8_t>;

// Seven bits to a byte, lowest first, the top bit set while more follow: 300 (binary 10 0101100)
// becomes AC 02. The loop body runs before its test, so zero still takes one byte.
void put_number(Bytes& out, uint64_t n) {
    do {
        const uint8_t low = n & 0x7F;
        n >>= 7;
        out.push_back(static_cast<uint8_t>(low | (n ? 0x80 : 0)));
    } while (n);
}

void put_u32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The packed length goes first, then the zlib stream. Empty input is the length 0 alone, which
// unpacked turns back into empty without calling the unpacker; in a tape step it means no tape.
void put_packed(Bytes& out, const Bytes& plain) {
    if (plain.empty()) {
        put_number(out, 0);
        return;
    }
    const Bytes packed = zlib_pack(plain.data(), plain.size());
    put_number(out, packed.size());
    out.insert(out.end(), packed.begin(), packed.end());
}

// --- Recording ---

struct Recording {
    // Opened by save_begin; it must end in save_commit or save_abandon before the recording is
    // deleted.
    Saving file;
    Bytes out;            // steps not yet written
    HostKeys keys{};      // as the player holds them
    uint64_t frames = 0;  // whole frames not yet written as a step
    bool resync = true;   // a whole machine goes before the next frame
    TapeMedia media;      // the tapes the player has
    int since_check = 0;
    uint64_t written = 0;
};
Recording* rec = nullptr;  // while recording

// Empty when there is no path or the file can't be read within the limit.
Bytes file_bytes(const std::string& path, size_t limit) {
    std::string text;
    if (path.empty() || read_whole_file(path, limit, text) != ReadResult::Done) return {};
    return Bytes(text.begin(), text.end());
}

// Has to run before another kind of step goes into out, or frames that ran earlier would play
// after that step.
void put_frames() {
    Recording& r = *rec;
    if (r.frames == 0) return;
    // 5 frames become the one byte 0x45 and 63 become 0x7F; 64 no longer fit below 0x80 and become
    // 80 40.
    if (r.frames < kFewFrames) {
        r.out.push_back(static_cast<uint8_t>(kFewFrames + r.frames));
    } else {
        r.out.push_back(kFrames);
        put_number(r.out, r.frames);
    }
    r.frames = 0;
}

void put_tape(uint8_t which, const std::string& path, size_t limit) {
    rec->out.push_back(kTape);
    rec->out.push_back(which);
    put_packed(rec->out, file_bytes(path, limit));
}

// Tapes go before the machine, and just those whose path changed since the last state. On playback
// the tape is then in place when the machine record sets the state the next frame runs from.
void put_state() {
    Recording& r = *rec;
    const TapeMedia media = tape_media();
    if (media.image != r.media.image) put_tape(0, media.image, kImageLimit);
    if (media.wav != r.media.wav) put_tape(1, media.wav, kWavFileLimit);
    r.media = media;
    r.out.push_back(kState);
    put_packed(r.out, machine_to_bytes(machine));
    r.resync = false;
    // A whole machine serves as well as a check, so the count to the next check starts over.
    r.since_check = 0;
}

void drop_recording();

// The steps so far go into the file.
void write_out() {
    // A failed write ends the recording: rec is null afterwards and a reference taken from it
    // dangles. Callers look at rec again before going on.
    Recording& r = *rec;
    if (r.out.empty()) return;
    if (!save_write(r.file, r.out.data(), r.out.size())) {
        drop_recording();
        return;
    }
    r.written += r.out.size();
    r.out.clear();
}

void on_frame(const HostKeys& keys) {
    Recording& r = *rec;
    // Also catches a tape swapped without a call to on_change.
    if (r.resync || !(tape_media() == r.media)) {
        put_frames();
        put_state();
    } else if (r.since_check >= kFramesPerCheck) {
        // The check is of the machine after the gathered frames, so they go out ahead of it.
        put_frames();
        r.out.push_back(kCheck);
        put_u32(r.out, machine_check(machine));
        r.since_check = 0;
        write_out();
        if (!rec) return;
    }
    if (keys != r.keys) {
        put_frames();
        // Keys are kept as changes. XOR leaves a bit where a position differs, and the bit's
        // number is the step: position 3 pressed and 17 let go gives 03 11. Playback flips the
        // same bits, so both sides must start from no keys held.
        const uint64_t changed = keys.matrix ^ r.keys.matrix;
        for (uint8_t bit = 0; bit < 64; ++bit)
            if (changed >> bit & 1) r.out.push_back(bit);
        if (keys.back != r.keys.back) r.out.push_back(kBackKey);
        r.keys = keys;
    }
    ++r.frames;
    ++r.since_check;
}

void on_change() {
    // Just a mark. The state is taken when the next frame comes, so several changes between two
    // frames cost one record.
    rec->resync = true;
}

constexpr HistoryListener kListener = {on_frame, on_change};

void drop_recording() {
    // The listener goes first, so no further frame reaches a recording that is being deleted. This
    // can run inside on_frame, by way of write_out.
    history_set_listener(nullptr);
    Recording* r = rec;
    rec = nullptr;
    // A failure the writer has already noted is kept, as it says more than the general one.
    if (r->file.failure.error == SaveError::None)
        r->file.failure = {SaveError::Failed, r->file.target, "write error"};
    save_report(r->file.failure);
    save_abandon(r->file);
    delete r;
}

// --- Playing ---

struct Playback {
    Bytes data;
    // Index of the next step to read.
    size_t at = 0;
    uint64_t frames_left = 0;  // of the frame step being played
    HostKeys keys{};
    uint64_t played = 0;
    PlayState state = PlayState::Done;
    std::string problem;
    // Also the mark that there is a playback to undo: replay_play_stop does nothing while it is
    // empty.
    fs::path folder;  // the tapes' files while playing
    std::string save_file_before;
};
Playback play;

void remove_folder() {
    // With an error code, remove_all reports a file it can't delete there instead of throwing.
    std::error_code ec;
    if (!play.folder.empty()) fs::remove_all(play.folder, ec);
    play.folder.clear();
}

bool read_number(const Bytes& d, size_t& at, uint64_t& n) {
    n = 0;
    // Ten bytes at most, at shifts 0 to 63. False when the data ends inside the number or the
    // tenth byte still announces another.
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= d.size()) return false;
        const uint8_t b = d[at++];
        n |= uint64_t{b & 0x7Fu} << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

enum class Step { Whole, Short, Unknown };

// One step's extent.
Step skip_step(const Bytes& d, size_t& at) {
    // The caller makes sure that one byte is there; at ends up behind the step when the answer is
    // Whole.
    const uint8_t op = d[at++];
    uint64_t n = 0;
    if (op <= kBackKey || (op > kFewFrames && op < kFrames)) return Step::Whole;
    if (op == kFrames) return read_number(d, at, n) ? Step::Whole : Step::Short;
    if (op == kCheck || op == kEnd) {
        // at may now lie beyond the end, which the Short answer tells the caller.
        at += 4;
        return at <= d.size() ? Step::Whole : Step::Short;
    }
    if (op == kTape) {
        if (at >= d.size()) return Step::Short;
        if (d[at++] > 1) return Step::Unknown;
    } else if (op != kState) {
        return Step::Unknown;
    }
    // n is held against the bytes left rather than added to at first, since a huge n would wrap
    // the sum round.
    if (!read_number(d, at, n) || n > d.size() - at) return Step::Short;
    at += n;
    return Step::Whole;
}

// A replay's steps from the first to its end, with a machine before the first frame.
bool well_formed(const Bytes& d, std::string& why) {
    if (d.size() < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(d.data()), kMagic.size()) != kMagic) {
        why = "nem visszajátszás (ZRP1) fájl";
        return false;
    }
    const std::string cut = "a visszajátszás csonka: hiányzik a vége";
    bool machine_seen = false;
    // The first end step decides: it must close the file exactly. Data that runs out without one
    // counts as cut off, so playback meets the end step before it could read past the data.
    for (size_t at = kMagic.size(); at < d.size();) {
        const uint8_t op = d[at];
        if (op == kState) machine_seen = true;
        if (op > kFewFrames && op <= kFrames && !machine_seen) {
            why = "a visszajátszás gépállapot nélkül kezdődik";
            return false;
        }
        const size_t step = at;
        const Step extent = skip_step(d, at);
        if (extent != Step::Whole) {
            why = extent == Step::Short
                      ? cut
                      : "sérült visszajátszás (" + std::to_string(step) + ". bájt)";
            return false;
        }
        if (op == kEnd) {
            if (at == d.size()) return true;
            why = "sérült visszajátszás: bájtok a vége után (" + std::to_string(at) + ". bájttól)";
            return false;
        }
    }
    why = cut;
    return false;
}

// 125 frames played read as second 2, frame 125.
std::string where() {
    return std::to_string(play.played / kFramesPerCheck) + ". másodperc (" +
           std::to_string(play.played) + ". képkocka)";
}

PlayState fail(PlayState state, const std::string& problem) {
    // Set before the stop, which would turn a state of Playing into Done.
    play.state = state;
    play.problem = problem;
    replay_play_stop();
    play.state = state;
    return state;
}

// The number's result needs no test here: well_formed has read it and seen that n bytes follow. at
// moves past them even when they don't unpack.
bool unpacked(size_t& at, size_t limit, Bytes& out) {
    uint64_t n = 0;
    read_number(play.data, at, n);
    const uint8_t* p = play.data.data() + at;
    at += n;
    if (n == 0) {
        out.clear();
        return true;
    }
    auto plain = zlib_unpack(p, n, limit);
    if (!plain) return false;
    out = std::move(*plain);
    return true;
}

bool put_machine(size_t& at) {
    Bytes bytes;
    // Unpacked into a machine of its own, so a damaged record leaves the live one as it was.
    auto m = std::make_unique<Machine>();
    if (!unpacked(at, kMachineBytes, bytes) || !machine_from_bytes(bytes, *m)) return false;
    machine_copy_put(*m);
    video_forget_drawn();
    sound_reset();
    history_mark();
    return true;
}

bool put_tape_file(size_t& at) {
    const uint8_t which = play.data[at++];
    Bytes bytes;
    if (!unpacked(at, which == 0 ? kImageLimit : kWavFileLimit, bytes)) return false;
    if (bytes.empty()) {
        if (which == 0)
            tape_detach_ztp();
        else
            tape_close_wav();
        return true;
    }
    // The recorded bytes become a file because the tape functions take paths; it goes with the
    // folder when playback stops.
    const std::string path = (play.folder / (which == 0 ? "tape.ztp" : "tape.wav")).string();
    if (!save_file(path, bytes.data(), bytes.size())) return false;
    if (which == 0) {
        tape_attach_ztp(path);
        return true;
    }
    return tape_open_wav(path);
}

uint32_t read_u32(size_t& at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{play.data[at++]} << (8 * i);
    return v;
}

void hold_keys() {
    // Matrix positions with a 0 entry have no host key and are passed over; the others are set up
    // or down for each frame.
    for (size_t i = 0; i < kb_matrix.size(); ++i)
        if (kb_matrix[i] != 0) host_key_set(kb_matrix[i], play.keys.matrix >> i & 1);
    host_key_set(vk::Back, play.keys.back);
    keyboard_keys_changed();
}

}  // namespace

void replay_power_on() {
    if (rec) {
        // Drops the recording without storing it, unlike replay_record_stop.
        history_set_listener(nullptr);
        save_abandon(rec->file);
        delete rec;
        rec = nullptr;
    }
    remove_folder();
    play = Playback{};
}

bool replay_record_start(const std::string& path) {
    if (rec) replay_record_stop();
    auto r = std::make_unique<Recording>();
    if (!save_begin(r->file, path)) return false;
    r->out.assign(kMagic.begin(), kMagic.end());
    rec = r.release();
    history_set_listener(&kListener);
    return true;
}

bool replay_record_stop() {
    if (!rec) return true;
    history_set_listener(nullptr);
    put_frames();
    // A change after the last frame, or a recording without frames, still needs its state: the
    // closing check is of the machine as it stands now.
    if (rec->resync || !(tape_media() == rec->media)) put_state();
    rec->out.push_back(kEnd);
    put_u32(rec->out, machine_check(machine));
    write_out();
    if (!rec) return false;
    Recording* r = rec;
    rec = nullptr;
    const bool stored = save_commit(r->file);
    delete r;
    return stored;
}

bool replay_recording() {
    return rec != nullptr;
}

uint64_t replay_record_bytes() {
    return rec ? rec->written + rec->out.size() : 0;
}

bool replay_play_start(const std::string& path, std::string& why) {
    // Comes first because it puts the earlier save file back; otherwise tape_save_file below would
    // return the one inside the old playback's folder.
    replay_play_stop();
    play.problem.clear();
    why.clear();
    std::string text;
    switch (read_whole_file(path, kReplayLimit, text)) {
        case ReadResult::Done: break;
        case ReadResult::TooLarge: why = "a fájl túl nagy egy visszajátszáshoz"; break;
        default: why = "a fájl nem olvasható"; break;
    }
    if (!why.empty()) {
        play.problem = why;
        return false;
    }
    Bytes data(text.begin(), text.end());
    if (!well_formed(data, why)) {
        play.problem = why;
        return false;
    }
    // mkdtemp replaces the six X in place, so the string then holds the real folder name.
    std::string folder = (fs::temp_directory_path() / "zilvart-replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        why = play.problem = "nincs hely a szalagoknak (" + folder + ")";
        return false;
    }
    // The machine itself is still untouched here; the first replay_play_next puts the recorded one
    // in.
    play = Playback{};
    play.data = std::move(data);
    play.at = kMagic.size();
    play.folder = folder;
    play.state = PlayState::Playing;
    play.save_file_before = tape_save_file();
    // A SAVE the recording made goes to a file of its own, asking nobody.
    tape_set_save_file((play.folder / "saved.ztp").string());
    return true;
}

PlayState replay_play_next() {
    if (play.state != PlayState::Playing) return play.state;
    // Steps are carried out until one brings frames. After 0x45 the next five calls answer Playing
    // without reading a step, and the sixth goes on with the data.
    while (play.frames_left == 0) {
        const uint8_t op = play.data[play.at++];
        if (op < kBackKey) {
            play.keys.matrix ^= uint64_t{1} << op;
        } else if (op == kBackKey) {
            play.keys.back = !play.keys.back;
        } else if (op < kFrames) {
            play.frames_left = op - kFewFrames;
        } else if (op == kFrames) {
            read_number(play.data, play.at, play.frames_left);
        } else if (op == kState) {
            if (!put_machine(play.at))
                return fail(PlayState::Broken, "sérült gépállapot, " + where());
        } else if (op == kTape) {
            if (!put_tape_file(play.at))
                return fail(PlayState::Broken, "sérült szalag, " + where());
        } else {
            // Just the check and end steps are left, as well_formed lets no other byte through.
            const uint32_t expected = read_u32(play.at);
            if (machine_check(machine) != expected)
                return fail(PlayState::Diverged, "a gép eltért a felvételtől: " + where());
            if (op == kEnd) {
                replay_play_stop();
                return play.state = PlayState::Done;
            }
        }
    }
    --play.frames_left;
    ++play.played;
    hold_keys();
    return PlayState::Playing;
}

bool replay_playing() {
    return play.state == PlayState::Playing;
}

uint64_t replay_play_frames() {
    return play.played;
}

std::string replay_play_problem() {
    return play.problem;
}

void replay_play_stop() {
    if (play.folder.empty()) return;
    // Lets go of the keys the replay held, so none stays down for the user.
    play.keys = HostKeys{};
    hold_keys();
    tape_set_save_file(play.save_file_before);
    remove_folder();
    if (play.state == PlayState::Playing) play.state = PlayState::Done;
    play.data.clear();
}
