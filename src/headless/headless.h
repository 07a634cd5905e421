// Controls of the host without a window: what tests, benchmarks and the command-line
// runner use to play the user, the clock and the sound device.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host.h"

// Everything back to its start: keys up, real clock, a working sound device that
// finishes blocks at once, empty log, no message boxes, no file answers.
void headless_reset();

void headless_key_press(unsigned vk);
void headless_key_release(unsigned vk);

// A manual clock: host_counter() only moves by headless_clock_advance() and by the
// sleeps, so pacing runs in no time and exactly.
void headless_use_manual_clock(int64_t frequency);
void headless_clock_advance(int64_t ticks);
int headless_sleep_count();

// The wave device.
enum class WaveCall { Open, Close, Reset, Pause, Restart, GetPosition, Prepare, Unprepare, Write };
void headless_wave_fail(WaveCall call, int code);  // 0 makes the call work again
// With auto-complete on (the default) a queued block is done as soon as it is queued;
// off, blocks stay queued until headless_wave_finish() plays the oldest ones.
void headless_wave_auto_complete(bool on);
void headless_wave_finish(int blocks);
bool headless_wave_is_open();
bool headless_wave_paused();
int headless_wave_call_count(WaveCall call);
// While recording is on (off after a reset), every block queued on the device is kept,
// in order, as 16-bit samples.
void headless_wave_record(bool on);
const std::vector<std::vector<int16_t>>& headless_wave_blocks();
void headless_wave_clear_blocks();

std::string headless_log();
void headless_log_clear();

struct HeadlessMessage {
    std::string text;
    std::string caption;
};
const std::vector<HeadlessMessage>& headless_messages();

// File prompts are answered in order; an empty answer (or none left) is a cancel.
// The range answer, when given, replaces the fields' texts as the user would.
void headless_answer_file(const std::string& path);
// Answers every prompt of `kind` that finds the queue empty (an empty path stops it).
void headless_default_answer(FileKind kind, const std::string& path);
void headless_answer_range(const std::string& start, const std::string& end);
struct HeadlessFilePrompt {
    FileKind kind;
    bool save;
    std::string title;
    std::string filters;
    RangeFields range_shown;
};
const std::vector<HeadlessFilePrompt>& headless_file_prompts();

std::string headless_title();
int headless_frames_presented();

// The monitor view as text rows: a client area and font of a given size, and what was
// drawn into it (row = y / font height, column = x / font width).
void headless_monitor_setup(HostRect client, HostFontMetrics font);
const std::vector<std::string>& headless_monitor_rows();
const std::vector<int>& headless_monitor_lines();  // y of each rule drawn
