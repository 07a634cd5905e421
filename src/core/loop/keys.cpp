#include "keys.h"

#include <algorithm>

#include "key_codes.h"
#include "keyboard.h"
#include "pacer.h"
#include "typing.h"

namespace {

// What a host key holds on the machine: a machine key, and for a typed character the
// SH and ALT that the character needs, whatever else is held.
struct Stroke {
    unsigned code = 0;
    bool character = false;
    bool shift = false;
    bool alt = false;
};

struct Held {
    uint32_t id = 0;
    Stroke stroke;
    bool on_machine = true;  // false once it went up early, the host key still down
    uint8_t pressed_at = 0;  // the ROM's scan count when it went down
};

struct Event {
    uint32_t id = 0;
    Stroke stroke;
    bool down = false;
    bool repeat = false;
};

// Up to this many keys held at once; more are ignored until one is released.
constexpr int kHeld = 32;
constexpr int kQueue = 128;

struct KeyState {
    std::array<Held, kHeld> held{};  // in the order they went down
    int count = 0;
    std::array<bool, 256> typed{};
    // Host key events waiting for the ROM, oldest first.
    std::array<Event, kQueue> queue{};
    int queued = 0;
    int waited = 0;  // frames the oldest has waited
    // Codes gone up that the ROM may not have scanned up yet, and the scan count then.
    std::array<bool, 256> going_up{};
    std::array<uint8_t, 256> up_at{};
};
KeyState keys;
KeyMode key_mode = KeyMode::Character;

// The modifiers of row 2: the two SH and ALT. They stay down as long as the host holds
// them, and a typed character sets them as it needs.
bool modifier(unsigned code) {
    return code == machine_key::Sh || code == vk::OemPlus || code == machine_key::Alt;
}

bool printable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

bool paced() {
    return g_Timer != 0;
}

Stroke stroke_for(const HostKey& k) {
    if (key_mode == KeyMode::Position) return {k.position};
    if (k.dead) return {};
    if (printable(k.character)) {
        if (const auto s = typing_stroke(k.character)) return {s->vk, true, s->shift, s->alt};
        return {};  // a character the machine lacks types nothing
    }
    return {k.layout != 0 ? k.layout : k.position};
}

const Held* newest_character() {
    for (int i = keys.count - 1; i >= 0; --i)
        if (keys.held[i].on_machine && keys.held[i].stroke.character) return &keys.held[i];
    return nullptr;
}

int held_index(uint32_t id) {
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].id == id) return i;
    return -1;
}

void going_up(unsigned code) {
    keys.going_up[code] = true;
    keys.up_at[code] = keyboard_scan_count();
}

void lift(Held& h) {
    h.on_machine = false;
    going_up(h.stroke.code);
    keyboard_keys_changed();
}

void drop(int i) {
    if (keys.held[i].on_machine) going_up(keys.held[i].stroke.code);
    std::copy(keys.held.begin() + i + 1, keys.held.begin() + keys.count, keys.held.begin() + i);
    --keys.count;
    keyboard_keys_changed();
}

bool seen_up(unsigned code) {
    return !keys.going_up[code] || typing_key_seen_up(keys.up_at[code]);
}

// A character typed last goes up when the next key comes, once the ROM has it: the ROM
// takes the lowest key down, so one held on would hide the next.
bool characters_taken() {
    for (int i = 0; i < keys.count; ++i) {
        const Held& h = keys.held[i];
        if (h.on_machine && h.stroke.character && !typing_key_taken(h.pressed_at)) return false;
    }
    return true;
}

void lift_characters() {
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].on_machine && keys.held[i].stroke.character) lift(keys.held[i]);
}

void hold(const Event& e) {
    if (const int i = held_index(e.id); i >= 0) {
        // The host's repeat while the timer is off: the key the ROM took goes down again.
        Held& h = keys.held[i];
        if (e.repeat && !h.on_machine) {
            h.on_machine = true;
            h.pressed_at = keyboard_scan_count();
            keyboard_keys_changed();
        }
        return;
    }
    if (keys.count == kHeld) return;
    if (!modifier(e.stroke.code)) lift_characters();
    keys.held[keys.count++] = {e.id, e.stroke, true, keyboard_scan_count()};
    keyboard_keys_changed();
}

