; BASIC: a line editor for numbered program lines, the program store with its
; keywords as tokens, and the loop that runs statements. Numbers are whole (16
; bits with sign) or floating (basic_float.asm); texts up to 255 characters.
; Offers: basic_start, basic_warm, basic_nmi, alt_held (for start.asm), the
; prompt loop (bas_ready, bas_check, fresh_row), the program's memory (do_new,
; clear_all, free_bytes, check_top), tokenize, the program store (find_line,
; find_line_at, line_of, put_line), the statement loop (exec_stmt, go_line,
; stmt_done, do_break, bas_stop), the errors (err_..., bas_error) and the little
; readers the other BASIC files share (expect, is_digit, is_alpha, skip_spaces,
; parse_dec, parse_hex, num_get, upcase).
; Uses: the firmware's screen, keyboard, editor, mem_move and monitor; the
; basic_*.asm files it includes.

        include "basic_vars.asm"

; Hand-over from the cold start. ALT held at start goes to the monitor instead.
; Never returns: ends in the prompt loop, or in the monitor.
basic_start:
        call alt_held
        jp nz,monitor
        call bas_cold
        ld hl,msg_bas_banner
        call print_str
        call free_bytes
        call print_dec
        ld hl,msg_bas_free
        call print_msg
        jp bas_ready

; After the warm start (a Reset) and from the monitor. A program stopped in the
; middle of a statement may go on with CONT from that statement. Never returns:
; ends in the prompt loop, through the stop report when a program ran.
basic_warm:
        call alt_held
        jp nz,monitor
        ld sp,BAS_STACK
        call prompt_plain
        call bas_check
        ld a,(RUN_STATE)
        rra
        jp nc,bas_ready
        ld hl,(STMT_TXT)
        ld (TXT),hl
        call line_of
        ld (CUR_LINE),hl
        ld hl,msg_stopped
        jp bas_stop

; The NMI. While statements run in BASIC's own code the Reset only asks them to
; stop at the next statement; a second Reset, or one that comes while they wait
; for a key, the tape or machine code, stops at once through the warm start.
; Keeps every register when it returns; the hard stop never returns.
basic_nmi:
        push af
        ld a,(RUN_STATE)
        cp 1
        jr nz,.basic_nmi_hard
        ld a,(BRK_FLAG)
        or a
        jr nz,.basic_nmi_hard
        inc a
        ld (BRK_FLAG),a
        ld a,(FRAME_VB)             ; the statements' frame check sees it
        or 0x80
        ld (FRAME_VB),a
        pop af
        retn
.basic_nmi_hard:  pop af
        jp warm_start

; NZ while ALT is held. Out: NZ and A = 8 while it is held, Z and A = 0 when
; not. Keeps BC, DE, HL.
alt_held:
        out (PORT_IO_MAP),a
        ld a,(KBD_MODS)
        out (PORT_RAM_MAP),a
        cpl
        and 8
        ret

; Memory top for this RAM size, an empty program. Falls through into do_new.
bas_cold:
        call prompt_plain
        call set_memtop
        ld hl,1
        ld (SEED),hl
; NEW: an empty program. Falls through into clear_all.
do_new:
        ld hl,PROG_START
        ld (hl),0
        inc hl
        ld (PROG_END),hl
; Every variable, array and FN gone, READ from the first DATA. Falls through
; into reset_stacks.
clear_all:
        ld hl,IVARS                 ; a cell a step, as faster than LDIR: a line
        xor a                       ; typed into a program goes in within a frame
        ld b,26
.clear_all_cell:
        ld (hl),a
        inc l                       ; IVARS lie in one page
        ld (hl),a
        inc l
        ld (hl),a
        inc l
        ld (hl),a
        inc l
        djnz .clear_all_cell
        ld hl,(PROG_END)
        ld d,h
        ld e,l
        inc de
        ld c,STR_HEADS - 1
        ld (hl),b
        ldir
        ld (STR_END),de
        ld (ARR_END),de
        ld hl,(RAM_LIMIT)
        ld (MEMTOP),hl
        ld hl,STR_HEADS
        ld (STR_COUNT),hl
        ld a,52                     ; after A() to Z() and A$() to Z$()
        ld (NEXT_ID),a
        ld hl,DATA_PTR
        ld de,DATA_PTR + 1
        ld bc,FN_DEFS_END - DATA_PTR - 1
        ld (hl),b
        ldir
        call line_forget
; No loop, no GOSUB, nothing for CONT. Destroys HL.
reset_stacks:
        ld hl,FOR_STACK
        ld (FOR_SP),hl
        ld hl,GOSUB_STACK
        ld (GOSUB_SP),hl
        ld hl,0
        ld (CONT_LINE),hl
        ret

