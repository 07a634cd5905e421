// The machine's recent past.
//
// Runs are numbered from the start of recording. A position is "before run n, with
// `into` of its instructions done"; the runs recorded after the machine's position
// are the future that a step forward follows, and anything new done there (a frame,
// a change from outside) cuts that future off. A kept state is the machine before
// run n; of several kept before the same run (changes from outside between runs) the
// newest is the true one.
//
// A run replays exactly from the state it started in, given the keys held during it:
// the processor's only other inputs (the tapes, the generator behind LD A,R, the
// vertical blank) are part of the state, and the host changes keys only between runs.
// A tape put in or taken out, or written to, cannot be taken back: the past before it
// is forgotten.
#include "history.h"

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "cpu.h"
#include "keyboard.h"
#include "memory.h"
#include "slices.h"
#include "sound.h"
#include "tape.h"
#include "video.h"

void machine_copy_put(const Machine& copy) {
    machine = copy;
    mem_refresh_pages();
    keyboard_keys_changed();
    tape_follow_machine();
}

namespace {

// Kept states are taken at most this many runs apart, so that a long session of single
// steps replays quickly too.
constexpr size_t kRunsPerState = 4096;
// Changes from outside each keep a state; past this many the oldest go first.
constexpr size_t kMaxStates = 64;

enum class RunKind : uint8_t { Frame, Step };

struct Run {
    RunKind kind = RunKind::Frame;
    bool cut = false;  // a frame left after `length` instructions
    uint16_t pc = 0;   // at the start; a replay that does not meet it went astray
    uint32_t t_start = 0;
    uint32_t length = 0;  // instructions; 0 for a whole frame not counted yet
    HostKeys keys;
    FrameStepper from;  // a frame: where it began, fresh or after a stop
};

struct Kept {
    uint64_t run = 0;
    std::unique_ptr<Machine> state;
};

struct History {
    bool enabled = true;
    uint64_t first_run = 0;  // the number of runs.front()
    std::deque<Run> runs;
    std::deque<Kept> kept;  // by run, oldest first
    uint64_t at = 0;        // the machine's position: before run `at`...
    uint32_t into = 0;      // ...with this many of its instructions done
    FrameStepper frame;     // inside a frame: how it goes on
    TapeChanges tapes_seen;
    // The machine before the run last stepped into, so that going back instruction by
    // instruction through a frame replays only that frame.
    std::unique_ptr<Machine> run_start;
    uint64_t run_start_at = UINT64_MAX;
    // The oldest state's room, taken again by the next one kept: no allocation a second.
    std::unique_ptr<Machine> spare;
};

History h;
const HistoryListener* listener = nullptr;  // outside the past: power-on keeps it

void tell_changed() {
    if (listener) listener->changed();
}

uint64_t end_run() {
    return h.first_run + h.runs.size();
}

Run& run_at(uint64_t n) {
    return h.runs[n - h.first_run];
}

bool at_present() {
    return h.at == end_run();
}

void forget_run_start() {
    h.run_start_at = UINT64_MAX;
}

void forget() {
    forget_run_start();
    h.first_run = end_run();
    h.runs.clear();
    h.kept.clear();
    h.at = h.first_run;
    h.into = 0;
    h.frame = {};
}

// What lies after the machine's position is dropped; a frame left inside stays as the
// part of it that ran.
void cut_future() {
    if (at_present()) return;
    size_t keep = h.at - h.first_run;
    if (h.into > 0) {
        Run& r = run_at(h.at);
        r.cut = true;
        r.length = h.into;
        ++keep;
    }
    h.runs.resize(keep);
    forget_run_start();
    while (!h.kept.empty() && h.kept.back().run > h.at) h.kept.pop_back();
    h.at = end_run();
    h.into = 0;
    h.frame = {};
}

uint32_t age(uint32_t t) {
    return static_cast<uint32_t>(machine.z80_state.t_states) - t;
}

// The oldest states go once the next one is old enough on its own.
void trim() {
    const uint32_t span = kHistorySeconds * machine.z80_state.clock_hz;
    while (h.kept.size() > 1 &&
           (h.kept.size() > kMaxStates || age(h.kept[1].state->z80_state.t_states) >= span)) {
        h.spare = std::move(h.kept.front().state);
        h.kept.pop_front();
    }
    while (!h.runs.empty() && h.first_run < h.kept.front().run) {
        h.runs.pop_front();
        ++h.first_run;
    }
}

// The present machine as a kept state (the newest before the same run makes way).
void keep_now() {
    cut_future();
    forget_run_start();
    if (h.kept.empty() || h.kept.back().run != h.at) {
        auto room = h.spare ? std::move(h.spare) : std::make_unique<Machine>();
        h.kept.push_back({h.at, std::move(room)});
    }
    *h.kept.back().state = machine;
    trim();
}

bool state_due() {
    if (h.kept.empty()) return true;
    const Kept& newest = h.kept.back();
    return age(newest.state->z80_state.t_states) >= machine.z80_state.clock_hz ||
           end_run() - newest.run >= kRunsPerState;
}

// Tapes changed since the last look: a swap forgets the past, a move is a change
// from outside.
void notice_tapes() {
    const TapeChanges now = tape_changes();
    if (now == h.tapes_seen) return;
    const bool swapped = now.swaps != h.tapes_seen.swaps;
    h.tapes_seen = now;
    if (swapped) forget();
    keep_now();
}

void record(RunKind kind, const FrameStepper& from = {}) {
    notice_tapes();
    cut_future();
    if (state_due()) keep_now();
    h.runs.push_back({kind, false, machine.z80_state.pc,
                      static_cast<uint32_t>(machine.z80_state.t_states),
                      kind == RunKind::Step ? 1u : 0u, keyboard_host_keys(), from});
}

// The matrix reads a run's keys while it is replayed.
class ReplayKeys {
  public:
    explicit ReplayKeys(const Run& r) { keyboard_replay_keys(&r.keys); }
    ~ReplayKeys() { keyboard_replay_keys(nullptr); }
    ReplayKeys(const ReplayKeys&) = delete;
    ReplayKeys& operator=(const ReplayKeys&) = delete;
};

bool starts_as_recorded(const Run& r) {
    return machine.z80_state.pc == r.pc &&
           static_cast<uint32_t>(machine.z80_state.t_states) == r.t_start;
}

// Run `n` again from its start, whole or its first `count` instructions; `frame` is left
// where the frame goes on.
bool replay_run(uint64_t n, uint32_t count, FrameStepper& frame) {
    const Run& r = run_at(n);
    if (!starts_as_recorded(r)) return false;
    ReplayKeys keys(r);
    frame = r.from;
    if (r.kind == RunKind::Step) {
        z80_run(0);
    } else if (count == 0 && !r.cut && frame_fresh(r.from)) {
        frame_run_machine();
    } else if (count == 0 && !r.cut) {
        while (frame_step(frame)) {
        }
    } else {
        const uint32_t steps = count != 0 ? count : r.length;
        for (uint32_t i = 0; i < steps; ++i)
            if (!frame_step(frame)) return false;
    }
    return true;
}

const Kept* newest_kept_before(uint64_t n) {
    const Kept* found = nullptr;
    for (const Kept& k : h.kept)
        if (k.run <= n) found = &k;
    return found;
}

// The machine before run n, replayed from the newest state kept before it.
bool replay_to_start(uint64_t n) {
    const Kept* from = newest_kept_before(n);
    if (!from) return false;
    if (h.run_start_at == n && from->run < n) {
        machine_copy_put(*h.run_start);
        return true;
    }
    machine_copy_put(*from->state);
    for (uint64_t i = from->run; i < n; ++i) {
        FrameStepper frame;
        if (!replay_run(i, 0, frame)) return false;
    }
    if (!h.run_start) h.run_start = std::make_unique<Machine>();
    *h.run_start = machine;
    h.run_start_at = n;
    return true;
}

// The machine at position (n, into).
bool replay_to(uint64_t n, uint32_t into) {
    if (!replay_to_start(n)) return false;
    FrameStepper frame;
    if (into > 0 && !replay_run(n, into, frame)) return false;
    h.at = n;
    h.into = into;
    h.frame = frame;
    return true;
}

// A machine that jumped in time: the screen it showed then is drawn again whole at the
// next frame, and no sound of the other time is left queued.
void settle() {
    video_forget_drawn();
    sound_reset();
    tell_changed();
}

// A replay that went astray brings the machine back to where it was and forgets the
// past it did not match.
template <typename Replay>
HistoryOutcome attempt(Replay replay) {
    const auto before = std::make_unique<Machine>();
    *before = machine;
    const bool done = replay();
    if (!done) {
        machine_copy_put(*before);
        forget();
        keep_now();
    }
    settle();
    return done ? HistoryOutcome::Done : HistoryOutcome::Failed;
}

HistoryOutcome jump(uint64_t n, uint32_t into) {
    return attempt([&] { return replay_to(n, into); });
}

// A frame's instructions, counted the first time they are asked for by running it
// through again.
bool length_of(uint64_t n, uint32_t& length) {
    Run& r = run_at(n);
    if (r.length == 0) {
        if (!replay_to_start(n)) return false;
        FrameStepper frame = r.from;
        ReplayKeys keys(r);
        while (frame_step(frame)) ++r.length;
    }
    length = r.length;
    return true;
}

using Position = std::pair<uint64_t, uint32_t>;  // before run .first, .second instructions in

// Run `n` again from its start, its first `limit` instructions at most, noting in `found`
// each position before an instruction at which `wanted` holds.
bool scan_run(uint64_t n, uint32_t limit, const std::function<bool()>& wanted,
              std::optional<Position>& found) {
    const Run& r = run_at(n);
    if (!starts_as_recorded(r)) return false;
    ReplayKeys keys(r);
    if (r.kind == RunKind::Step) {
        if (limit == 0) return true;
        if (wanted()) found = Position{n, 0};
        z80_run(0);
        return true;
    }
    FrameStepper frame = r.from;
    const uint32_t last = r.cut ? std::min(limit, r.length) : limit;
    for (uint32_t i = 0; i < last && frame.slice < 2; ++i) {
        if (wanted()) found = Position{n, i};
        frame_step(frame);
    }
    return true;
}

// Going back from the present keeps it, so that stepping forward comes back to it
// exactly and a failed replay can return to it.
bool begin_going_back() {
    if (!h.enabled) return false;
    notice_tapes();
    if (at_present()) keep_now();
    return !h.kept.empty();
}

}  // namespace

