// host.h without a window.
#include "headless.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include "keyboard.h"
#include "keys.h"

namespace {

// Closing gives this code while blocks are queued, and unpreparing gives it for a header still
// marked WAVE_INQUEUE.
constexpr int kWaveErrorStillPlaying = 33;
constexpr int kWaveErrorUnprepared = 34;
constexpr int kWaveErrorClosed = 5;
// Size of the two arrays indexed by a WaveCall's value. It must match the number of enumerators
// there: another one added without raising this would index past their ends.
constexpr size_t kCallKinds = 9;

// The simulated sound device. The queue holds pointers to the caller's own headers, so a header
// must stay alive until it has left the queue; recorded blocks are copies and outlive the caller's
// buffers.
struct WaveDevice {
    bool open = false;
    bool paused = false;
    bool auto_complete = true;
    bool record = false;
    // Sum of the lengths of the blocks finished since the last open or reset. It moves by whole
    // blocks, so a position inside a block is never reported.
    uint32_t played_bytes = 0;
    // A code set here is returned by every later call of that kind until it is set back to 0.
    std::array<int, kCallKinds> fail_code{};
    std::array<int, kCallKinds> calls{};
    std::deque<WaveHeader*> queue;
    std::vector<std::vector<int16_t>> blocks;
};

// Everything this host remembers, kept in one object so that a reset is a single assignment. A new
// member needs a default value here and is then reset with the rest.
struct Headless {
    bool manual_clock = false;
    int64_t manual_frequency = 1'000'000;
    int64_t manual_now = 0;
    int sleeps = 0;
    WaveDevice wave;
    std::string log;
    std::vector<HeadlessMessage> messages;
    std::deque<std::string> file_answers;
    // While this is empty it compares unequal to every kind, so a prompt that finds no queued
    // answer is cancelled.
    std::optional<FileKind> default_kind;
    std::string default_answer;
    std::deque<RangeFields> range_answers;
    std::vector<HeadlessFilePrompt> prompts;
    std::string title;
    int frames_presented = 0;
    HostRect monitor_client{0, 0, 512, 384};
    HostFontMetrics monitor_font{8, 8};
    std::vector<std::string> monitor_rows;
    std::vector<int> monitor_lines;
};

// The one instance, built on first use, so it exists however early the first call comes.
Headless& state() {
    static Headless s;
    return s;
}

// Counts the call and returns the failure the test asked for, 0 otherwise.
int wave_call(WaveCall call) {
    auto& w = state().wave;
    const auto k = static_cast<size_t>(call);
    // Counted before the failure code is looked at, so failed calls are in the count too.
    ++w.calls[k];
    return w.fail_code[k];
}

// Plays the oldest queued block to its end. The queue must not be empty; the callers check that
// first.
void finish_oldest() {
    auto& w = state().wave;
    WaveHeader* h = w.queue.front();
    w.queue.pop_front();
    // Only the queue and done bits change, so the header stays prepared: 0x12 becomes 0x03.
    h->flags = (h->flags & ~WAVE_INQUEUE) | WAVE_DONE;
    w.played_bytes += h->length;
}

}  // namespace

void headless_reset() {
    // Headers still queued are forgotten without being marked done. The key table lives outside
    // this state and has to be cleared by its own call.
    state() = Headless{};
    keys_clear();
}

void headless_key_press(unsigned vk) {
    host_key_set(vk, true);
}
void headless_key_release(unsigned vk) {
    host_key_set(vk, false);
}

// The manual time itself is left alone: it starts from 0 after a reset, plus whatever has been
// advanced since.
void headless_use_manual_clock(int64_t frequency) {
    state().manual_clock = true;
    state().manual_frequency = frequency;
}
void headless_clock_advance(int64_t ticks) {
    state().manual_now += ticks;
}
int headless_sleep_count() {
    return state().sleeps;
}