; A loop or GOSUB begun in a typed line lives while that line runs: at the
; prompt it ends, with those begun after it. A stopped program's own stay for
; CONT. In: FOR_SP, GOSUB_SP. Out: both cut back. Destroys AF, BC, DE, HL.
drop_typed:
        ld hl,(FOR_SP)
        ld de,FOR_LINE
        add hl,de
        ld de,FOR_STACK + FOR_LINE
        ld c,FOR_FRAME
        call typed_frame
        ld de,-FOR_LINE
        add hl,de
        ld (FOR_SP),hl
        ld hl,(GOSUB_SP)            ; a GOSUB's line comes first
        ld de,GOSUB_STACK
        ld c,4
        call typed_frame
        ld (GOSUB_SP),hl
        ret

; HL = the line of the first frame from DE on whose line is 0 (a typed line),
; or HL, past the last, when there is none. C = the frame's size.
; In: DE, HL, C. Out: HL; DE = the HL given, B = 0. Keeps C.
typed_frame:
        ld b,0
.typed_frame_walk: ex de,hl
        or a
        sbc hl,de
        add hl,de
        ret z
        ld a,(hl)
        inc hl
        or (hl)
        dec hl
        ret z
        add hl,bc
        ex de,hl
        jr .typed_frame_walk

; Every slot of the line cache at the first line, which stands for itself, and
; no line number's place known: after any change to the program's text. Keeps DE.
line_forget:
        ld hl,0
        ld (ARG_SITE),hl
        ld hl,LINE_CACHE
        ld b,LINE_SLOTS
.line_forget_slot: ld (hl),PROG_START & 0xFF
        inc hl
        ld (hl),PROG_START >> 8
        inc hl
        djnz .line_forget_slot
        ret

; RAM_LIMIT for this RAM size. In: RAMTOP. Out: RAM_LIMIT, HL = it.
; Keeps BC, DE.
set_memtop:
        ld hl,(RAMTOP)
        ld a,h
        or l
        jr nz,.set_memtop_set
        ld hl,MEM_TOP_64K
.set_memtop_set:   ld (RAM_LIMIT),hl
        ret

; HL = bytes free for program and variables. Out: HL. Keeps A, BC.
free_bytes:
        ld hl,(MEMTOP)
        ld de,(ARR_END)
        or a
        sbc hl,de
        ret

; After a Reset or the monitor the pointers may hold anything: a program whose
; areas are not in order is dropped. Destroys AF, BC, DE, HL; a dropped
; program never returns: it ends in bas_ready, with SP reset.
bas_check:
        call line_forget            ; the monitor may have changed the lines
        call set_memtop
        call prog_adopt             ; lines loaded by the monitor stay
        ld hl,PROG_START + 1
        ld de,(PROG_END)
        call .bas_check_order
        ld hl,(PROG_END)
        dec hl
        ld a,(hl)
        or a
        jr nz,.bas_check_bad
        ld de,STR_HEADS + 1
        add hl,de
        ld de,(STR_END)
        call .bas_check_order
        ld hl,(STR_END)
        ld de,(ARR_END)
        call .bas_check_order
        ld hl,(ARR_END)
        ld de,(MEMTOP)
        call .bas_check_order
        ld hl,(MEMTOP)
        ld de,(RAM_LIMIT)
        call .bas_check_order
        ld hl,FOR_STACK
        ld de,(FOR_SP)
        call .bas_check_order
        ld hl,(FOR_SP)
        ld de,FOR_STACK + FOR_DEPTH * FOR_FRAME
        call .bas_check_order
        ld hl,GOSUB_STACK
        ld de,(GOSUB_SP)
        call .bas_check_order
        ld hl,(GOSUB_SP)
        ld de,GOSUB_STACK + GOSUB_DEPTH * 4
.bas_check_order: ex de,hl                    ; fine when HL <= DE
        or a
        sbc hl,de
        ret nc
.bas_check_bad:   ld sp,BAS_STACK
        call bas_cold
        jr bas_ready

; The prompt loop. Never returns; SP is reset.
bas_ready:
        ld sp,BAS_STACK
        xor a
        ld (RUN_STATE),a
        ld (BRK_FLAG),a
        ld h,a
        ld l,a
        ld (CUR_LINE),hl
        ld hl,scr_out
        ld (OUTVEC),hl
        call drop_typed
        call wait_release           ; a key a program read is not typed here
; The prompt again after a stored line: the editor saw its Enter let go, so a key
; down now is the next line's first. Falls through from bas_ready.
bas_prompt:
        call fresh_row
.bas_prompt_line: call bas_getline
        jr z,.bas_prompt_line
        ld a,(ED_LOST)
        or a
        jp nz,err_longline
        call tokenize
        ld hl,(LINE_NUM)
        ld a,h
        or l
        jr nz,store_line
        ld a,1
        ld (RUN_STATE),a
        ld hl,TOKBUF + 3
        ld (TXT),hl
        jp exec_stmt