void history_power_on() {
    h = History{};
    h.tapes_seen = tape_changes();
}

void history_set_enabled(bool on) {
    forget();
    h.enabled = on;
    h.tapes_seen = tape_changes();
}

bool history_enabled() {
    return h.enabled;
}

void history_set_listener(const HistoryListener* l) {
    listener = l;
}

void history_frame_starts(const FrameStepper& from) {
    if (listener) {
        if (frame_fresh(from))
            listener->frame_starts(keyboard_host_keys());
        else
            listener->changed();
    }
    if (!h.enabled) return;
    record(RunKind::Frame, from);
    h.at = end_run();
}

bool history_frame_ahead(FrameStepper& frame) {
    if (!h.enabled || at_present()) return false;
    if (h.into > 0) {
        frame = h.frame;
        return true;
    }
    // Before a run: the next frame's start, less the monitor's steps before it, which
    // running on gives to the frame instead.
    const auto now = static_cast<uint32_t>(machine.z80_state.t_states);
    for (uint64_t n = h.at; n < end_run(); ++n) {
        const Run& r = run_at(n);
        if (r.kind != RunKind::Frame) continue;
        frame = r.from;
        if (!frame_fresh(frame)) frame.spent -= static_cast<int32_t>(r.t_start - now);
        return true;
    }
    return false;
}

