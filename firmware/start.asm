; Reset, the restart vectors, the NMI, cold and warm start.

        org 0x0000
reset:  di
        ld sp,STACK_TOP
        jp cold_start

        ds 0x0008 - $, 0xFF
; RST 08: send A through the output vector. Keeps every register.
rst_out:
        push hl
        ld hl,(OUTVEC)
        ex (sp),hl
        ret

        ds 0x0010 - $, 0xFF
; RST 10: wait for a key, with the cursor blinking; A = its code.
rst_key:
        jp getkey

        ds 0x0018 - $, 0xFF
; RST 18: one keyboard poll without waiting; A = a key code or 0.
rst_poll:
        jp key_poll

        ds 0x0020 - $, 0xFF
; RST 20: print the text at HL up to its zero; HL ends after the zero.
rst_print:
        jp print_str

        ds 0x0028 - $, 0xFF
; RST 28: back to the monitor prompt (resets the stack).
rst_monitor:
        jp monitor

        ds 0x0066 - $, 0xFF
; NMI, raised by the emulator's Reset command: stop whatever runs, keep memory.
nmi:    jp basic_nmi                ; BASIC decides how hard the stop is

cold_start:
        out (PORT_IO_MAP),a         ; the bank selection survives resets
        ld hl,SYSVARS
        ld de,SYSVARS + 1
        ld bc,SYS_END - SYSVARS - 1
        ld (hl),0
        ldir
        call sys_init
        call cls
        ld hl,msg_banner
        call print_str
        ld hl,(RAMTOP)
        ld a,h
        or a
        ld hl,msg_64k
        jr z,.size
        ld hl,msg_16k
.size:  call print_str
        ld hl,(RAMTOP)
        ld de,-USER_RAM
        add hl,de
        call print_dec
        ld hl,msg_free
        call print_str
        call alt_held               ; the help hint only where "?" is help
        ld hl,msg_help_hint
        call nz,print_str
        ld a,CTL_CR
        rst 8
        rst 8
        jp basic_start              ; ALT held: the monitor instead

; After an NMI the variables may hold anything a wild program left there.
warm_start:
        di
        ld sp,STACK_TOP
        out (PORT_IO_MAP),a
        call cursor_off
        call sys_init
        ld a,CTL_CR
        rst 8
        ld hl,msg_warm
        call print_str
        jp basic_warm               ; ALT held: the monitor instead

; The parts of the system state that every start sets afresh.
sys_init:
        ld hl,scr_out
        ld (OUTVEC),hl
        xor a
        ld (KEY_LAST),a
        ld (KEY_COUNT),a
        ld (CUR_SHOWN),a
        ld (LINE_HIST),a
        ld (ED_LEN),a
        ld (LINE_BUF),a
        ld a,(CURX)
        and COLS - 1
        ld (CURX),a
        ld a,(CURY)
        and ROWS - 1
        ld (CURY),a
        jp detect_ram

; RAMTOP = 0x8000 with 16 KB, 0 (top of the address space) with 64 KB. With 16 KB
; 0x8000 reads 0xFF whatever is written; with 64 KB the RAM map shows RAM there.
; The byte found there is put back.
detect_ram:
        out (PORT_RAM_MAP),a
        ld hl,0x8000
        ld a,(hl)
        ld b,a
        cpl
        ld (hl),a
        cp (hl)
        ld (hl),b
        ld hl,0x8000
        jr nz,.small
        ld hl,0
.small: ld (RAMTOP),hl
        ret

; Jumps to the handler of the code in A in the table at HL (code, address pairs,
; closed by 0); returns when the code is not there.
dispatch:
        ld b,a
.find:  ld a,(hl)
        inc hl
        or a
        ret z
        cp b
        jr z,.found
        inc hl
        inc hl
        jr .find
.found: ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld a,b
        jp (hl)