// The failing call returns the code before it changes anything on the device or the header.
void headless_wave_fail(WaveCall call, int code) {
    state().wave.fail_code[static_cast<size_t>(call)] = code;
}
void headless_wave_auto_complete(bool on) {
    state().wave.auto_complete = on;
}
// Works while the device is paused as well. Asking for more blocks than are queued ends at the
// empty queue: 3 with 2 queued finishes 2.
void headless_wave_finish(int blocks) {
    auto& w = state().wave;
    for (; blocks > 0 && !w.queue.empty(); --blocks) finish_oldest();
}
bool headless_wave_is_open() {
    return state().wave.open;
}
bool headless_wave_paused() {
    return state().wave.paused;
}
int headless_wave_call_count(WaveCall call) {
    return state().wave.calls[static_cast<size_t>(call)];
}
void headless_wave_record(bool on) {
    state().wave.record = on;
}
const std::vector<std::vector<int16_t>>& headless_wave_blocks() {
    return state().wave.blocks;
}
void headless_wave_clear_blocks() {
    state().wave.blocks.clear();
}

std::string headless_log() {
    return state().log;
}
void headless_log_clear() {
    state().log.clear();
}
const std::vector<HeadlessMessage>& headless_messages() {
    return state().messages;
}

// An empty path is queued like any other and uses up its turn, which cancels just that one prompt.
void headless_answer_file(const std::string& path) {
    state().file_answers.push_back(path);
}
void headless_default_answer(FileKind kind, const std::string& path) {
    state().default_kind = kind;
    state().default_answer = path;
}
// Waits for a prompt that has range fields; prompts without them leave it in the queue.
void headless_answer_range(const std::string& start, const std::string& end) {
    state().range_answers.push_back(RangeFields{start, end});
}
const std::vector<HeadlessFilePrompt>& headless_file_prompts() {
    return state().prompts;
}

std::string headless_title() {
    return state().title;
}
int headless_frames_presented() {
    return state().frames_presented;
}

void headless_monitor_setup(HostRect client, HostFontMetrics font) {
    state().monitor_client = client;
    state().monitor_font = font;
}
const std::vector<std::string>& headless_monitor_rows() {
    return state().monitor_rows;
}
const std::vector<int>& headless_monitor_lines() {
    return state().monitor_lines;
}

// ---- host.h ----

// The key-state table is the core's, as on every host; keys set here are typed keys.
bool host_key_is_down(unsigned vk) {
    return keys_down(vk);
}
void host_key_set(unsigned vk, bool down) {
    keys_type(vk, down);
}
// Nothing but typed keys is held here, and the reset lets go of all.
void host_key_release_all() {
    keys_clear();
}

int64_t host_counter() {
    if (state().manual_clock) return state().manual_now;
    // Ticks are nanoseconds, which is why the frequency below is 1'000'000'000 for the real clock.
    // The sleep turns a counter back into a time point of this same clock.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t host_counter_frequency() {
    return state().manual_clock ? state().manual_frequency : 1'000'000'000;
}
void host_sleep_until(int64_t counter) {
    ++state().sleeps;
    // Manual time jumps to the deadline but never goes back: at 100, a sleep until 50 stays at
    // 100. Such a sleep is still counted.
    if (state().manual_clock)
        state().manual_now = std::max(state().manual_now, counter);
    else
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(counter)));
}

