// host.h on the desktop: keys, clock, log, message boxes, file dialogs and the title.
// The wave device is in wave.cpp, presentation and the monitor's text in display.cpp.
#include <chrono>
#include <cstdio>
#include <thread>

#include "dialogs.h"
#include "host.h"
#include "keymap.h"
#include "logfile.h"
#include "window.h"

bool host_key_is_down(unsigned vk) {
    return keys_down(vk);
}
void host_key_set(unsigned vk, bool down) {
    keys_type(vk, down);
}
void host_key_release_all() {
    keys_release_all();
}

int64_t host_counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t host_counter_frequency() {
    return 1'000'000'000;
}
void host_sleep_until(int64_t counter) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(counter)));
}

void host_log(std::string_view text) {
    log_write(text);
}

void host_message_box(std::string_view text, std::string_view caption) {
    show_message(text, caption);
}

std::string host_choose_file(FileKind kind, bool save, std::string_view title,
                             std::string_view filters, RangeFields* range) {
    return choose_file(kind, save, title, filters, range);
}

void host_set_title(std::string_view title) {
    window_set_title(title);
}