void history_frame_cut(uint32_t instructions) {
    tell_changed();
    if (!h.enabled || h.runs.empty()) return;
    Run& r = h.runs.back();
    if (r.kind != RunKind::Frame) return;
    if (instructions == 0) {  // nothing ran: no run to go back into
        h.runs.pop_back();
        forget_run_start();
        h.at = end_run();
        return;
    }
    r.cut = true;
    r.length = instructions;
}

void history_step() {
    tell_changed();
    if (h.enabled) {
        if (history_forward_instruction() == HistoryOutcome::Done) return;
        record(RunKind::Step);
        h.at = end_run();
    }
    z80_run(0);
}

void history_mark() {
    tell_changed();
    if (!h.enabled) return;
    notice_tapes();
    keep_now();
}

HistoryOutcome history_back_seconds(uint32_t seconds, uint32_t* gone) {
    if (gone) *gone = 0;
    if (seconds == 0) return HistoryOutcome::Done;  // no time at all: nowhere to go
    if (!begin_going_back()) return HistoryOutcome::Nothing;
    const uint64_t asked = uint64_t{seconds} * machine.z80_state.clock_hz;
    const uint32_t wanted = asked > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(asked);
    const uint32_t now = static_cast<uint32_t>(machine.z80_state.t_states);
    const uint64_t oldest = h.kept.front().run;
    // The position's own run counts when the machine stands inside it.
    uint64_t n = h.into > 0 ? h.at + 1 : h.at;
    uint64_t target = 0;
    bool found = false;
    while (n > oldest) {
        --n;
        if (now - run_at(n).t_start >= wanted) {
            target = n;
            found = true;
            break;
        }
    }
    if (!found && (h.at > oldest || h.into > 0))
        target = oldest;
    else if (!found)
        return HistoryOutcome::Nothing;
    const HistoryOutcome outcome = jump(target, 0);
    if (outcome == HistoryOutcome::Done && gone)
        *gone = now - static_cast<uint32_t>(machine.z80_state.t_states);
    if (outcome == HistoryOutcome::Done && !found) return HistoryOutcome::Partly;
    return outcome;
}

