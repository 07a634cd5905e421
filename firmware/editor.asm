; The line editor. Typing inserts at the cursor, the left arrow goes back over a
; character, INS opens a space and DEL closes one, ALT with the left arrow and the
; right arrow move, the up arrow fetches the previous line, the down arrow goes to
; the end, TAB inserts spaces to the next multiple of 8, F1 erases the line and F2
; clears the screen around it. A line longer than the rest of its row goes on at
; the start of the next, and the cursor follows it there: only BASIC's own prompt
; gives the room for that. The buffer (ED_BUF) always holds the line with its
; closing zero.
; Offers: getline, ed_edit, ed_collect (an output vector that adds to the line).
; Uses: RST 08 and RST 10, dispatch, print_str, wait_release.

; Prints the prompt at HL and edits a line on the rest of its row in LINE_BUF; the
; up arrow fetches LINE_HIST, where the line goes. In: HL. Out: HL = LINE_BUF,
; A = its length (Z for none); ED_LOST is not 0 when a typed character found no
; room.
getline:
        ld (ED_PROMPT),hl
        call print_str
        ld hl,LINE_BUF
        ld (ED_BUF),hl
        ld (hl),0
        ld hl,ed_hist
        ld (ED_RECALL),hl
        xor a
        ld (ED_LOST),a
        ld a,(CURX)
        ld b,a
        ld a,COLS - 2               ; the cursor may stand after the last character
        sub b
        jr nc,.room
        xor a
.room:  ld (ED_MAX),a
        xor a
        call ed_edit
        or a
        ret z
        ld de,LINE_HIST
        ld bc,LINE_MAX + 1
        ldir
        ld hl,LINE_BUF
        ld a,(ED_LEN)
        ret

; Edits the line in ED_BUF, printed first at the cursor, until Enter; the cursor
; starts at its end, or at its start when A is 0. In: ED_MAX, ED_RECALL,
; ED_PROMPT (for F2), ED_LOST as the line came; A. Out: HL = ED_BUF, A = the
; length.
ed_edit:
        push af
        call ed_show
        pop af
        or a
        call z,ed_home
.key:   rst 0x10
        cp CTL_CR
        jr z,ed_enter
        ld hl,.key
        push hl                     ; every handler returns to .key
        cp 0x20
        jp nc,ed_insert
        ld hl,ed_keys
        jp dispatch

; The editing keys and their handlers, for dispatch.
ed_keys:
        db K_BS
        dw ed_back
        db K_CLEFT
        dw ed_left
        db K_RIGHT
        dw ed_right
        db K_UP
        dw ed_recall
        db K_DOWN
        dw ed_end
        db K_INS
        dw ed_open
        db K_DEL
        dw ed_delete
        db CTL_TAB
        dw ed_tab
        db CTL_BELL
        dw ed_bell
        db K_F1
        dw ed_erase
        db K_F2
        dw ed_clear
        db 0

; Enter: the line ends and the cursor goes to the row after it. Out: as ed_edit's.
ed_enter:
        call ed_end
        ld a,(CURX)                 ; a line that filled its row has taken the next
        ld hl,ED_LEN
        or a
        jr nz,.cr
        or (hl)
        jr nz,.ended
.cr:    ld a,CTL_CR
        rst 8
.ended: call wait_release
        ld hl,(ED_BUF)
        ld a,(ED_LEN)
        ret

; HL = ED_BUF + ED_POS. Keeps BC, DE.
ed_at:
        ld a,(ED_POS)
; HL = ED_BUF + A. Keeps BC, DE (falls through from ed_at).
ed_index:
        ld hl,(ED_BUF)
        add a,l
        ld l,a
        ret nc
        inc h
        ret

; Prints the line in ED_BUF; the cursor and ED_POS end after it, ED_LEN is its
; length. Out: B = the length. Keeps C, DE.
ed_show:
        ld hl,(ED_BUF)
        ld b,0
.show:  ld a,(hl)
        or a
        jr z,.shown
        rst 8
        inc hl
        inc b
        jr .show
.shown: ld a,b
        ld (ED_LEN),a
        ld (ED_POS),a
        ret

; Through the output vector: A added to the end of the line in ED_BUF while there
; is room, ED_LOST set when there is none; codes below 0x20 are left out. Keeps
; every register.
ed_collect:
        cp 0x20
        ret c
        push af
        push bc
        push hl
        ld c,a
        call ed_room
        jr c,.add
        ld a,1
        ld (ED_LOST),a
        jr .added
.add:   call ed_index
        ld (hl),c
        inc hl
        ld (hl),0
        ld hl,ED_LEN
        inc (hl)
.added: pop hl
        pop bc
        pop af
        ret

; Carry clear when the line is full. Out: A = ED_LEN, B = ED_MAX. Keeps C,
; DE, HL.
ed_room:
        ld a,(ED_MAX)
        ld b,a
        ld a,(ED_LEN)
        cp b
        ret

; Inserts the character in A at the cursor and moves past it; on a full line it
; is lost, and ED_LOST says so. In: A.
ed_insert:
        ld c,a
        call ed_room
        jr c,.fits
        ld a,1
        ld (ED_LOST),a
        ret