; The line refused at Enter stays in TOKBUF as it was typed, marked by a length
; of 1, for the up arrow. Keeps HL.
keep_refused:
        push hl
        ld hl,BAS_LINE
        ld de,TOKBUF + 1
        ld bc,BAS_LINE_MAX + 1
        ldir
        pop hl
        ld a,1
        ld (TOKBUF),a
        ret

; A new row unless the cursor is at the start of one. Keeps BC, DE, HL.
fresh_row:
        ld a,(CURX)
        or a
        ret z
        jp print_cr

; The line in TOKBUF replaces the one with its number; a bare number deletes it.
; In: TOKBUF, LINE_NUM. Never returns: ends in bas_prompt.
store_line:
        ld de,(LINE_NUM)
        call find_line
        ld c,0
        jr nz,.store_line_new
        ld c,(hl)                   ; the old line's length
.store_line_new: ld a,(TOKBUF)
        cp 5
        jr nc,.store_line_put
        xor a                       ; a bare number puts nothing in
.store_line_put: ld b,a
        call put_line
        call auto_step
        call clear_all
        out (PORT_IO_MAP),a         ; a key pressed while the line went in counts as
        call key_frame              ; seen once: the editor's first scan takes it
        out (PORT_RAM_MAP),a
        jr bas_prompt

; HL = the first line numbered DE or above, or the end mark; Z when it is DE.
; Keeps DE. Falls through into find_line_at.
find_line:
        ld hl,PROG_START
; As find_line, looking from the line at HL on. Keeps DE.
find_line_at:
        ld b,0
.find_line_walk:  ld a,(hl)
        or a
        jr z,.find_line_none
        ld c,a
        inc hl
        inc hl
        ld a,(hl)                   ; the high byte tells most lines apart
        cp d
        jr nc,.find_line_high
.find_line_next:  dec hl
.find_line_skip:  dec hl
        add hl,bc
        jr .find_line_walk
.find_line_high:  jr nz,.find_line_above
        dec hl
        ld a,(hl)
        cp e
        jr c,.find_line_skip
        dec hl                      ; Z when it is the one
        ret
.find_line_above: dec hl
        dec hl
        ret
.find_line_none:  or 1
        ret

; HL = the line that holds the text at HL, or 0 when the text is no program
; line's (a typed line). In: HL. Out: HL; DE = the HL given.
line_of:
        ex de,hl
        ld hl,PROG_START - 1
        or a
        sbc hl,de
        ld hl,0
        ret nc                      ; before the program
        ld hl,PROG_START
.line_of_walk:   ld a,(hl)
        or a
        jr z,.line_of_none
        ld c,a
        ld b,0
        add hl,bc
        push hl
        scf
        sbc hl,de                   ; the text before the next line?
        pop hl
        jr c,.line_of_walk
        sbc hl,bc
        ret
.line_of_none:   ld h,a
        ld l,a
        ret

; The C bytes at HL (a line, or none) become the first B bytes of TOKBUF: the
; lines after them move once, by the difference. In: HL, B, C, TOKBUF.
; Out: PROG_END. Destroys AF, BC, DE, HL; no room ends in err_memory.
put_line:
        ld (W1),hl
        ld a,b
        ld (W2),a
        xor a
        ld (W2 + 1),a
        ld b,a
        add hl,bc
        push hl                     ; the lines after the old one
        ld hl,(PROG_END)
        or a
        sbc hl,bc
        ld bc,(W2)
        add hl,bc                   ; the new end
        push hl
        ld de,STR_HEADS
        add hl,de
        call check_top
        pop hl
        ld de,(PROG_END)
        ld (PROG_END),hl
        ex de,hl
        pop de
        or a
        sbc hl,de
        ld b,h
        ld c,l                      ; BC = the bytes after the old line
        ld hl,(W1)
        push de
        ld de,(W2)
        add hl,de
        ex de,hl                    ; DE = where they go
        pop hl
        call mem_move
        ld hl,TOKBUF
        ld de,(W1)
        ld bc,(W2)
        ld a,b
        or c
        ret z
        ldir
        ret

; An error unless HL <= MEMTOP. Keeps BC, DE, HL.
check_top:
        push de
        push hl
        ex de,hl
        ld hl,(MEMTOP)
        or a
        sbc hl,de
        pop hl
        pop de
        ret nc
        jp err_memory

