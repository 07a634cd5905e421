// The machine's recent past, kept so that any moment of it can be gone back to exactly:
// a whole machine state every emulated second and after every change from outside,
// and between them each run of the processor (a frame, or a single step of the
// monitor) with the host keys held during it. Replaying the runs from a kept state
// gives the same machine again, instruction by instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "keyboard.h"
#include "machine.h"
#include "slices.h"

// At least this much of the past is kept while the machine runs.
inline constexpr uint32_t kHistorySeconds = 30;

// The machine becomes `copy`, a copy of the record taken earlier (`copy = machine`): the
// record is assigned, then what follows it (the processor's page tables, the key rows,
// the attached tapes' places) is brought up to date.
void machine_copy_put(const Machine& copy);

enum class HistoryOutcome {
    Done,     // the machine is where it was asked to go
    Partly,   // the past did not reach so far: the machine is at its oldest kept moment
    Nothing,  // nothing earlier (or later) is kept: the machine is as it was
    Failed,   // the runs did not replay as recorded: the machine is as it was, the past
              // forgotten
};

// Told of what the past records, for a replay being made.
struct HistoryListener {
    // A whole frame begins at its start, with the keys held for it.
    void (*frame_starts)(const HostKeys& keys);
    // The machine changed by anything but whole frames: a change from outside, a going
    // back or forward, a monitor step, a frame a stop cut short or the rest of one.
    void (*changed)();
};
// nullptr for none; the listener stays until taken away, power-on too.
void history_set_listener(const HistoryListener* listener);

// Program-start state: recording, nothing kept.
void history_power_on();
// Off forgets the past and keeps none until switched on again.
void history_set_enabled(bool on);
bool history_enabled();

// Before each frame's machine part runs (frame_emulate), with where it begins: fresh, or
// the rest of a frame a stop ended.
void history_frame_starts(const FrameStepper& from);
// Where the next frame begins when the machine stands in the recorded past (after going
// back): the frame it stands in or before goes on as it went, so that running on from
// here meets the same vertical blanks. False at the present.
bool history_frame_ahead(FrameStepper& frame);
// The frame just begun ended after `instructions` (a debugger stop).
void history_frame_cut(uint32_t instructions);
// The monitor's single step: one instruction. After a step back it is the next
// instruction of the past as it went, with the keys held then.
void history_step();
// After anything outside the runs changed the machine (a command, a loaded file):
// the past replays up to here and is never replayed across it. A going back from
// here can come forward again only up to here.
void history_mark();

// Back by whole emulated seconds, to the start of a frame (or monitor step). `gone`
// gets how many T-states back the machine went.
HistoryOutcome history_back_seconds(uint32_t seconds, uint32_t* gone = nullptr);
// Back to before the last instruction run.
HistoryOutcome history_back_instruction();
// Back to the latest moment before now, the start of an instruction, at which `wanted`
// holds (it looks at the machine and changes nothing); Nothing when none is kept.
HistoryOutcome history_back_to(const std::function<bool()>& wanted);
// The kept past run through again from its oldest moment up to the machine's position,
// instruction by instruction: `before` ahead of each, `after` once it has run. Where a
// change from outside (a command, a loaded file) made the machine other than its past
// ran to, `outside` is told once the machine is as the change left it. The machine ends as it was;
// Nothing when nothing is kept, Failed when the past did not replay as it went.
struct HistoryVisitor {
    std::function<void()> before, after, outside;
};
HistoryOutcome history_replay(const HistoryVisitor& visit);
// Forward again by one instruction of the past as it went.
HistoryOutcome history_forward_instruction();

struct HistoryFigures {
    size_t bytes = 0;            // memory the past takes
    size_t states = 0;           // whole machine states kept
    size_t runs = 0;             // frames and steps recorded
    uint32_t kept_t_states = 0;  // how far back the oldest kept moment lies
};
HistoryFigures history_figures();
