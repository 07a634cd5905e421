; The keyboard: 16 rows of 4 keys at 0xE800-0xE80F, 0 = pressed, read in the I/O
; map. Keys are numbered from 0x28 over rows 0, 1 and 4 to 15, bit 0 first, so
; that the digits and six punctuation keys get their own ASCII codes; F1 and F2
; in row 3 get 0x25 and 0x26. Row 2 holds the two SH keys (bits 1, 2) and ALT
; (bit 3); 0xE802 also carries the vertical blank in bit 0, which paces the
; scanning: one scan per frame, a key is taken when two scans agree, and a held
; key repeats after REPEAT_DELAY frames every REPEAT_RATE frames.
; Offers: getkey (RST 10), key_poll (RST 18), key_frame, key_scan,
; key_translate, any_key, wait_frame, wait_release, frame_edge, frame_count,
; frame_turn, cursor_off, and the tables key_rows, keys_plain, keys_shifted,
; keys_alt that the emulator types from.
; Uses: cur_addr, click.

REPEAT_DELAY:   equ 25
REPEAT_RATE:    equ 4
BLINK_FRAMES:   equ 16
FIRST_KEY:      equ 0x24

; RST 10: waits for a key with the cursor blinking. A = its code. Keeps BC, DE, HL.
getkey:
        push bc
        push de
        push hl
        out (PORT_IO_MAP),a
        call cur_addr
        ld a,(hl)
        ld (CUR_SAVE),a
        ld (hl),CH_CURSOR
        ld a,1
        ld (CUR_SHOWN),a
        ld a,BLINK_FRAMES
        ld (BLINK),a
.wait:  call frame_edge
        jr z,.wait
        call key_frame
        or a
        jr nz,.got
        ld hl,BLINK
        dec (hl)
        jr nz,.wait
        ld (hl),BLINK_FRAMES
        call cur_addr
        ld a,(CUR_SHOWN)
        xor 1
        ld (CUR_SHOWN),a
        ld a,(CUR_SAVE)
        jr z,.show
        ld a,CH_CURSOR
.show:  ld (hl),a
        jr .wait
.got:   ld c,a
        call cursor_off
        ld a,c
        out (PORT_RAM_MAP),a
        pop hl
        pop de
        pop bc
        ret

; Puts back the character under the cursor if the cursor glyph is showing (in
; the I/O map). Keeps BC.
cursor_off:
        ld a,(CUR_SHOWN)
        dec a
        ret nz
        ld (CUR_SHOWN),a
        call cur_addr
        ld a,(CUR_SAVE)
        ld (hl),a
        ret

; RST 18: A = the code of a key taken since the last poll, or 0 (then Z). Scans
; at most once per frame, so it may be called as often as a program likes.
; Keeps BC, DE, HL.
key_poll:
        push bc
        push de
        push hl
        out (PORT_IO_MAP),a
        call frame_edge
        ld a,0
        call nz,key_frame
        out (PORT_RAM_MAP),a
        pop hl
        pop de
        pop bc
        or a
        ret

; Whether a frame has begun: the vertical blank bit has gone from 0 to 1 since
; the last call (read in the I/O map), whoever else counted the frame meanwhile
; (BASIC looks before every statement). Out: NZ once per frame. Destroys A, C,
; HL.
frame_edge:
        ld a,(KBD_MODS)
        and 1
        call frame_count
        ld hl,VB_LAST
        ld c,(hl)
        ld (hl),a
        cp c
        ret z
        or a
        ret

; FRAMES one on when the vertical blank bit A (0 or 1) has come on since it was
; last looked at: at every keyboard poll and before every BASIC statement.
; Keeps A, BC, DE.
frame_count:
        ld hl,FRAME_VB
        cp (hl)
        ret z
; The vertical blank bit A differs from FRAME_VB at HL, in bit 0 or in the mark
; a Reset puts in bit 7: A is kept there, and FRAMES counts one when the bit came
; on (then NZ, else Z). Keeps A, BC, DE (falls through from frame_count).
frame_turn:
        push bc
        ld c,a
        xor (hl)
        ld (hl),c
        rra                         ; carry: the bit changed, not only the mark
        ld a,c
        pop bc
        jr nc,.frame_turn_mark
        or a
        ret z
        ld hl,(FRAMES)
        inc hl
        ld (FRAMES),hl
        ret
.frame_turn_mark: cp a
        ret

; Waits for the next frame. Keeps BC, DE, HL; leaves the RAM map.
wait_frame:
        push bc
        push hl
        out (PORT_IO_MAP),a
.edge:  call frame_edge
        jr z,.edge
        out (PORT_RAM_MAP),a
        pop hl
        pop bc
        ret

; Waits until no key is down (a second at most) and forgets the key, so that the
; key which ended a line does not stop or repeat what follows. Out: A = 0.
; Keeps BC, DE, HL.
wait_release:
        push bc
        ld b,50
.up:    call any_key
        jr z,.gone
        call wait_frame
        djnz .up
.gone:  xor a
        ld (KEY_LAST),a
        ld (KEY_COUNT),a
        pop bc
        ret

