; The Zilvart 4 system ROM: 16 KB at 0x0000. Assembled with z80asm; the sources
; are split by concern and included here in address order.

        include "sysvars.asm"

        include "start.asm"         ; 0x0000: reset, restarts, NMI, start-up
        include "screen.asm"
        include "keyboard.asm"
        include "editor.asm"

        include "tape.asm"          ; 0x067C-0x06E7: fixed by the tape traps

        include "sound.asm"

        include "monitor.asm"
        include "tapecmd.asm"
        include "messages.asm"
        include "basic.asm"

rom_end:                            ; the rest is free for what comes next
        ds 0x4000 - $, 0xFF
