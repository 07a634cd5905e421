// Screenshots: the frame buffer as a numbered one-bit bitmap in the current directory.
#pragma once

#include <string>

// The name written, empty when no picture was saved.
std::string save_bitmap();
// The same picture to a given path; 1 when it was written whole.
int save_bitmap_to(const std::string& path);
