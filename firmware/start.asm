; Reset, the restart vectors, the NMI, cold and warm start.
; Offers: the entry points RST 08-38 and 0x0066, cold_start, warm_start,
; dispatch; BASIC's text pointer (peekc, skip_next, getc, advance) and RST 30's
; expect, where RST 38 and RST 30 reach them; print_space, print_cr and
; BASIC's num_result in the gaps between the restarts.
; Uses: screen (cls, print_str, print_dec), keyboard (getkey, key_poll,
; cursor_off), the monitor, BASIC (basic_start, basic_warm, alt_held,
; basic_nmi, expect, TXT).

        org 0x0000
; Never returns: the cold start.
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
; RST 10: wait for a key, with the cursor blinking. Out: A = its code. Keeps
; BC, DE, HL.
rst_key:
        jp getkey

; The short routines fill the restarts' gaps.
; Prints a space. Keeps every register but A.
print_space:
        ld a,' '
        rst 8
        ret

        ds 0x0018 - $, 0xFF
; RST 18: one keyboard poll without waiting. Out: A = a key code, or 0 and Z.
; Keeps BC, DE, HL.
rst_poll:
        jp key_poll

; A new line. Keeps every register but A.
print_cr:
        ld a,CTL_CR
        rst 8
        ret

        ds 0x0020 - $, 0xFF
; RST 20: print the text at HL up to its zero. In: HL. Out: HL after the
; zero. Keeps BC, DE.
rst_print:
        jp print_str

; BASIC's number results: VTYPE 0. Keeps every register but A.
num_result:
        xor a
        ld (VTYPE),a
        ret

        ds 0x0028 - $, 0xFF
; RST 28: back to the monitor prompt (resets the stack). Never returns.
rst_monitor:
        jp monitor

        ds 0x0030 - $, 0xFF
; RST 30: the character in the byte after the RST must come next in BASIC's
; text (expect); returns past that byte. Keeps BC, DE, HL.
rst_expect:
        ex (sp),hl
        ld a,(hl)
        inc hl
        ex (sp),hl
        jp expect

        ds 0x0038 - $, 0xFF
; BASIC's text pointer TXT, here where RST 38 is peekc, the commonest call.
; RST 38, peekc: A = the next character at TXT that is not a space, TXT moved to
; it; Z at the end of the line. Keeps BC, DE, HL.
peekc:
        push hl
        ld hl,(TXT)
        ld a,(hl)
        cp ' '
        jr z,.peekc_sp
        pop hl
        or a
        ret
.peekc_sp:
        inc hl
        ld a,(hl)
        cp ' '
        jr z,.peekc_sp
        ld (TXT),hl
        pop hl
        or a
        ret
; TXT past the character there and the spaces after it: A = the next character,
; Z at the end of the line. Keeps BC, DE, HL.
skip_next:
        push hl
        ld hl,(TXT)
        jr .peekc_sp
; getc: as peekc, and TXT past the character. Keeps BC, DE, HL. Falls through
; into advance.
getc:
        rst 0x38
        ret z
; TXT one character on. Keeps every register but F.
advance:
        push hl
        ld hl,(TXT)
        inc hl
        ld (TXT),hl
        pop hl
        ret

        ds 0x0066 - $, 0xFF
; NMI, raised by the emulator's Reset command: stop whatever runs, keep memory.
; Keeps every register when it only asks BASIC to stop, else never returns.
nmi:    jp basic_nmi                ; BASIC decides how hard the stop is

; The cold start: clears the system variables, shows the banner, starts BASIC
; or the monitor. Never returns.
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
.size:  call print_msg
        ld hl,(RAMTOP)
        ld de,-USER_RAM
        add hl,de
        call print_dec
        ld hl,msg_free
        call print_msg
        call alt_held               ; the help hint only where "?" is help
        ld hl,msg_help_hint
        call nz,print_msg
        ld a,CTL_CR
        rst 8
        rst 8
        jp basic_start              ; ALT held: the monitor instead

; After an NMI the variables may hold anything a wild program left there.
; Never returns.
warm_start:
        di
        ld sp,STACK_TOP
        out (PORT_IO_MAP),a
        call cursor_off
        call sys_init
        ld a,CTL_CR
        rst 8
        ld hl,msg_warm
        call print_msg
        jp basic_warm               ; ALT held: the monitor instead

; The parts of the system state that every start sets afresh. Destroys AF,
; B, HL.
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
; The byte found there is put back. Out: RAMTOP. Destroys AF, B, HL; leaves the
; RAM map.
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
; closed by 0); returns when the code is not there. In: A, HL. Out: the
; handler's, which gets A and B = the code; else B = the code.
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

