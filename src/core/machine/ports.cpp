// The ports. OUT 0x81 bit 0 selects the loadable character set. On the 64 KB machine
// bit 7 of any port number, IN or OUT, selects the map: set the I/O map, clear the RAM
// map. An IN reads 0xFF.
#include "ports.h"

#include "cpu.h"
#include "machine.h"
#include "memory.h"
#include "video.h"

namespace {

PortWatchHook port_hook = nullptr;

void select_map(uint8_t port) {
    if (machine.ram_mask != kRamMask64K) return;
    machine.ram_page = (port & 0x80) << 9;
    mem_refresh_pages();
}

}  // namespace

void ports_set_hook(PortWatchHook hook) {
    port_hook = hook;
}

void z80_run_starts() {
    mem_refresh_pages();
}

void z80_out(uint8_t port, uint8_t value) {
    if (port_hook) port_hook(port, value, true);
    if (port == 0x81) video_flip_charset(value & 1);
    select_map(port);
}

uint8_t z80_in(uint8_t port) {
    select_map(port);
    if (port_hook) port_hook(port, 0xFF, false);
    return 0xFF;
}
