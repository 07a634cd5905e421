// The status line under the picture: the tape, the speed, whether the machine runs, and
// what the last file action did.
#pragma once

#include <cstdint>
#include <string>

#include "tape.h"

enum class MachineState { Running, Paused, Monitor, Background };

struct StatusInfo {
    TapeStatus tape;
    uint32_t speed = 0;  // per cent; 0: not measured yet
    MachineState state = MachineState::Running;
    std::string last_action;
};

std::string status_text(const StatusInfo& info);
// The same in the status line's two sides: the tape and the last file action, which may
// be cut short to fit, and the speed and the machine's state, which always show whole.
struct StatusSides {
    std::string cut, whole;
};
StatusSides status_sides(const StatusInfo& info);
// The program's state now.
StatusInfo status_now();
MachineState machine_state();

// The result of a file action, shown until the next one.
void status_note(std::string text);
// The name the user knows a file by, for the notes and the status line.
std::string status_file_name(const std::string& path);