// A key known only by the host's name for it may come back as another one (Shift
// changed the symbol in between): then the machine key it holds finds it.
int release_index(const Event& e) {
    if (const int i = held_index(e.id); i >= 0) return i;
    if (e.stroke.code == 0) return -1;
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].stroke.code == e.stroke.code) return i;
    return -1;
}

void let_go(const Event& e) {
    if (const int i = release_index(e); i >= 0) drop(i);
}

void apply(const Event& e) {
    if (e.down)
        hold(e);
    else
        let_go(e);
}

// A press waits until the ROM has taken the character before it, which then goes up,
// and has seen its own key up; a release waits until the ROM has taken the key.
bool ready(const Event& e) {
    if (keys.waited >= kKeysMaxWaitFrames) return true;
    if (e.down) {
        if (held_index(e.id) < 0 && !modifier(e.stroke.code)) {
            if (!characters_taken()) return false;
            lift_characters();
        }
        return seen_up(e.stroke.code);
    }
    const int i = release_index(e);
    return i < 0 || !keys.held[i].on_machine || typing_key_taken(keys.held[i].pressed_at);
}

void run_queue() {
    while (keys.queued > 0 && ready(keys.queue[0])) {
        const Event e = keys.queue[0];
        std::copy(keys.queue.begin() + 1, keys.queue.begin() + keys.queued, keys.queue.begin());
        --keys.queued;
        keys.waited = 0;
        apply(e);
    }
}

// Everything waiting applied now, in order.
void flush() {
    keys.waited = kKeysMaxWaitFrames;
    run_queue();
    keys.waited = 0;
}

void enqueue(const Event& e, bool machine_runs) {
    if (!machine_runs) {
        flush();
        apply(e);
        return;
    }
    if (keys.queued == kQueue) flush();  // the ROM is far behind
    keys.queue[keys.queued++] = e;
    run_queue();
}

bool in_matrix(unsigned code) {
    return code != 0 && std::find(kb_matrix.begin(), kb_matrix.end(), code) != kb_matrix.end();
}

// Machine keys that a layout letter can push off their key, the most needed first.
constexpr std::array<unsigned, 8> kDisplacedOrder = {
    vk::Oem7, vk::Oem1, vk::OemMinus, vk::Oem2, vk::OemComma, vk::OemPeriod, vk::Oem3, vk::OemPlus};

struct Accented {
    char32_t lower, upper;
};
constexpr std::array<Accented, 5> kMachineLetters = {{
    {U'á', U'Á'},
    {U'é', U'É'},
    {U'ó', U'Ó'},
    {U'ö', U'Ö'},
    {U'ü', U'Ü'},
}};

}  // namespace

void keys_set_mode(KeyMode mode) {
    key_mode = mode;
}

KeyMode keys_mode() {
    return key_mode;
}

void keys_press(const HostKey& key, bool machine_runs) {
    if (key.repeat && (paced() || !machine_runs)) return;
    const Stroke s = stroke_for(key);
    if (s.code == 0 || s.code > 0xFF) return;
    enqueue({key.id, s, true, key.repeat}, machine_runs);
}

void keys_release(const HostKey& key, bool machine_runs) {
    Stroke s = stroke_for(key);
    if (s.code > 0xFF) s = {};
    enqueue({key.id, s, false, false}, machine_runs);
}

void keys_frame() {
    for (unsigned code = 0; code < keys.going_up.size(); ++code)
        if (keys.going_up[code] && seen_up(code)) keys.going_up[code] = false;
    // Unpaced, a key held for a moment of the user's would be held for many frames.
    if (!paced()) {
        for (int i = 0; i < keys.count; ++i) {
            Held& h = keys.held[i];
            if (h.on_machine && !modifier(h.stroke.code) && typing_key_taken(h.pressed_at)) lift(h);
        }
    }
    if (keys.queued == 0) return;
    ++keys.waited;
    run_queue();
}

