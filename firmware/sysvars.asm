; Memory use of the system ROM. Everything the ROM keeps lives in 0x4000-0x41FF,
; which every memory map shows at the same place; user programs start at 0x4200.
; Offers: the addresses of the screen, the devices and the system variables, the
; character and key codes. Holds no code.

VRAM:           equ 0xF800          ; 32 rows of 64 character codes, row-major
VRAM_END:       equ 0x10000
COLS:           equ 64
ROWS:           equ 32

; The device page, read in the I/O map. Address bit 7 of any read sets the output
; level (loudspeaker and cassette): 0xE880 drives it high, 0xE800 low.
KBD_ROWS:       equ 0xE800          ; 16 rows of 4 keys, 0 = pressed
KBD_MODS:       equ 0xE802          ; bit 0 vertical blank, bits 1-3 SH, SH, ALT
LEVEL_HIGH:     equ 0xE880
LEVEL_LOW:      equ 0xE800
TAPE_IN:        equ 0xE883          ; bit 0 = cassette input

; Any OUT with port bit 7 set selects the I/O map (devices, video RAM), bit 7
; clear the RAM map (RAM over 0x8000-0xFFFF). Only the 64 KB machine switches.
PORT_IO_MAP:    equ 0xFF
PORT_RAM_MAP:   equ 0x7F

SYSVARS:        equ 0x4000
RAMTOP:         equ 0x4000          ; word: first address above RAM (0 = 64 KB)
CURX:           equ 0x4002          ; cursor column 0-63
CURY:           equ 0x4003          ; cursor row 0-31
KEY_LAST:       equ 0x4004          ; key number seen at the last scan, 0 = none
KEY_COUNT:      equ 0x4005          ; scans the key has been held
KEY_MODS:       equ 0x4006          ; modifier row at the last scan
VB_LAST:        equ 0x4007          ; vertical blank bit at the last poll
BLINK:          equ 0x4008          ; frames left in this cursor phase
CUR_SAVE:       equ 0x4009          ; character under the blinking cursor
CUR_SHOWN:      equ 0x400A          ; 1 while the cursor glyph is on screen
KEY_SCANS:      equ 0x400B          ; keyboard scans made, wrapping: one per key_frame
OUTVEC:         equ 0x400C          ; word: where every output byte goes
TAPE_POLL:      equ 0x400E          ; bytes since the tape search last looked at the keys
ED_LEN:         equ 0x400F          ; length of the line
ED_POS:         equ 0x4010          ; cursor index in the line
ED_MAX:         equ 0x4011          ; room on the row
ED_PROMPT:      equ 0x4012          ; word: prompt text, redrawn by F2
ED_LOST:        equ 0x402E          ; not 0 when the line had no room for a key
PARSE_PTR:      equ 0x4014          ; word: next character of the command line
DUMP_NEXT:      equ 0x4016          ; word: where a bare dump goes on
TAPE_SUM:       equ 0x4018          ; checksum of the recording in progress
TAPE_ADDR:      equ 0x401A          ; word: start address of a recording
TAPE_LEN:       equ 0x401C          ; word: its length
ARG1:           equ 0x401E          ; words: parsed command arguments
ARG2:           equ 0x4020
ARG3:           equ 0x4022
ARG_COUNT:      equ 0x4024
TAPE_FAIL:      equ 0x4026          ; word: where a load goes that cannot go on
TAPE_RUN:       equ 0x4028          ; word: 0xFF bytes in a row in the tape search
TONE_STEP:      equ 0x402A          ; word: a tone's fraction of a unit per half period
TONE_WAIT:      equ 0x402C          ; word: its wait loop units per half period
TAPE_POL:       equ 0x402F          ; bit 0: level of the gaps (1 turned over); 1-7: framing pulse - 44
TAPE_WANT:      equ 0x4030          ; name asked for by a load, zero-terminated
TAPE_NAME:      equ 0x4048          ; name of the recording, zero-terminated
NAME_MAX:       equ 16
LINE_HIST:      equ 0x4060          ; the last line entered, zero-terminated
LINE_BUF:       equ 0x40A0          ; the line being edited, zero-terminated
LINE_MAX:       equ 63
ED_BUF:         equ 0x40E0          ; word: the line being edited (LINE_BUF or a caller's)
ED_RECALL:      equ 0x40E2          ; word: what puts the previous line into it
FRAMES:         equ 0x40E4          ; word: frames seen since the cold start, wrapping
FRAME_VB:       equ 0x40E6          ; vertical blank bit when FRAMES last looked
LINE_CACHE:     equ 0x40E8          ; words: BASIC lines jumped to, by their numbers
LINE_SLOTS:     equ 8
        if (LINE_CACHE & 0xFF) + LINE_SLOTS * 2 > 0x100
        ds -1                       ; line_find keeps the high byte
        endif
ARG_SITE:       equ LINE_CACHE + LINE_SLOTS * 2   ; word: text of the last line number
ARG_LINE:       equ ARG_SITE + 2    ; word: the line it names
ARG_AFTER:      equ ARG_SITE + 4    ; word: the text after it
SYS_END:        equ 0x4100          ; variables end here, the stack follows
        if ARG_AFTER + 2 > SYS_END
        ds -1
        endif
STACK_TOP:      equ 0x4200
USER_RAM:       equ 0x4200

; Character codes that are not plain ASCII: the Hungarian letters sit at their
; Central European code page positions.
CH_AA:          equ 0xC1            ; Á
CH_EE:          equ 0xC9            ; É
CH_II:          equ 0xCD            ; Í
CH_OO:          equ 0xD3            ; Ó
CH_OE:          equ 0xD6            ; Ö
CH_OEE:         equ 0xD5            ; Ő
CH_UU:          equ 0xDA            ; Ú
CH_UE:          equ 0xDC            ; Ü
CH_UEE:         equ 0xDB            ; Ű
CH_aa:          equ 0xE1            ; á
CH_ee:          equ 0xE9            ; é
CH_ii:          equ 0xED            ; í
CH_oo:          equ 0xF3            ; ó
CH_oe:          equ 0xF6            ; ö
CH_oee:         equ 0xF5            ; ő
CH_uu:          equ 0xFA            ; ú
CH_ue:          equ 0xFC            ; ü
CH_uee:         equ 0xFB            ; ű
CH_CURSOR:      equ 0x7F
CH_MOSAIC:      equ 0x80            ; 0x80-0x8F: 2 x 2 blocks
CH_BOX:         equ 0x90            ; 0x90-0x9A: box drawing

; Output control codes. (z80asm reads a name like C_X as register C, so no name
; here starts with a register letter and an underscore.)
CTL_BELL:         equ 0x07
CTL_LEFT:         equ 0x08
CTL_TAB:          equ 0x09
CTL_DOWN:         equ 0x0A
CTL_UP:           equ 0x0B
CTL_CLS:          equ 0x0C
CTL_CR:           equ 0x0D
CTL_RIGHT:        equ 0x19

; Key codes beyond the printable characters and the control codes above.
K_BS:           equ 0x08            ; left arrow: back over the character
K_CLEFT:        equ 0x18            ; ALT + left arrow: cursor left
K_RIGHT:        equ 0x19
K_UP:           equ 0x1A
K_DOWN:         equ 0x1B
K_INS:          equ 0x1C
K_DEL:          equ 0x1D
K_F1:           equ 0x1E
K_F2:           equ 0x1F