int host_wave_open() {
    if (const int code = wave_call(WaveCall::Open)) return code;
    auto& w = state().wave;
    w.open = true;
    w.paused = false;
    w.played_bytes = 0;
    w.queue.clear();
    return 0;
}
int host_wave_close() {
    if (const int code = wave_call(WaveCall::Close)) return code;
    auto& w = state().wave;
    if (!w.open) return kWaveErrorClosed;
    // A caller has to reset the device, or let its blocks finish, before it can close it.
    if (!w.queue.empty()) return kWaveErrorStillPlaying;
    w.open = false;
    return 0;
}
int host_wave_reset() {
    if (const int code = wave_call(WaveCall::Reset)) return code;
    auto& w = state().wave;
    if (!w.open) return kWaveErrorClosed;
    while (!w.queue.empty()) finish_oldest();
    // Zeroed after the loop, because each block finished there adds its length.
    w.played_bytes = 0;
    return 0;
}
// Pausing stops writes from finishing blocks, nothing more.
int host_wave_pause() {
    if (const int code = wave_call(WaveCall::Pause)) return code;
    state().wave.paused = true;
    return 0;
}
int host_wave_restart() {
    if (const int code = wave_call(WaveCall::Restart)) return code;
    state().wave.paused = false;
    return 0;
}
int host_wave_get_position(uint32_t* played_bytes) {
    if (const int code = wave_call(WaveCall::GetPosition)) return code;
    *played_bytes = state().wave.played_bytes;
    return 0;
}
int host_wave_prepare(WaveHeader* header) {
    if (const int code = wave_call(WaveCall::Prepare)) return code;
    header->flags |= WAVE_PREPARED;
    return 0;
}
int host_wave_unprepare(WaveHeader* header) {
    if (const int code = wave_call(WaveCall::Unprepare)) return code;
    if (header->flags & WAVE_INQUEUE) return kWaveErrorStillPlaying;
    header->flags &= ~WAVE_PREPARED;
    return 0;
}
int host_wave_write(WaveHeader* header) {
    if (const int code = wave_call(WaveCall::Write)) return code;
    auto& w = state().wave;
    if (!(header->flags & WAVE_PREPARED)) return kWaveErrorUnprepared;
    // The done bit goes, so a header used again isn't taken for one already played: 0x03 becomes
    // 0x12.
    header->flags = (header->flags & ~WAVE_DONE) | WAVE_INQUEUE;
    if (w.record) {
        const auto* samples = reinterpret_cast<const int16_t*>(header->data);
        // The length is in bytes and a sample takes two, so 8 bytes give 4 samples. They are
        // copied because the caller may refill its buffer once the block is done.
        w.blocks.emplace_back(samples, samples + header->length / 2);
    }
    w.queue.push_back(header);
    // Finishes the oldest block, which need not be this one: with two left from a pause, a third
    // write finishes the first of them.
    if (w.auto_complete && !w.paused) finish_oldest();
    return 0;
}

void host_log(std::string_view text) {
    state().log.append(text);
}

void host_message_box(std::string_view text, std::string_view caption) {
    state().messages.push_back(HeadlessMessage{std::string(text), std::string(caption)});
}

std::string host_choose_file(FileKind kind, bool save, std::string_view title,
                             std::string_view filters, RangeFields* range) {
    auto& s = state();
    // Recorded before the range answer is put in, so the prompt keeps the texts the core passed.
    s.prompts.push_back(HeadlessFilePrompt{kind, save, std::string(title), std::string(filters),
                                           range ? *range : RangeFields{}});
    if (range && !s.range_answers.empty()) {
        *range = s.range_answers.front();
        s.range_answers.pop_front();
    }
    // The default answer isn't used up, and queued answers go before it whatever their kind.
    if (s.file_answers.empty()) return kind == s.default_kind ? s.default_answer : std::string();
    std::string answer = s.file_answers.front();
    s.file_answers.pop_front();
    return answer;
}

void host_set_title(std::string_view title) {
    state().title = std::string(title);
}
void host_present_frame(const uint8_t*) {
    ++state().frames_presented;
}

HostRect host_monitor_client_rect() {
    return state().monitor_client;
}
HostFontMetrics host_monitor_font() {
    return state().monitor_font;
}
// Starts an empty page, so the rows and rules read by a test belong to the page drawn last.
void host_monitor_begin() {
    state().monitor_rows.clear();
    state().monitor_lines.clear();
}
void host_monitor_text(int x, int y, std::string_view text) {
    auto& s = state();
    // Pixels become cells by whole division: with an 8 x 8 font, y = 17 is row 2 and x = 24 is
    // column 3. Coordinates must not be negative, nor the font sizes zero.
    const size_t row = static_cast<size_t>(y / s.monitor_font.height);
    const size_t column = static_cast<size_t>(x / s.monitor_font.width);
    if (s.monitor_rows.size() <= row) s.monitor_rows.resize(row + 1);
    std::string& line = s.monitor_rows[row];
    // Pads a short row with spaces up to the end of the new text. Text already there is
    // overwritten in place and the rest of the row stays. Columns count bytes, not characters.
    if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
    line.replace(column, text.size(), text);
}
void host_monitor_hline(int, int, int y) {
    state().monitor_lines.push_back(y);
}
void host_monitor_end() {}
