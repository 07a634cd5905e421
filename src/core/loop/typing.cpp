// Text typed into the machine. The keyboard scan in the ROM numbers the keys through
// its table `key_rows` (pairs of row address and the number of the row's bit 0,
// ended by 0xFF) and turns a key number into a character through `keys_plain`,
// `keys_shifted` (with SH) and `keys_alt` (records of key number, code, code with SH,
// ended by 0). Reading those tables from the ROM image keeps typing in step with
// whatever layout the firmware has.
#include "typing.h"

#include <array>
#include <utility>
#include <vector>

#include "firmware.h"
#include "host.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "rom_symbols.h"

namespace {

struct Letter {
    char32_t unicode;
    uint8_t code;
};

// The Hungarian letters, at their Latin-2 codes.
constexpr std::array<Letter, 18> kHungarian = {{
    {U'Á', 0xC1},
    {U'É', 0xC9},
    {U'Í', 0xCD},
    {U'Ó', 0xD3},
    {U'Ö', 0xD6},
    {U'Ő', 0xD5},
    {U'Ú', 0xDA},
    {U'Ü', 0xDC},
    {U'Ű', 0xDB},
    {U'á', 0xE1},
    {U'é', 0xE9},
    {U'í', 0xED},
    {U'ó', 0xF3},
    {U'ö', 0xF6},
    {U'ő', 0xF5},
    {U'ú', 0xFA},
    {U'ü', 0xFC},
    {U'ű', 0xFB},
}};

// The 2 x 2 mosaic (bit 0 top left, 1 top right, 2 bottom left, 3 bottom right) and
// the box-drawing pieces, as the terminal's block and box characters.
constexpr std::array<char32_t, 16> kMosaic = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};
constexpr std::array<char32_t, 12> kBox = {
    U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤', U'┬', U'┴', U'┼', U'▒',
};
constexpr uint8_t kMosaicCode = 0x80;
constexpr uint8_t kBoxCode = 0x90;
constexpr uint8_t kCursorCode = 0x7F;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBasicPrompt = ']';
constexpr std::string_view kLoadCommand = "LOAD\n";
constexpr std::string_view kRunCommand = "RUN\n";
constexpr std::string_view kLoaded = "Betöltés: ";  // what BASIC prints for the program it takes
constexpr uint8_t kTab = 0x09;
constexpr int kFramesPerSecond = 50;

// What a queued entry does: type a key, or one of the autoload's looks at the screen.
enum class Step : uint8_t {
    Key,
    AwaitPrompt,  // BASIC's prompt shows: LOAD may be typed
    CheckLoad,    // the load went well: RUN may be typed
};

struct Entry {
    KeyStroke stroke;
    char32_t c;
    size_t position;  // in its text, counted in characters from 1
    Step step = Step::Key;
};

struct Typing {
    std::vector<Entry> queue;
    size_t next = 0;
    bool held = false;  // the next entry's keys are down
    uint8_t mark = 0;   // the scan count when keys last went down or up
    int waited = 0;     // frames the next step has waited for the machine
    std::string failure;
};
Typing typing;

uint8_t rom(uint16_t address) {
    return ZV4eprom[address & 0x3FFF];
}

void set_keys(const KeyStroke& k, bool down) {
    host_key_set(k.vk, down);
    if (k.shift) host_key_set(machine_key::Sh, down);
    if (k.alt) host_key_set(machine_key::Alt, down);
}

// The host key of a machine key number, 0 when the matrix has none.
unsigned host_key_of(uint8_t number) {
    for (uint16_t at = rom_symbol::key_rows; rom(at) != 0xFF; at += 2) {
        const uint8_t row = rom(at) & 0x0F;
        const uint8_t base = rom(at + 1);
        if (number >= base && number < base + 4) return kb_matrix[row * 4 + (number - base)];
    }
    return 0;
}

