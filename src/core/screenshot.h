// Screenshots: the frame buffer as a numbered one-bit bitmap in the current directory.
#pragma once

#include <string>

void save_bitmap();
// The same picture to a given path; 1 when it was written whole.
int save_bitmap_to(const std::string& path);
