/*
 * Runs the recorders and the replay player from their menu commands. A recording command stops its
 * recorder when it runs, and otherwise asks for a file and starts it. Sound and replay share one
 * toggle driven by a table of functions, while video has its own because its start gives a reason
 * for failing. The item's check mark is set after each attempt, and the outcome goes to the status
 * line or an error box.
 */
#include "recording.h"

#include <string>

#include "capture.h"
#include "dialogs.h"
#include "menu.h"
#include "replay.h"
#include "screenshot.h"
#include "status.h"
#include "ui.h"
#include "window.h"
#ifdef ZILVART_VIDEO
#include "video_export.h"
#endif

namespace {

// Each name is kept from start to stop, because stopping tells only whether the file was saved,
// and the note then names the file.
std::string video_name, sound_name, replay_name;

void note_started(const char* what, const std::string& name) {
    status_note(std::string(what) + status_file_name(name));
}

void note_stopped(bool saved, const std::string& name) {
    status_note((saved ? "Mentve: " : "Sikertelen mentés: ") + status_file_name(name));
}

// A recorder that its menu item starts (asking for the file) and stops again.
struct Recorder {
    // Picks what ui_select_file asks for.
    FileKind kind;
    int command;
    // Text put straight before the file name in the status line, so it carries its own colon and
    // space.
    const char* started;
    bool (*running)();
    bool (*start)(const std::string& path);
    bool (*stop)();
};

// `name` changes only once a start has succeeded, so a cancelled choice or failed start leaves the
// former one. An empty choice means cancelled, and start is then not called.
void toggle(const Recorder& r, std::string& name) {
    if (r.running()) {
        note_stopped(r.stop(), name);
    } else if (const std::string chosen = ui_select_file(r.kind);
               !chosen.empty() && r.start(chosen)) {
        name = chosen;
        note_started(r.started, chosen);
    }
    // The mark comes from the recorder itself rather than from the path taken above, so a
    // cancelled or failed start leaves the item unchecked.
    window_check(r.command, r.running());
}

}  // namespace

void record_video_toggle() {
#ifdef ZILVART_VIDEO
    if (video_running()) {
        note_stopped(video_stop(), video_name);
        window_check(cmd::RecordVideo, false);
        return;
    }
    const std::string name = ui_select_file(FileKind::VideoSave);
    if (name.empty()) {
        window_check(cmd::RecordVideo, false);
        return;
    }
    switch (video_start(name)) {
        case VideoError::None:
            video_name = name;
            note_started("Videó felvétele: ", name);
            break;
        case VideoError::Kind:
            show_error("Videó .mp4, .mkv vagy .webm nevű fájlba vehető fel.");
            break;
        case VideoError::Encoder: show_error("A videó kódolói nem indíthatók."); break;
        case VideoError::Write: break;  // told with every other failed save
    }
    // Asked of the recorder, so one line serves the start that worked and those that failed.
    window_check(cmd::RecordVideo, video_running());
#else
    show_error("Ez a változat videót nem vesz fel.");
    window_check(cmd::RecordVideo, false);
#endif
}

void record_sound_toggle() {
    toggle({FileKind::SoundSave, cmd::RecordSound, "Hang felvétele: ", capture_sound_running,
            capture_sound_start, capture_sound_stop},
           sound_name);
}

void record_replay_toggle() {
    toggle({FileKind::ReplaySave, cmd::RecordReplay, "Visszajátszás felvétele: ", replay_recording,
            replay_record_start, replay_record_stop},
           replay_name);
}

void play_replay() {
    const std::string name = ui_select_file(FileKind::ReplayLoad);
    if (!name.empty()) play_replay_file(name);
}

// Also the way in for a replay named on the command line, which is why the name is a parameter and
// no dialog opens here.
void play_replay_file(const std::string& name) {
    std::string why;
    if (!replay_play_start(name, why)) {
        show_error("A visszajátszás nem indítható:\n" + why);
        return;
    }
    note_started("Visszajátszás: ", name);
}

void save_picture_as() {
    const std::string name = ui_select_file(FileKind::PictureSave);
    if (name.empty()) return;
    status_note(save_picture_to(name) ? "Kép mentve: " + status_file_name(name)
                                      : "A kép mentése sikertelen.");
}

// Does nothing unless a replay is being played. Diverged and Broken share one box, whose text
// comes from replay_play_problem(); a normal end gets only a status note.
void recording_before_frame() {
    if (!replay_playing()) return;
    switch (replay_play_next()) {
        case PlayState::Playing: return;
        case PlayState::Done: status_note("A visszajátszás véget ért."); return;
        case PlayState::Diverged:
        case PlayState::Broken:
            show_error("A visszajátszás megállt:\n" + replay_play_problem());
            return;
    }
}

// The stops are called without asking whether anything runs, and their results are dropped, so no
// note is shown for a file finished here.
void recording_shutdown() {
#ifdef ZILVART_VIDEO
    video_stop();
#endif
    capture_shutdown();
    replay_record_stop();
    replay_play_stop();
}