std::optional<KeyStroke> plain_or_shifted(uint8_t code) {
    constexpr int kKeys = rom_symbol::keys_shifted - rom_symbol::keys_plain;
    for (const bool shift : {false, true}) {
        const uint16_t table = shift ? rom_symbol::keys_shifted : rom_symbol::keys_plain;
        for (int i = 0; i < kKeys; ++i) {
            if (rom(table + i) != code) continue;
            const unsigned vk = host_key_of(static_cast<uint8_t>(rom_symbol::FIRST_KEY + i));
            if (vk != 0) return KeyStroke{vk, shift, false};
        }
    }
    return std::nullopt;
}

std::optional<KeyStroke> with_alt(uint8_t code) {
    for (const bool shift : {false, true}) {
        for (uint16_t at = rom_symbol::keys_alt; rom(at) != 0; at += 3) {
            if (rom(at + (shift ? 2 : 1)) != code) continue;
            const unsigned vk = host_key_of(rom(at));
            if (vk != 0) return KeyStroke{vk, shift, true};
        }
    }
    return std::nullopt;
}

// Next code point of UTF-8 text; malformed bytes come out as themselves (never typable).
char32_t next_code_point(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t first = byte(i++);
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3   ? first & 0x07
                 : extra == 2 ? first & 0x0F
                 : extra == 1 ? first & 0x1F
                              : first;
    for (; extra > 0; --extra) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

uint8_t scans_since(uint8_t then) {
    return static_cast<uint8_t>(keyboard_scan_count() - then);
}

}  // namespace

void typing_append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool typing_key_taken(uint8_t pressed_at) {
    return scans_since(pressed_at) >= kScansToTakeKey;
}

bool typing_key_seen_up(uint8_t released_at) {
    return scans_since(released_at) >= kScansToSeeKeyUp;
}

std::optional<uint8_t> typing_machine_code(char32_t c) {
    if (c == U'\n' || c == U'\r') return kCarriageReturn;
    if (c == U'\t') return kTab;
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    for (const Letter& l : kHungarian)
        if (l.unicode == c) return l.code;
    return std::nullopt;
}

std::optional<KeyStroke> typing_stroke(char32_t c) {
    const auto code = typing_machine_code(c);
    if (!code) return std::nullopt;
    if (auto k = plain_or_shifted(*code)) return k;
    return with_alt(*code);
}

bool typing_begin(std::string_view utf8, std::string* error) {
    std::vector<Entry> entries;
    for (size_t i = 0, n = 1; i < utf8.size(); ++n) {
        const size_t start = i;
        const char32_t c = next_code_point(utf8, i);
        const auto stroke = typing_stroke(c);
        if (!stroke) {
            if (error)
                *error = "A gép billentyűzetén nem írható be: '" +
                         std::string(utf8.substr(start, i - start)) + "' (a szöveg " +
                         std::to_string(n) + ". karaktere)";
            return false;
        }
        entries.push_back({*stroke, c, n});
    }
    // What was scanned before now says nothing about whether the ROM reads keys now.
    if (!typing_busy()) {
        typing.mark = keyboard_scan_count();
        typing.waited = 0;
    }
    typing.queue.insert(typing.queue.end(), entries.begin(), entries.end());
    return true;
}

void typing_begin_autoload() {
    if (!typing_busy()) typing.waited = 0;
    typing.queue.push_back({KeyStroke{}, 0, 0, Step::AwaitPrompt});
    typing_begin(kLoadCommand, nullptr);
    typing.queue.push_back({KeyStroke{}, 0, 0, Step::CheckLoad});
    typing_begin(kRunCommand, nullptr);
}