; BAS_LINE into TOKBUF: its number into LINE_NUM (0 for none), keywords outside
; quotes turned into tokens, the rest of a REM or DATA kept as typed. A keyword
; counts where a name could start, not inside one: SCORE is a name, TOTAL is TO
; and TAL. In a program line each number (and &hex) gets its value in front of
; its digits (num_put), when there is room for it. In: BAS_LINE, ED_LEN.
; Out: TOKBUF, LINE_NUM. Destroys AF, BC, DE, HL; a line it cannot take ends in
; an error.
tokenize:
        xor a                       ; no line for the recall until it is taken or
        ld (TOKBUF),a               ; refused
        ld (TOKBUF + 2),a           ; fraction_call looks back no further
        ld hl,BAS_LINE
        call skip_spaces
        ld de,0
        call is_digit
        jr nc,.tokenize_nonum
        call parse_dec
        jp c,err_linenum
        ld a,d
        or e
        jp z,err_linenum
        bit 7,d
        jp nz,err_linenum
        call skip_spaces
.tokenize_nonum: ld (LINE_NUM),de
        push hl
        ld a,d
        or e
        ld de,-0x4000               ; a typed command has no values put in
        jr z,.tokenize_room
        ld a,(ED_LEN)               ; the room: a value and the rest of the input
        cpl                         ; from its digits on must fit after the output
        ld e,a
        ld d,0xFF                   ; DE = -(the length + its zero)
        ld hl,TOKBUF + TOK_LIMIT - NUM_SIZE - BAS_LINE
        add hl,de
        ex de,hl
.tokenize_room:  ld (TOK_ROOM),de
        pop hl
        ld de,TOKBUF + 3
.tokenize_loop:  ld a,(hl)                   ; capitals first, then digits and signs
        cp 'A'
        jr c,.tokenize_sign
        cp 'Z' + 1
        jp c,.tokenize_word
        cp 0x80
        jp nc,err_syntax
        cp 'a'
        jr c,.tokenize_raw          ; a sign among the letters, as typed
        cp 'z' + 1
        jr nc,.tokenize_raw
        sub 0x20
        jp .tokenize_word
.tokenize_sign:  cp '0'
        jr c,.tokenize_other
        cp '9' + 1
        jr c,.tokenize_dec
        cp '?'
        jr nz,.tokenize_raw
        ld a,TK_PRINT
        jr .tokenize_raw
.tokenize_other: cp '('                      ; the operators go as typed at once
        jp c,.tokenize_low
        jr z,.tokenize_paren
        cp '.'
        jr z,.tokenize_point
.tokenize_raw:   ld (de),a
        inc de
        inc hl
        jp .tokenize_loop
.tokenize_paren: call fraction_call
        ld a,'('
        jr .tokenize_raw
.tokenize_point: ld (W2),hl                  ; .5: its characters as typed
        push de
        jr .tokenize_float
.tokenize_nsign: cp '('                      ; after a name, as .tokenize_other but
        jr c,.tokenize_low          ; without the point, as names come often
        jr z,.tokenize_paren
        ld (de),a
        inc de
        inc hl
        jp .tokenize_loop
.tokenize_dec:   ld (W2),hl
        push de
        ex de,hl
        or a
        sbc hl,de                   ; the output's lead on the input
        ld bc,(TOK_ROOM)
        ld a,c
        sub l
        ld a,b
        sbc a,h
        ex de,hl
        jp m,.tokenize_digits       ; no room for a value
        call parse_dec
        ld a,0
        jr c,.tokenize_big
        ld a,(hl)
        cp '.'
        jr z,.tokenize_float
        call num_exp
        ld a,0
        jr z,.tokenize_val          ; 1E3: as typed, read when it runs
        bit 7,d
        jr nz,.tokenize_val         ; -32768 is read from its digits
        inc a
        jr .tokenize_val
.tokenize_big:   ld a,(hl)                   ; too large: the digits as typed
        call is_digit
        jr nc,.tokenize_float
        inc hl
        jr .tokenize_big
.tokenize_float: ld hl,(W2)                  ; a fraction or a large number: as
.tokenize_fch:   ld a,(hl)                   ; typed, read when it runs
        cp '.'
        jr z,.tokenize_fnext
        call is_digit
        jr nc,.tokenize_fexp
.tokenize_fnext: inc hl
        jr .tokenize_fch
.tokenize_fexp:  call num_exp
        xor a
        jr .tokenize_val
.tokenize_digits: pop de                     ; the digits as typed
.tokenize_digit: ld a,(hl)
        ld (de),a
        inc de
        inc hl
        ld a,(hl)
        sub '0'
        cp 10
        jr c,.tokenize_digit
        jp .tokenize_loop
.tokenize_low:   cp '"'
        jp z,.tokenize_quote
        cp '&'
        jr z,.tokenize_hex
        or a
        jp nz,.tokenize_raw
        jp .tokenize_end
.tokenize_hex:   ld (W2),hl                  ; &F800: its letters are digits
        push de
        call parse_hex
.tokenize_val:   ld (W1),de
        pop de
        call num_put
        jp .tokenize_loop
