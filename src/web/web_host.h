// What the page's commands need of its host beyond host.h.
#pragma once

#include <string>

// The file the latest SAVE to tape records into, empty before the first.
const std::string& web_host_recording();
// Draws the frame buffer again, changed or not.
void web_host_redraw();
// While the machine runs at full speed nothing is heard and only the last frame of
// each burst is drawn: sound blocks count as played at once, frames wait for the redraw.
void web_host_set_fast(bool fast);
