; The screen: 64 x 32 characters at 0xF800, reached in the I/O map. scr_out is
; what the output vector normally holds.
; Offers: scr_out, cls, cur_addr, cell_addr, newline and the cursor moves,
; print_str, print_dec, print_hex16/8/4 (print_space and print_cr are in
; start.asm's gaps).
; Uses: dispatch, bell.

; Prints A or obeys it as a control code. Keeps every register; leaves the RAM map.
scr_out:
        push af
        push bc
        push de
        push hl
        out (PORT_IO_MAP),a
        call scr_put
        out (PORT_RAM_MAP),a
        pop hl
        pop de
        pop bc
        pop af
        ret

; scr_out in the I/O map: A printed at the cursor or obeyed. In: A.
scr_put:
        cp 0x20
        jr c,.ctrl
        ld c,a
        call cur_addr
        ld (hl),c
        jp cur_right
.ctrl:  ld hl,ctrl_table             ; codes not in the table print nothing
        jp dispatch

; The control codes scr_put obeys, for dispatch.
ctrl_table:
        db CTL_CR
        dw newline
        db CTL_LEFT
        dw cur_left
        db CTL_RIGHT
        dw cur_right
        db CTL_DOWN
        dw line_down
        db CTL_UP
        dw cur_up
        db CTL_CLS
        dw cls_io
        db CTL_TAB
        dw tab
        db CTL_BELL
        dw bell
        db 0

; CR: column 0 of the next row. Falls through into line_down.
newline:
        xor a
        ld (CURX),a
; The next row, scrolling at the bottom. Keeps BC, DE, HL unless it scrolls.
line_down:
        ld a,(CURY)
        inc a
        cp ROWS
        jr c,.down
        call scroll
        ld a,ROWS - 1
.down:  ld (CURY),a
        ret

; One column back, to the end of the row above from column 0. Keeps BC, DE,
; HL.
cur_left:
        ld a,(CURX)
        dec a
        jp p,.left
        ld a,(CURY)                 ; from column 0 to the end of the row above
        or a
        ret z
        dec a
        ld (CURY),a
        ld a,COLS - 1
.left:  ld (CURX),a
        ret

; One column on, to the next row after the last (newline). Keeps BC, DE, HL
; unless it scrolls.
cur_right:
        ld a,(CURX)
        inc a
        cp COLS
        jr nc,newline
        ld (CURX),a
        ret

; One row up, unless at the top. Keeps BC, DE, HL.
cur_up:
        ld a,(CURY)
        or a
        ret z
        dec a
        ld (CURY),a
        ret

; TAB: the next column that is a multiple of 8. Keeps BC, DE, HL unless it
; scrolls.
tab:
        ld a,(CURX)
        or 7
        inc a
        cp COLS
        jr nc,newline
        ld (CURX),a
        ret

; Clears the screen and puts the cursor top left (the CTL_CLS code). Out: A = 0.
cls:
        out (PORT_IO_MAP),a
        call cls_io
        out (PORT_RAM_MAP),a
        ret
; cls in the I/O map. Out: A = 0.
cls_io:
        ld hl,VRAM
        ld de,VRAM + 1
        ld bc,ROWS * COLS - 1
        ld (hl),' '
        ldir
        xor a
        ld (CURX),a
        ld (CURY),a
        ret

; Every row one up, the last one blank (in the I/O map). Keeps A.
scroll:
        ld hl,VRAM + COLS
        ld de,VRAM
        ld bc,(ROWS - 1) * COLS
        ldir
        ld h,d
        ld l,e
        inc de
        ld bc,COLS - 1
        ld (hl),' '
        ldir
        ret

; HL = video RAM address of the cursor cell. The masks keep a cursor that a
; program scribbled over inside the screen. Keeps BC. Falls through into
; cell_addr.
cur_addr:
        ld a,(CURX)
        and COLS - 1
        ld e,a
        ld a,(CURY)
; HL = video RAM address of row A (0-31, taken modulo 32) and column E (0-63).
; Keeps BC.
cell_addr:
        and ROWS - 1
        rrca                        ; row * 64: the row's high bits make the
        rrca                        ; high byte, its low two bits the top of the
        ld d,a                      ; low byte
        and 0x07
        or VRAM >> 8
        ld h,a
        ld a,d
        and 0xC0
        or e
        ld l,a
        ret

; Prints the text at HL up to its zero. In: HL. Out: HL after the zero, A = 0.
; Keeps BC, DE.
print_str:
        ld a,(hl)
        inc hl
        or a
        ret z
        rst 8
        jr print_str

; Prints HL (0 to 65535) in decimal without leading zeros. In: HL. Keeps BC,
; DE, HL.
print_dec:
        push hl
        push de
        push bc
        ld b,0                      ; 1 once a digit has been printed
        ld de,10000
        call .digit
        ld de,1000
        call .digit
        ld de,100
        call .digit
        ld de,10
        call .digit
        ld a,l
        add a,'0'
        rst 8
        pop bc
        pop de
        pop hl
        ret
.digit: ld a,'0' - 1
.sub:   inc a
        or a
        sbc hl,de
        jr nc,.sub
        add hl,de
        cp '0'
        jr nz,.put
        inc b
        dec b
        ret z                       ; still a leading zero
.put:   ld b,1
        rst 8
        ret

; Prints HL as four hexadecimal digits. In: HL. Keeps BC, DE, HL. Falls
; through into print_hex8 for the low byte.
print_hex16:
        ld a,h
        call print_hex8
        ld a,l
; Prints A as two hexadecimal digits. In: A. Keeps every register. Falls
; through into print_hex4 for the second.
print_hex8:
        push af
        rrca
        rrca
        rrca
        rrca
        call print_hex4
        pop af
; Prints the low four bits of A as a hexadecimal digit. Keeps every register
; (falls through from print_hex8).
print_hex4:
        push af
        and 0x0F
        add a,0x90                  ; 0-9 to '0'-'9', 10-15 to 'A'-'F'
        daa
        adc a,0x40
        daa
        rst 8
        pop af
        ret

