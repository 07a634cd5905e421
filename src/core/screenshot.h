// Screenshots: the frame buffer as a numbered one-bit bitmap in the current directory.
#pragma once

void save_bitmap();