.fits:
        ld hl,ED_POS
        sub (hl)
        inc a                       ; the rest of the line with its zero
        push bc
        ld c,a
        ld b,0
        ld a,(ED_LEN)
        call ed_index
        ld d,h
        ld e,l
        inc de
        lddr
        pop bc
        call ed_at
        ld (hl),c
        ld hl,ED_LEN
        inc (hl)
        call ed_redraw
        jr ed_right

; Prints the line from the cursor on and a space after it, then steps back.
; Keeps C, DE.
ed_redraw:
        call ed_at
        ld b,1
.text:  ld a,(hl)
        or a
        jr z,.tail
        rst 8
        inc hl
        inc b
        jr .text
.tail:  ld a,' '
        rst 8
        jp ed_lefts

; B times CTL_LEFT. In: B. Out: B = 0. Keeps C, DE, HL.
ed_lefts:
        ld a,CTL_LEFT
        rst 8
        djnz ed_lefts
        ret

; The cursor one character on, unless at the end. Keeps BC, DE.
ed_right:
        ld hl,ED_POS
        ld a,(ED_LEN)
        cp (hl)
        ret z
        inc (hl)
        ld a,CTL_RIGHT
        rst 8
        ret

; The cursor one character back, unless at the start. Keeps BC, DE.
ed_left:
        ld hl,ED_POS
        ld a,(hl)
        or a
        ret z
        dec (hl)
        ld a,CTL_LEFT
        rst 8
        ret

; DEL: removes the character under the cursor. In: the line (ED_BUF, ED_LEN,
; ED_POS). Out: ED_LEN.
ed_delete:
        ld a,(ED_LEN)
        ld hl,ED_POS
        sub (hl)
        ret z
        ld c,a
        ld b,0
        call ed_at
        ld d,h
        ld e,l
        inc hl
        ldir
        ld hl,ED_LEN
        dec (hl)
        jr ed_redraw

; The left arrow: back over the character before the cursor. In: the line. Out:
; ED_POS, ED_LEN.
ed_back:
        ld a,(ED_POS)
        or a
        ret z
        call ed_left
        jr ed_delete

; INS: a space under the cursor, which stays; nothing on a full line. In: the
; line, ED_MAX. Out: ED_LEN.
ed_open:
        call ed_room
        ret nc
        ld a,' '
        call ed_insert
        jr ed_left

; The down arrow: the cursor to the line's end. Keeps BC, DE.
ed_end:
        ld a,(ED_POS)
        ld hl,ED_LEN
        cp (hl)
        ret z
        call ed_right
        jr ed_end

; The cursor to the line's start. Keeps BC, DE.
ed_home:
        ld a,(ED_POS)
        or a
        ret z
        call ed_left
        jr ed_home

; F1: the line goes, the cursor returns to its start. In: the line. Out: ED_BUF
; empty, ED_LEN and ED_POS 0, A = 0.
ed_erase:
        call ed_home
        ld a,(ED_LEN)
        or a
        ret z
        ld b,a
        push bc
.blank: ld a,' '
        rst 8
        djnz .blank
        pop bc
        call ed_lefts
        xor a
        ld (ED_LEN),a
        ld hl,(ED_BUF)
        ld (hl),a
        ret

; The up arrow: the previous line again, as far as it fits, from the routine at
; ED_RECALL, which puts it into the empty ED_BUF (and may set ED_LOST when it
; did not fit). In: the line, ED_RECALL. Out: ED_LEN, ED_POS at its end, as
; ed_show's.
ed_recall:
        call ed_erase
        xor a
        ld (ED_LOST),a
        ld hl,(ED_RECALL)
        call .call
        jp ed_show
.call:  jp (hl)

; Recall for getline: LINE_HIST into ED_BUF, at most ED_MAX characters.
; Keeps C.
ed_hist:
        ld hl,LINE_HIST
        ld de,(ED_BUF)
        ld a,(ED_MAX)
        ld b,a
.copy:  ld a,(hl)
        inc b
        dec b
        jr nz,.take
        xor a                       ; no more room
.take:  ld (de),a
        or a
        ret z
        inc hl
        inc de
        dec b
        jr .copy

; TAB: spaces up to the next column that is a multiple of 8, as many as fit. In:
; the line, ED_MAX. Out: ED_LEN, ED_POS.
ed_tab:
        call ed_room
        ret nc
        ld a,' '
        call ed_insert
        ld a,(CURX)
        and 7
        jr nz,ed_tab
        ret

; BELL: the bell. Keeps BC, DE, HL.
ed_bell:
        ld a,CTL_BELL
        rst 8
        ret

; F2: a clear screen with the prompt and the line at the top, the cursor where it
; was in the line. In: the line, ED_PROMPT.
ed_clear:
        ld a,CTL_CLS
        rst 8
        ld hl,(ED_PROMPT)
        call print_str
        ld hl,(ED_BUF)
        call print_str
        ld a,(ED_LEN)
        ld hl,ED_POS
        sub (hl)
        ret z
        ld b,a
        jp ed_lefts