.tokenize_word:  ld (de),a                   ; a name's first letter, or the token's place
        push de                     ; only the keywords of the first letter are tried,
        add a,a                     ; in order, until one comes after the typed letters
        add a,(kw_index - 2 * 'A') & 0xFF
        ld e,a
        adc a,(kw_index - 2 * 'A') >> 8
        sub e
        ld d,a
        ld a,(de)
        inc de
        ex de,hl
        ld h,(hl)
        ld l,a
        ex de,hl                    ; DE = the letter's list
        inc hl
        ld a,(hl)
        cp 'a'
        jr c,.tokenize_kw_c2
        sub 0x20                    ; in capitals; no other code meets a letter
.tokenize_kw_c2:    ld b,a
.tokenize_kw_entry: ld a,(de)
        cp b
        jr z,.tokenize_kw_same
        jr nc,.tokenize_kw_none        ; past the typed word (or the list's 0xFF)
.tokenize_kw_next:  inc de
        ld a,(de)
        inc a
        add a,e
        ld e,a
        jr nc,.tokenize_kw_entry
        inc d
        jr .tokenize_kw_entry
.tokenize_kw_same:  push hl
        ex de,hl                    ; HL in the list, DE in the text
        inc hl
        ld c,(hl)
.tokenize_kw_ch:    dec c
        jr z,.tokenize_kw_found
        inc hl
        inc de
        ld a,(de)
        cp 'a'
        jr c,.tokenize_kw_cmp
        sub 0x20
.tokenize_kw_cmp:   cp (hl)
        jr z,.tokenize_kw_ch
        ex de,hl
        pop hl
        jr c,.tokenize_kw_none
        ld a,e                      ; DE = the next entry, past C - 1 letters and
        scf                         ; the token
        adc a,c
        ld e,a
        jr nc,.tokenize_kw_entry
        inc d
        jr .tokenize_kw_entry
.tokenize_kw_found: pop bc
        inc hl
        ld a,(hl)                   ; the token
        ex de,hl
        inc hl
        pop de
        ld (de),a
        inc de
        cp TK_DATA
        jr z,.tokenize_data
        cp TK_REM
        jp nz,.tokenize_loop
.tokenize_rest:  ld a,(hl)                   ; after REM everything as typed
        ld (de),a
        inc hl
        inc de
        or a
        jr nz,.tokenize_rest
        dec hl
        dec de
        jr .tokenize_end
.tokenize_kw_none: pop de                   ; a name: HL at its second letter
        inc de
.tokenize_name:  ld a,(hl)                   ; inside a name keywords do not count
        cp 'A'
        jr c,.tokenize_ndig
        cp 'Z' + 1
        jr c,.tokenize_nch
        cp 'a'
        jp c,.tokenize_loop
        cp 'z' + 1
        jp nc,.tokenize_loop
        sub 0x20
        jr .tokenize_nch
.tokenize_ndig:  cp '0'                      ; what ends a name goes on as the loop
        jp c,.tokenize_nsign        ; would take it
        cp '9' + 1
        jp nc,.tokenize_sign
.tokenize_nch:   ld (de),a
        inc de
        inc hl
        jr .tokenize_name
.tokenize_quote: ld (de),a
        inc de
        inc hl
        ld a,(hl)
        or a
        jp z,.tokenize_end
        cp '"'
        jp nz,.tokenize_quote
        jp .tokenize_raw
.tokenize_data:  ld a,(hl)                   ; a DATA list is kept as typed up to its end
        or a
        jp z,.tokenize_end
        cp ':'
        jp z,.tokenize_loop
        cp 0x80
        jp nc,err_syntax
        ld (de),a
        inc de
        inc hl
        cp '"'
        jr nz,.tokenize_data
.tokenize_dq:    ld a,(hl)
        or a
        jp z,.tokenize_end
        ld (de),a
        inc de
        inc hl
        cp '"'
        jr nz,.tokenize_dq
        jr .tokenize_data
.tokenize_end:   ld (de),a
        inc de
        ex de,hl
        ld de,TOKBUF
        or a
        sbc hl,de
        ld a,l
        ld (TOKBUF),a
        ld hl,(LINE_NUM)
        ld (TOKBUF + 1),hl
        ret

; A '(' comes at DE in TOKBUF: a name before it (spaces between) of a function
; that needs fractions (SIN, COS, TAN, ATN, LOG, EXP) is refused, as it would
; read an array silently. ATN is the keyword AT and N. Keeps HL, DE.
fraction_call:
        push hl
        push de
        ex de,hl
.fraction_call_sp: dec hl                   ; TOKBUF + 2 is 0, never a space
        ld a,(hl)
        cp ' '
        jr z,.fraction_call_sp
        cp 'N'
        jr nz,.fraction_call_three
        dec hl
        ld a,(hl)
        inc hl
        cp TK_AT
        jp z,err_syntax
.fraction_call_three: dec hl
        dec hl
        ld de,fraction_names
        ld c,(fraction_names_end - fraction_names) / 3
.fraction_call_try: push hl
        ld b,3
.fraction_call_ch: ld a,(de)
        cp (hl)
        jr nz,.fraction_call_miss
        inc de
        inc hl
        djnz .fraction_call_ch
        pop hl
        dec hl                      ; a letter or digit before: a longer name
        ld a,(hl)
        call is_alpha
        jr c,.fraction_call_done
        call is_digit
        jp nc,err_syntax
        jr .fraction_call_done
.fraction_call_miss: inc de                 ; to the next name
        djnz .fraction_call_miss
        pop hl
        dec c
        jr nz,.fraction_call_try
.fraction_call_done: pop de
        pop hl
        ret
fraction_names:
        db "SINCOSTAN"
; The names' end, for their count. No routine of its own: num_exp starts at the
; same place, In: and Out: as below.
fraction_names_end:

; HL past the exponent of a number at HL (E or e, a sign or none, digits)
; and Z; NZ and HL kept when there is none. In: HL. Out: HL, Z. Keeps BC, DE.
num_exp:
        ld a,(hl)
        and 0xDF
        cp 'E'
        ret nz
        push hl
        inc hl
        ld a,(hl)
        cp '+'
        jr z,.num_exp_sign
        cp '-'
        jr nz,.num_exp_digit
.num_exp_sign:   inc hl
.num_exp_digit:  ld a,(hl)
        call is_digit
        jr nc,.num_exp_none
.num_exp_more:   inc hl
        ld a,(hl)
        call is_digit
        jr c,.num_exp_more
        pop af
        xor a
        ret
.num_exp_none:   pop hl
        or 1
        ret

; A number typed from W2 to HL, at DE in TOKBUF: with A = 1 and its value W1 it
; goes in as a mark, the count of its characters (1 to 15), the value in four
; bytes 0x10-0x1F (high nibble first), then the characters; with A = 0, without
; room (TOK_ROOM) or past 15 characters, only the characters, in capitals. The
; value's bytes are none of the signs that statements look for, so a line is
; searched as before. DE and HL past. In: A, DE, HL, W1, W2, TOK_ROOM. Out: DE
; past the output, HL = the HL given. Destroys AF, BC.
num_put:
        push hl
        or a
        jr z,.num_put_copy
        ld bc,(W2)
        sbc hl,bc                   ; carry is clear: HL = the count
        ld a,h
        or a
        jr nz,.num_put_copy
        ld a,l
        cp 16
        jr nc,.num_put_copy
        push af
        push de
        ld h,d
        ld l,e
        or a
        sbc hl,bc
        ex de,hl                    ; DE = output - input
        ld hl,(TOK_ROOM)
        or a
        sbc hl,de
        pop de
        pop bc
        jp m,.num_put_copy
        ld a,b
        ld (de),a                   ; the mark: the count, 1 to 15
        inc de
        ld a,(W1 + 1)
        call .num_put_byte
        ld a,(W1)
        call .num_put_byte
.num_put_copy:   pop bc
        ld hl,(W2)
        ld a,c
        sub l
        ld b,a                      ; the count: a number is shorter than a line
.num_put_ch:     ld a,(hl)
        cp 'a'
        jr c,.num_put_cap
        sub 0x20                    ; hexadecimal letters in capitals
.num_put_cap:    ld (de),a
        inc de
        inc hl
        djnz .num_put_ch
        ret
.num_put_byte:   ld b,a
        rrca
        rrca
        rrca
        rrca
        call .num_put_nib
        ld a,b
.num_put_nib:    and 0x0F
        or 0x10
        ld (de),a
        inc de
        ret

; The value put in by num_put at HL (its mark): DE = the value, HL past its
; characters. In: HL. Out: DE, HL. Keeps BC.
num_get:
        ld a,(hl)
        inc hl
        push bc
        ld c,a
        ld b,0
        ld a,(hl)
        add a,a
        add a,a
        add a,a
        add a,a
        inc hl
        xor (hl)                    ; the high nibbles' 0x10 and the low one's
        xor 0x10                    ; 0x10 cancel out
        ld d,a
        inc hl
        ld a,(hl)
        add a,a
        add a,a
        add a,a
        add a,a
        inc hl
        xor (hl)
        xor 0x10
        ld e,a
        inc hl
        add hl,bc
        pop bc
        ret

; The hexadecimal number after the & at HL: A = 1, DE = its value and HL past
; its digits when 1 to 4 come, else A = 0 and HL past what was read.
; In: HL. Out: A, DE, HL. Keeps C.
parse_hex:
        inc hl
        ld de,0
        ld b,d
.parse_hex_digit: ld a,(hl)
        call upcase
        sub '0'
        cp 10
        jr c,.parse_hex_value
        sub 'A' - '0'
        cp 6
        jr nc,.parse_hex_done
        add a,10
.parse_hex_value: ex de,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        or l
        ld l,a
        ex de,hl
        inc hl
        inc b
        jr .parse_hex_digit
.parse_hex_done: ld a,b
        dec a
        cp 4
        ld a,0
        ret nc
        inc a
        ret

; A in capitals. Keeps everything else.
upcase:
        cp 'a'
        ret c
        cp 'z' + 1
        ret nc
        sub 0x20
        ret

; Carry for a capital letter. In: A. Out: carry. Keeps every register but F.
is_alpha:
        cp 'A'
        ccf
        ret nc
        cp 'Z' + 1
        ret

; Carry for a digit. In: A. Out: carry. Keeps every register but F.
is_digit:
        cp '0'
        ccf
        ret nc
        cp '9' + 1
        ret

; HL past spaces, A = the character there. In: HL. Out: A, HL. Keeps BC, DE.
skip_spaces:
        ld a,(hl)
        cp ' '
        ret nz
        inc hl
        jr skip_spaces

; The decimal digits at HL: DE = their value, HL past them; carry when it does
; not fit 16 bits. In: HL. Out: DE, HL, carry. Keeps BC.
parse_dec:
        ld de,0
.parse_dec_digit: ld a,(hl)
        sub '0'
        cp 10
        jr nc,.parse_dec_done
        push hl
        ld h,d
        ld l,e
        add hl,hl
        jr c,.parse_dec_ovf
        add hl,hl
        jr c,.parse_dec_ovf
        add hl,de
        jr c,.parse_dec_ovf
        add hl,hl
        jr c,.parse_dec_ovf
        ld e,a
        ld d,0
        add hl,de
        jr c,.parse_dec_ovf
        ex de,hl
        pop hl
        inc hl
        jr .parse_dec_digit
.parse_dec_done:  or a
        ret
.parse_dec_ovf:   pop hl
        scf
        ret

; The character in A must come next. Keeps BC, DE, HL.
expect:
        push hl
        ld hl,(TXT)
        dec hl
.expect_sp:   inc hl
        cp (hl)
        jr z,.expect_past
        push af
        ld a,(hl)
        cp ' '
        jp nz,err_syntax
        pop af
        jr .expect_sp
.expect_past: inc hl
        ld (TXT),hl
        pop hl
        ret

; The next line of the program, or the prompt after a typed line. Falls through
; into go_line.
end_of_line:
        ld hl,(CUR_LINE)
        ld a,h
        or l
        jp z,bas_ready
        ld e,(hl)
        ld d,0
        add hl,de
; Runs statements from the line at HL (falls through from end_of_line). In: HL.
; Never returns (SP is reset): the statements run on from there.
go_line:
        ld a,(hl)
        or a
        jp z,bas_ready              ; past the last line
        ld (CUR_LINE),hl
        inc hl
        inc hl
        inc hl
        ld (TXT),hl
; The statement at TXT, then those after it (go_line falls through here).
; In: TXT. Never returns (SP is reset): the statements run on from there.
exec_stmt:
        ld sp,BAS_STACK
        out (PORT_IO_MAP),a         ; frames go on while statements run
        ld a,(KBD_MODS)
        out (PORT_RAM_MAP),a
        and 1
        ld hl,FRAME_VB
        cp (hl)                     ; a new frame, or a Reset's mark
        call nz,stmt_frame
        ld hl,TMP_AREA
        ld (TMP_PTR),hl
        ld hl,(TXT)
.exec_stmt_ch:   ld a,(hl)
        cp ' '
        jr z,.exec_stmt_sp
        ld (STMT_TXT),hl
        cp TK_FIRST
        jr c,.exec_stmt_other
        inc hl
        ld (TXT),hl                 ; past the token
        cp TK_LAST_STMT + 1
        jp nc,.exec_stmt_late
.exec_stmt_token:
        add a,a                     ; (token - TK_FIRST) * 2
        add a,stmt_table & 0xFF     ; the table sits in one page
        ld l,a
        ld h,stmt_table >> 8
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
.exec_stmt_run:
        ld de,stmt_done
        push de
        jp (hl)
.exec_stmt_sp:   inc hl
        jr .exec_stmt_ch
.exec_stmt_other: or a
        jr z,end_of_line
        ld (TXT),hl
        cp ':'
        jr nz,.exec_stmt_let
        inc hl
        ld (TXT),hl
        jr exec_stmt
.exec_stmt_let:  call st_let
; After a statement: a colon and the next one, or the end of the line (falls
; through from exec_stmt). In: TXT. Never returns: the statements run on.
stmt_done:
        ld hl,(TXT)
.stmt_done_ch:    ld a,(hl)
        or a
        jr z,end_of_line
        inc hl
        cp ':'
        jr nz,.stmt_done_other
        ld (TXT),hl
        jp exec_stmt
.stmt_done_other: cp ' '
        jr z,.stmt_done_ch
        jr .exec_stmt_gap
.exec_stmt_late:                    ; a token past the first statements'
        cp TK_FIRST_STMT2
        jr c,.exec_stmt_gap
        cp TK_LAST_STMT2 + 1
        jr nc,.exec_stmt_newer
        sub TK_FIRST_STMT2 - TK_LAST_STMT - 1
        jp .exec_stmt_token
.exec_stmt_newer:                   ; the statements added last
        ld hl,st_get
        cp TK_GET
        jr z,.exec_stmt_run
        jr err_syntax
.exec_stmt_gap:                     ; ELSE ends the statements THEN ran, the
        cp TK_ELSE                  ; others between the lists start none
        jp z,end_of_line
        jr err_syntax

; Before a statement, when the vertical blank bit A differs from FRAME_VB at HL:
; a frame counted, and a Reset's request to stop obeyed. In: A, HL.
; Destroys AF, BC, DE, HL; a request to stop falls through into do_break.
stmt_frame:
        call frame_turn
        ld a,(BRK_FLAG)
        or a
        ret z
; A Reset asked the program to stop: it may go on from this statement.
; Falls through into bas_stop.
do_break:
        ld hl,msg_stopped
; Stops with the message at HL and the line; CONT goes on at TXT. In: HL, TXT,
; CUR_LINE. Ends in report.
bas_stop:
        ld de,(CUR_LINE)
        ld (CONT_LINE),de
        ld de,(TXT)
        ld (CONT_TXT),de
        jr report

; The error messages; each stops the program. Each entry sets A to its
; message's place in the list from msg_syntax on and passes over the entries
; after it, which a LD BC,nn (0x01) takes for its operand. None takes a
; register; each ends in bas_error. Never returns.
err_syntax:         ld a,0
                db 0x01
; Overflow. Never returns.
err_overflow:       ld a,1
                db 0x01
; Division by zero. Never returns.
err_div0:           ld a,2
                db 0x01
; No such line. Never returns.
err_noline:         ld a,3
                db 0x01
; Out of memory. Never returns.
err_memory:         ld a,4
                db 0x01
; A text where a number belongs, or a number for a text. Never returns.
err_type:           ld a,5
                db 0x01
; A bad value. Never returns.
err_value:          ld a,6
                db 0x01
; A bad subscript. Never returns.
err_index:          ld a,7
                db 0x01
; A formula too complex. Never returns.
err_complex:        ld a,8
                db 0x01
; FOR or GOSUB nested too deep. Never returns.
err_nesting:        ld a,9
                db 0x01
; A bad line number. Never returns.
err_linenum:        ld a,10
                db 0x01
; A text too long. Never returns.
err_strlen:         ld a,11
                db 0x01
; RETURN without GOSUB. Never returns.
err_return:         ld a,12
                db 0x01
; NEXT without FOR. Never returns.
err_next:           ld a,13
                db 0x01
; FOR without NEXT. Never returns.
err_for:            ld a,14
                db 0x01
; CONT cannot go on. Never returns.
err_cont:           ld a,15
                db 0x01
; The array is there already. Never returns.
err_redim:          ld a,16
                db 0x01
; Not a BASIC program. Never returns.
err_not_prog:       ld a,17
                db 0x01
; No more data. Never returns.
err_nodata:         ld a,18
                db 0x01
; A line too long. Never returns.
err_longline:       ld a,19
                ld hl,msg_syntax
                ld b,a
                inc b
.bas_err_walk:  dec b
                jr z,bas_error
.bas_err_skip:  ld a,(hl)
                inc hl
                or a
                jr nz,.bas_err_skip
                jr .bas_err_walk
; Nothing saved: its message is outside the list. Never returns.
err_not_saved:  ld hl,msg_not_saved
                jr bas_error
; The message at HL without CONT. Falls through into report.
bas_error:
        ld de,0
        ld (CONT_LINE),de
        ld a,(RUN_STATE)            ; nothing runs: the line typed is refused
        or a
        call z,keep_refused
; "message, 120. sor" and the prompt. In: HL, CUR_LINE. Never returns: ends in
; the prompt loop; SP is reset.
report:
        ld sp,BAS_STACK
        push hl
        ld hl,scr_out
        ld (OUTVEC),hl
        xor a
        ld (RUN_STATE),a
        call fresh_row
        pop hl
        call print_msg
        ld hl,(CUR_LINE)
        ld a,h
        or l
        jr z,.report_end
        ld hl,msg_line_sep
        call print_str
        ld hl,(CUR_LINE)
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        call print_dec
        ld hl,msg_line_word
        call print_str
.report_end:   call print_cr
        jp bas_ready

        include "basic_expr.asm"
        include "basic_str.asm"
        include "basic_stmt.asm"
        include "basic_edit.asm"
        include "basic_msg.asm"     ; its jump tables each within a page
        include "basic_tape.asm"
        include "basic_float.asm"