namespace {

// The last row with anything on it, or -1.
int last_used_row() {
    const uint8_t* vram = memory_get_video_ram();
    for (int row = 31; row >= 0; --row)
        for (int col = 0; col < 64; ++col)
            if (vram[row * 64 + col] != ' ' && vram[row * 64 + col] != 0) return row;
    return -1;
}

std::string row_text(int row) {
    std::string line;
    const uint8_t* vram = memory_get_video_ram();
    for (int col = 0; col < 64; ++col) line += typing_code_to_utf8(vram[row * 64 + col]);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string shown(char32_t c) {
    if (c == U'\n') return "Enter";
    if (c == U'\t') return "TAB";
    std::string text = "'";
    typing_append_utf8(text, c);
    return text + "'";
}

int patience() {
    return machine.loading ? kTypingTapePatienceFrames : kTypingPatienceFrames;
}

void stop(std::string why) {
    if (typing.held) set_keys(typing.queue[typing.next].stroke, false);
    typing.queue.clear();
    typing.next = 0;
    typing.held = false;
    typing.failure = std::move(why);
}

void give_up(const Entry& e) {
    const std::string seconds = std::to_string(patience() / kFramesPerSecond);
    if (e.step == Step::AwaitPrompt)
        return stop("A BASIC " + seconds +
                    " másodpercig nem várt parancsra; a LOAD nem íródott be.");
    if (e.step == Step::CheckLoad)
        return stop("A betöltés után a gép " + seconds +
                    " másodpercig nem várt billentyűre; a RUN nem íródott be.");
    stop("A gép " + seconds + " másodpercig nem vette át a szöveg " + std::to_string(e.position) +
         ". karakterét (" + shown(e.c) + "); a gépelés leállt.");
}

void step_done() {
    typing.waited = 0;
    if (++typing.next < typing.queue.size()) return;
    typing.queue.clear();
    typing.next = 0;
}

// The row above BASIC's prompt says what the load came to: the program it took, or
// the error that stopped it.
void check_load() {
    const int prompt = last_used_row();
    const std::string said = prompt > 0 ? row_text(prompt - 1) : std::string();
    if (typing_at_prompt() && said.rfind(kLoaded, 0) == 0) return step_done();
    stop("A betöltés nem sikerült: " + (said.empty() ? std::string("nincs üzenet") : said));
}

}  // namespace

bool typing_at_prompt() {
    const int row = last_used_row();
    if (row < 0) return false;
    const uint8_t* line = memory_get_video_ram() + row * 64;
    if (line[0] != kBasicPrompt) return false;
    for (int i = 1; i < 64; ++i)
        if (line[i] != ' ' && line[i] != 0 && line[i] != kCursorCode) return false;
    return true;
}

bool typing_busy() {
    return typing.next < typing.queue.size();
}

bool typing_waiting() {
    return typing.next + (typing.held ? 1 : 0) < typing.queue.size();
}

void typing_frame() {
    if (!typing_busy()) return;
    const Entry& e = typing.queue[typing.next];
    if (typing.held && typing_key_taken(typing.mark)) {
        set_keys(e.stroke, false);
        typing.held = false;
        typing.mark = keyboard_scan_count();
        return step_done();
    }
    // Keys typed before BASIC reads them (the machine still starting, a program running)
    // would be lost or go to the program.
    if (e.step == Step::AwaitPrompt && typing_at_prompt()) {
        typing.mark = keyboard_scan_count();
        return step_done();
    }
    if (!typing.held && e.step != Step::AwaitPrompt && typing_key_seen_up(typing.mark)) {
        if (e.step == Step::CheckLoad) return check_load();
        set_keys(e.stroke, true);
        typing.held = true;
        typing.mark = keyboard_scan_count();
        typing.waited = 0;
        return;
    }
    if (++typing.waited >= patience()) give_up(e);
}

void typing_stop() {
    stop({});
}

std::string typing_take_failure() {
    return std::exchange(typing.failure, {});
}

void typing_power_on() {
    typing = Typing{};
}

std::string typing_code_to_utf8(uint8_t code) {
    std::string out;
    if (code >= 0x20 && code < 0x7F) {
        out += static_cast<char>(code);
    } else if (code == 0) {
        out += ' ';
    } else if (code == kCursorCode) {
        out += '_';
    } else if (code >= kMosaicCode && code < kMosaicCode + kMosaic.size()) {
        typing_append_utf8(out, kMosaic[code - kMosaicCode]);
    } else if (code >= kBoxCode && code < kBoxCode + kBox.size()) {
        typing_append_utf8(out, kBox[code - kBoxCode]);
    } else {
        char32_t c = U'·';
        for (const Letter& l : kHungarian)
            if (l.code == code) c = l.unicode;
        typing_append_utf8(out, c);
    }
    return out;
}

std::string typing_screen_text() {
    std::string text;
    for (int row = 0; row < 32; ++row) text += row_text(row) + '\n';
    return text;
}