HistoryOutcome history_back_instruction() {
    if (!begin_going_back()) return HistoryOutcome::Nothing;
    if (h.into > 0) return jump(h.at, h.into - 1);
    if (h.at <= h.kept.front().run) return HistoryOutcome::Nothing;
    const uint64_t previous = h.at - 1;
    return attempt([&] {
        uint32_t length = 0;
        return length_of(previous, length) && replay_to(previous, length - 1);
    });
}

HistoryOutcome history_back_to(const std::function<bool()>& wanted) {
    if (!begin_going_back()) return HistoryOutcome::Nothing;
    const Position end{h.at, h.into};
    const Position oldest{h.kept.front().run, 0};
    if (end == oldest) return HistoryOutcome::Nothing;
    std::optional<Position> found;
    // Each stretch between two kept states replays once, the newest first.
    const HistoryOutcome searched = attempt([&] {
        for (size_t k = h.kept.size(); k-- > 0 && !found;) {
            const uint64_t from = h.kept[k].run;
            if (from > end.first) continue;
            const uint64_t next = k + 1 < h.kept.size() ? h.kept[k + 1].run : UINT64_MAX;
            machine_copy_put(*h.kept[k].state);
            for (uint64_t n = from; n < next && n < end_run() && n <= end.first; ++n) {
                const uint32_t limit = n == end.first ? end.second : UINT32_MAX;
                if (!scan_run(n, limit, wanted, found)) return false;
            }
        }
        return true;
    });
    if (searched != HistoryOutcome::Done) return searched;
    const Position to = found.value_or(oldest);
    const HistoryOutcome outcome = jump(to.first, to.second);
    return outcome == HistoryOutcome::Done && !found ? HistoryOutcome::Partly : outcome;
}

