// The character display: video RAM through a character generator into the frame buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine.h"  // the screen's geometry and the frame buffer

// Program-start state of what the renderer keeps besides the record: nothing known drawn,
// the frame buffer not described.
void video_power_on();
void video_render(uint8_t* back_buffer, const uint8_t* video_ram);
// The same, redrawing only the rows whose codes changed since the last render into this
// buffer: everything again when the generator's contents, the column mode or the buffer
// changed, or after power-on.
void video_render_changes(uint8_t* back_buffer, const uint8_t* video_ram);
// The frame buffer was changed behind the renderer's back: the next render draws it whole.
void video_forget_drawn();
// The character generator in use: the built-in one or the loadable one, as
// machine.own_charset says.
const uint8_t* video_charset();
void video_flip_charset(int selector);
int video_set_charset(const std::string& path);
void video_reset();

// The frame buffer's description for hosts that show it as a device-independent bitmap:
// a 40-byte bitmap-info header and two palette entries.
struct BitmapInfo {
    std::array<uint8_t, 40> header;
    std::array<uint8_t, 8> palette;  // blue, green, red, reserved; entry 0 then entry 1
};
inline constexpr std::array<uint8_t, 8> CopyPalette = {0x00, 0x00, 0x00, 0x00,
                                                       0xFF, 0xFF, 0xFF, 0x00};
// Both null until video_describe_frame_buffer.
extern BitmapInfo* g_pBackHeader;
extern uint8_t* g_pBackPalette;
void video_describe_frame_buffer();
