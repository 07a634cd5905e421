/*
 * Builds the Hungarian text of the status line from a snapshot of the tape, the measured speed,
 * the machine's state and the last note. status_now() takes the snapshot; status_text() and
 * status_sides() only format what they are given, through the same part helpers, so the single
 * line and the two sides agree. The note is the one thing kept here between calls.
 */
#include "status.h"

#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "desktop.h"
#include "frame.h"

namespace {

std::string last_action;

// An image that is not being recorded gets no motion word, since only a WAV tape tells rolling
// from standing.
std::string tape_part(const TapeStatus& t) {
    if (t.medium == TapeMedium::None) return "Nincs kazetta";
    std::string out = (t.medium == TapeMedium::Wav ? "WAV: " : "ZTP: ") + status_file_name(t.path);
    // A WAV tape played to its end plays nothing more, rolling or not.
    if (t.medium == TapeMedium::Wav && !t.recording && t.at_end)
        out += ", a végén";
    else if (t.medium == TapeMedium::Wav)
        out += t.rolling ? (t.recording ? ", felvétel" : ", lejátszás") : ", áll";
    else if (t.recording)
        out += ", felvétel";
    char at[64];
    // A sample rate of 0 would divide by zero, so the time is then left out and the sample count
    // still shows.
    if (t.medium == TapeMedium::Wav && t.sample_rate != 0) {
        // Tenths of a second with a decimal comma, as Hungarian writes them.
        const uint64_t tenths = t.byte * 10 / t.sample_rate;
        // Sample 66150 at 44100 Hz gives 15 tenths, shown as "1,5 mp".
        std::snprintf(at, sizeof at, ", %llu,%llu mp", static_cast<unsigned long long>(tenths / 10),
                      static_cast<unsigned long long>(tenths % 10));
        out += at;
    }
    // A WAV tape's place counts its samples, an image's its bytes.
    std::snprintf(at, sizeof at, ", %llu. %s", static_cast<unsigned long long>(t.byte),
                  t.medium == TapeMedium::Wav ? "minta" : "bájt");
    out += at;
    if (!t.playing.empty()) out += ", \"" + t.playing + "\"";
    return out;
}

const char* state_part(MachineState s) {
    switch (s) {
        case MachineState::Running: return "Fut";
        case MachineState::Paused: return "Szünet";
        case MachineState::Monitor: return "Monitor";
        case MachineState::Background: return "Háttérben: áll";
    }
    return "";
}

// Empty means no speed to show; both callers then drop the gap too.
std::string speed_part(const StatusInfo& info) {
    // A speed measured before the machine stopped says nothing of now.
    if (info.speed == 0 || info.state != MachineState::Running) return {};
    return "Sebesség: " + std::to_string(info.speed) + "%";
}

constexpr const char* kGap = "   |   ";

}  // namespace

std::string status_text(const StatusInfo& info) {
    std::string out = tape_part(info.tape);
    if (const std::string speed = speed_part(info); !speed.empty()) out += kGap + speed;
    out += kGap + std::string(state_part(info.state));
    if (!info.last_action.empty()) out += kGap + info.last_action;
    return out;
}

// The speed goes in front of the state, as in "Sebesség: 100%   |   Fut".
StatusSides status_sides(const StatusInfo& info) {
    StatusSides s{tape_part(info.tape), state_part(info.state)};
    if (!info.last_action.empty()) s.cut += kGap + info.last_action;
    if (const std::string speed = speed_part(info); !speed.empty())
        s.whole = speed + kGap + s.whole;
    return s;
}

MachineState machine_state() {
    // The order decides when several hold: a paused machine in the background reads "Szünet".
    if (g_bDebug) return MachineState::Monitor;
    if (g_bPaused) return MachineState::Paused;
    if (!g_bActive) return MachineState::Background;
    return MachineState::Running;
}

StatusInfo status_now() {
    return {tape_status(), frame_measured_speed(), machine_state(), last_action};
}

// An empty text takes the note off the line.
void status_note(std::string text) {
    last_action = std::move(text);
}

std::string status_file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}