void keys_release_code(unsigned code) {
    for (int i = keys.count - 1; i >= 0; --i)
        if (keys.held[i].stroke.code == code) drop(i);
}

void keys_release_all() {
    keys.queued = 0;
    keys.waited = 0;
    while (keys.count > 0) drop(keys.count - 1);
}

void keys_type(unsigned code, bool down) {
    if (code == 0 || code > 0xFF) return;
    keys.typed[code] = down;
    keyboard_keys_changed();
}

void keys_clear() {
    keys = KeyState{};
    keyboard_keys_changed();
}

bool keys_down(unsigned code) {
    if (code > 0xFF) return false;
    if (keys.typed[code]) return true;
    if (modifier(code)) {
        if (const Held* c = newest_character())
            return (code == machine_key::Sh && c->stroke.shift) ||
                   (code == machine_key::Alt && c->stroke.alt);
    }
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].on_machine && keys.held[i].stroke.code == code) return true;
    return false;
}

unsigned keys_machine_letter(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    for (const Accented& l : kMachineLetters) {
        if (c != l.lower && c != l.upper) continue;
        const auto stroke = typing_stroke(l.upper);
        return stroke && !stroke->alt && !stroke->shift ? stroke->vk : 0;
    }
    return 0;
}

bool keys_letter_or_digit(unsigned code) {
    return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
}

bool keys_character_key(unsigned code) {
    if (keys_letter_or_digit(code)) return true;
    switch (code) {
        case vk::Oem1:
        case vk::OemPlus:
        case vk::OemComma:
        case vk::OemMinus:
        case vk::OemPeriod:
        case vk::Oem2:
        case vk::Oem3:
        case vk::Oem4:
        case vk::Oem5:
        case vk::Oem6:
        case vk::Oem7:
        case vk::Oem102: return true;
        default: return false;
    }
}

void keys_layout(std::span<const LayoutKey> in, std::span<unsigned> codes) {
    constexpr size_t kMost = 128;
    const size_t n = std::min({in.size(), codes.size(), kMost});
    std::array<bool, kMost> claimed{};  // the layout's symbol decides the key
    std::array<bool, 256> reached{};    // a claimed key gives the code
    const auto claim = [&](size_t i, unsigned code) {
        codes[i] = code;
        claimed[i] = true;
        reached[code & 0xFF] = true;
    };
    for (size_t i = 0; i < n; ++i) codes[i] = in[i].own;
    for (size_t i = 0; i < n; ++i)
        if (keys_letter_or_digit(in[i].given) && keys_character_key(in[i].own))
            claim(i, in[i].given);
    // An accented letter takes a digit's place only when the layout has that digit
    // elsewhere (a Hungarian Ö lies where US keys have 0, and its 0 left of 1).
    for (size_t i = 0; i < n; ++i) {
        const unsigned v = in[i].given, own = in[i].own;
        if (v == 0 || keys_letter_or_digit(v) || claimed[i] || !keys_character_key(own)) continue;
        if (!keys_letter_or_digit(own) || reached[own & 0xFF]) claim(i, v);
    }
    // Machine keys left without a key go to keys that give nothing of their own.
    std::array<bool, 256> given{};
    for (size_t i = 0; i < n; ++i) given[codes[i] & 0xFF] = true;
    size_t next = 0;
    for (size_t i = 0; i < n && next < kDisplacedOrder.size(); ++i) {
        const unsigned c = codes[i];
        if (claimed[i] || !in[i].known || !keys_character_key(c) || (in_matrix(c) && !reached[c]))
            continue;
        while (next < kDisplacedOrder.size() &&
               (given[kDisplacedOrder[next]] || !in_matrix(kDisplacedOrder[next])))
            ++next;
        if (next == kDisplacedOrder.size()) break;
        codes[i] = kDisplacedOrder[next];
        given[kDisplacedOrder[next++]] = true;
    }
}