; NZ when any key but SH and ALT is down. Quick enough to run between two bytes
; of a tape signal. Keeps BC, DE, HL; leaves the RAM map.
any_key:
        push hl
        out (PORT_IO_MAP),a
        ld hl,KBD_ROWS
        ld a,(hl)                   ; row 0
        inc l
        and (hl)                    ; row 1
        inc l
        inc l
        and (hl)                    ; row 3; row 2 holds the modifiers
        inc l
        and (hl)                    ; rows 4 to 15
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        inc l
        and (hl)
        out (PORT_RAM_MAP),a
        pop hl
        cpl
        and 0x0F
        ret

; One scan, in the I/O map: debouncing and repeat. A = a key code or 0. Counts
; itself in KEY_SCANS, so that whoever types at the machine from outside can tell
; when the keys it holds have been seen. Out: A. Destroys BC, DE, HL.
key_frame:
        call key_scan
        ld hl,KEY_SCANS
        inc (hl)
        ld hl,KEY_LAST
        cp (hl)
        jr z,.held
        ld (hl),a                   ; a change settles at the next scan
        xor a
        ld (KEY_COUNT),a
        ret
.held:  or a
        ret z
        ld hl,KEY_COUNT
        inc (hl)
        ld a,(hl)
        dec a
        jr z,.take
        cp REPEAT_DELAY - 1
        jr c,.none
        ld (hl),REPEAT_DELAY - REPEAT_RATE
.take:  ld a,(KEY_LAST)
        call key_translate
        or a
        ret z
        push af
        call click
        pop af
        ret
.none:  xor a
        ret

; The lowest key down. Out: A = its number, or 0. Destroys BC, DE, HL.
key_scan:
        ld hl,key_rows
.row:   ld a,(hl)
        inc a
        jr z,.nokey
        dec a
        inc hl
        ld e,a
        ld d,KBD_ROWS >> 8
        ld a,(de)
        ld c,(hl)
        inc hl
        ld b,4
.bit:   rra
        jr nc,.found
        inc c
        djnz .bit
        jr .row
.found: ld a,c
        ret
.nokey:  xor a
        ret

key_rows:                           ; row address, number of its bit 0
        db 0x00, 0x28, 0x01, 0x2C, 0x03, FIRST_KEY
        db 0x04, 0x30, 0x05, 0x34, 0x06, 0x38, 0x07, 0x3C
        db 0x08, 0x40, 0x09, 0x44, 0x0A, 0x48, 0x0B, 0x4C
        db 0x0C, 0x50, 0x0D, 0x54, 0x0E, 0x58, 0x0F, 0x5C
        db 0xFF

; A = key number, turned into a character code by SH and ALT (read in the I/O
; map). In: A. Out: A. Destroys BC, DE, HL.
key_translate:
        ld c,a
        ld a,(KBD_MODS)
        cpl
        ld b,a                      ; bits 1, 2: SH; bit 3: ALT
        bit 3,b
        jr z,.plain
        ld hl,keys_alt
.alt:   ld a,(hl)
        or a
        jr z,.plain                 ; no ALT meaning: as without ALT
        cp c
        jr z,.altkey
        inc hl
        inc hl
        inc hl
        jr .alt
.altkey:
        inc hl
        ld a,b
        and 6
        jr z,.pick
        inc hl
.pick:  ld a,(hl)
        ret
.plain: ld a,c
        sub FIRST_KEY
        ld e,a
        ld d,0
        ld hl,keys_plain
        ld a,b
        and 6
        jr z,.look
        ld hl,keys_shifted
.look:  add hl,de
        ld a,(hl)
        ret

keys_plain:
        db 0, K_F1, K_F2, 0
        db K_DOWN, K_UP, K_RIGHT, K_BS
        db ' ', CTL_CR, 0, 0
        db "0123456789:;,=.?"
        db "^A", CH_AA
        db "BCDE", CH_EE
        db "FGHIJKLMNO", CH_OO, CH_OE
        db "PQRSTU", CH_UE
        db "VWXYZ"
keys_shifted:
        db 0, K_F1, K_F2, 0
        db CTL_TAB, CTL_BELL, K_DEL, K_INS
        db ' ', CTL_CR, 0, 0
        db " !", 0x22
        db "#$%&", 0x27
        db "()*+<->/"
        db "@a", CH_aa
        db "bcde", CH_ee
        db "fghijklmno", CH_oo, CH_oe
        db "pqrstu", CH_ue
        db "vwxyz"
        if keys_shifted - keys_plain != 0x60 - FIRST_KEY
        ds -1                       ; one code per key number
        endif

keys_alt:                           ; key number, code, code with SH
        db 0x4B, CH_II, CH_ii       ; I: Í
        db 0x53, CH_OEE, CH_oee     ; Ö: Ő
        db 0x59, CH_UU, CH_uu       ; U: Ú
        db 0x5A, CH_UEE, CH_uee     ; Ü: Ű
        db 0x2B, K_CLEFT, K_CLEFT   ; left arrow: cursor left without deleting
        db 0x38, '[', '{'
        db 0x39, ']', '}'
        db 0x3D, '_', '_'
        db 0x3F, 0x5C, '|'
        db 0x40, '~', '`'
        db 0
