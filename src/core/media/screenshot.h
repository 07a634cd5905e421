// Screenshots: the frame buffer as a numbered one-bit bitmap in a folder,
// or as a PNG picture.
#pragma once

#include <cstdint>
#include <string>

// The PNG picture's pixels for each of the screen's.
inline constexpr int kPngScaleX = 2;
inline constexpr int kPngScaleY = 3;

// The first free name of zilvart0000.bmp, zilvart0001.bmp, ... in `folder` ("." the
// current one); the path written, empty when no picture was saved.
std::string save_bitmap(const std::string& folder);
// The picture as the window shows it (save_png_to) under the first free name of
// zilvart0000.png, zilvart0001.png, ... in `folder`: what F2 keeps. The path written,
// empty when no picture was saved.
std::string save_screenshot(const std::string& folder);
// The same picture to a given path; 1 when it was written whole.
int save_bitmap_to(const std::string& path);

// The picture as the window shows it, in the 4:3 of the screen, each pixel a whole
// number of pixels wide and high (1024 x 768) so that it stays sharp; a one-bit PNG.
// 1 when it was written whole.
int save_png_to(const std::string& path);
// The picture as shown into `pixels`, one byte a pixel (`dark` or `lit`), each of the
// screen's pixels `scale_x` wide and `scale_y` high, `stride` bytes a row.
void picture_as_shown(uint8_t* pixels, int stride, int scale_x, int scale_y, uint8_t dark,
                      uint8_t lit);

// PNG when the name ends in .png (in any case), the bitmap otherwise.
int save_picture_to(const std::string& path);
bool picture_is_png(const std::string& path);
