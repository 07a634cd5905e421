// The character display: video RAM through a character generator into the frame buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kScreenWidth = 512;
inline constexpr int kScreenHeight = 256;
inline constexpr int kFrameBufferBytes = kScreenWidth / 8 * kScreenHeight;

extern int single_dotclk;  // 1: 32-column mode
extern std::array<uint8_t, 0x800> custom_charset;
extern const uint8_t* charset;

// Program-start state: built-in set selected, loadable set zero, 64 columns.
void video_power_on();
void video_render(uint8_t* back_buffer, const uint8_t* video_ram);
// The same, redrawing only the rows whose codes changed since the last render into this
// buffer: everything again when the generator's contents, the column mode or the buffer
// changed, or after power-on.
void video_render_changes(uint8_t* back_buffer, const uint8_t* video_ram);
// The frame buffer was changed behind the renderer's back: the next render draws it whole.
void video_forget_drawn();
void video_flip_charset(int selector);
int video_set_charset(const std::string& path);
void video_reset();