namespace {

// What a program could tell apart: memory and registers.
bool same_machine(const Machine& a, const Machine& b) {
    const Z80State &x = a.z80_state, &y = b.z80_state;
    return a.memory == b.memory && x.pc == y.pc && x.sp == y.sp && x.af == y.af && x.bc == y.bc &&
           x.de == y.de && x.hl == y.hl && x.ix == y.ix && x.iy == y.iy && x.af_alt == y.af_alt &&
           x.bc_alt == y.bc_alt && x.de_alt == y.de_alt && x.hl_alt == y.hl_alt && x.i == y.i &&
           x.iff1 == y.iff1 && x.im == y.im;
}

// Run `n` again instruction by instruction, at most `limit` of them.
bool visit_run(uint64_t n, uint32_t limit, const HistoryVisitor& visit) {
    const Run& r = run_at(n);
    if (!starts_as_recorded(r)) return false;
    ReplayKeys keys(r);
    const auto one = [&visit](const auto& run) {
        if (visit.before) visit.before();
        run();
        if (visit.after) visit.after();
    };
    if (r.kind == RunKind::Step) {
        if (limit > 0) one([] { z80_run(0); });
        return true;
    }
    FrameStepper frame = r.from;
    const uint32_t last = r.cut ? std::min(limit, r.length) : limit;
    for (uint32_t i = 0; i < last && frame_settle(frame); ++i) one([&frame] { frame_step(frame); });
    return true;
}

}  // namespace

HistoryOutcome history_replay(const HistoryVisitor& visit) {
    if (!begin_going_back()) return HistoryOutcome::Nothing;
    const Position end{h.at, h.into};
    const auto present = std::make_unique<Machine>();
    *present = machine;
    bool done = true;
    for (size_t k = 0; k < h.kept.size() && done; ++k) {
        const uint64_t from = h.kept[k].run;
        if (from > end.first) break;
        // A kept state the runs before it did not lead to: a change from outside.
        const bool changed = k > 0 && !same_machine(machine, *h.kept[k].state);
        machine_copy_put(*h.kept[k].state);
        if (changed && visit.outside) visit.outside();
        const uint64_t next = k + 1 < h.kept.size() ? h.kept[k + 1].run : UINT64_MAX;
        for (uint64_t n = from; done && n < next && n < end_run() && n <= end.first; ++n) {
            const uint32_t limit = n == end.first ? end.second : UINT32_MAX;
            done = visit_run(n, limit, visit);
        }
    }
    machine_copy_put(*present);
    settle();
    if (done) return HistoryOutcome::Done;
    // A past that does not replay is no past: it is forgotten, as a going back forgets it.
    forget();
    keep_now();
    return HistoryOutcome::Failed;
}

HistoryOutcome history_forward_instruction() {
    if (!h.enabled) return HistoryOutcome::Nothing;
    notice_tapes();
    if (at_present()) return HistoryOutcome::Nothing;
    Run& r = run_at(h.at);
    // Changed since it was gone back to: what was recorded after it no longer follows.
    if (h.into == 0 && !starts_as_recorded(r)) {
        cut_future();
        return HistoryOutcome::Nothing;
    }
    {
        ReplayKeys keys(r);
        if (r.kind == RunKind::Step) {
            z80_run(0);
        } else {
            if (h.into == 0) h.frame = r.from;
            frame_step(h.frame);
            ++h.into;
        }
    }
    const bool over =
        r.kind == RunKind::Step || h.frame.slice >= 2 || (r.cut && h.into >= r.length);
    if (over) {
        if (r.length == 0) r.length = h.into;
        ++h.at;
        h.into = 0;
        h.frame = {};
        // A change from outside made here comes back with the state it left.
        const Kept* k = newest_kept_before(h.at);
        if (k && k->run == h.at) machine_copy_put(*k->state);
    }
    tell_changed();
    return HistoryOutcome::Done;
}

HistoryFigures history_figures() {
    HistoryFigures f;
    f.states = h.kept.size();
    f.runs = h.runs.size();
    f.bytes = f.states * sizeof(Machine) + f.runs * sizeof(Run) + sizeof(History);
    if (!h.kept.empty()) f.kept_t_states = age(h.kept.front().state->z80_state.t_states);
    return f;
}
