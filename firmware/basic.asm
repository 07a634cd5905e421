; BASIC: a line editor for numbered program lines, the program store with its
; keywords as tokens, and the loop that runs statements. Whole numbers only, in
; 16 bits with sign; texts up to 255 characters.

        include "basic_vars.asm"

; Hand-over from the cold start. ALT held at start goes to the monitor instead.
basic_start:
        call alt_held
        jp nz,monitor
        call bas_cold
        ld hl,msg_bas_banner
        call print_str
        call free_bytes
        call print_dec
        ld hl,msg_bas_free
        call print_str
        jp bas_ready

; After the warm start (a Reset) and from the monitor. A program stopped in the
; middle of a statement may go on with CONT from that statement.
basic_warm:
        call alt_held
        jp nz,monitor
        ld sp,BAS_STACK
        call prompt_plain
        call bas_check
        ld a,(RUN_STATE)
        rra
        jp nc,bas_ready
        ld hl,(STMT_LINE)
        ld (CUR_LINE),hl
        ld hl,(STMT_TXT)
        ld (TXT),hl
        ld hl,msg_break
        jp bas_stop

; The NMI. While statements run in BASIC's own code the Reset only asks them to
; stop at the next statement; a second Reset, or one that comes while they wait
; for a key, the tape or machine code, stops at once through the warm start.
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
        pop af
        retn
.basic_nmi_hard:  pop af
        jp warm_start

; NZ while ALT is held.
alt_held:
        out (PORT_IO_MAP),a
        ld a,(KBD_MODS)
        out (PORT_RAM_MAP),a
        cpl
        and 8
        ret

; Memory top for this RAM size, an empty program.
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
        ld hl,IVARS
        ld b,52
.clear_all_iv:    ld (hl),0
        inc hl
        djnz .clear_all_iv
        ld hl,(PROG_END)
        ld b,STR_HEADS
.clear_all_sv:    ld (hl),0
        inc hl
        djnz .clear_all_sv
        ld (STR_END),hl
        ld (ARR_END),hl
        ld hl,(RAM_LIMIT)
        ld (MEMTOP),hl
        ld hl,STR_HEADS
        ld (STR_COUNT),hl
        ld a,52                     ; after A() to Z() and A$() to Z$()
        ld (NEXT_ID),a
        ld hl,DATA_PTR
        ld b,FN_ARGS - DATA_PTR
.clear_all_fn:    ld (hl),0
        inc hl
        djnz .clear_all_fn
; No loop, no GOSUB, nothing for CONT.
reset_stacks:
        ld hl,FOR_STACK
        ld (FOR_SP),hl
        ld hl,GOSUB_STACK
        ld (GOSUB_SP),hl
        ld hl,0
        ld (CONT_LINE),hl
        ret

; RAM_LIMIT for this RAM size.
set_memtop:
        ld hl,(RAMTOP)
        ld a,h
        or l
        jr nz,.set_memtop_set
        ld hl,MEM_TOP_64K
.set_memtop_set:   ld (RAM_LIMIT),hl
        ret

; HL = bytes free for program and variables.
free_bytes:
        ld hl,(MEMTOP)
        ld de,(ARR_END)
        or a
        sbc hl,de
        ret

; After a Reset or the monitor the pointers may hold anything: a program whose
; areas are not in order is dropped.
bas_check:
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
        jp bas_ready

; The prompt loop.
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
        call wait_release           ; a key a program read is not typed here
        call fresh_row
.bas_ready_line:  call bas_getline
        jr z,.bas_ready_line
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

; A new row unless the cursor is at the start of one. Keeps BC, DE, HL.
fresh_row:
        ld a,(CURX)
        or a
        ret z
        jp print_cr

; The line in TOKBUF replaces the one with its number; a bare number deletes it.
store_line:
        ld de,(LINE_NUM)
        call find_line
        call z,del_line
        ld a,(TOKBUF)
        cp 5
        call nc,ins_line
        call auto_step
        call clear_all
        jp bas_ready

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

; Removes the line at HL. Keeps HL.
del_line:
        push hl
        ld e,(hl)
        ld d,0
        push de
        ld b,h
        ld c,l
        add hl,de
        ex de,hl                    ; DE = the next line
        ld hl,(PROG_END)
        or a
        sbc hl,de
        push bc
        ld b,h
        ld c,l
        ex de,hl
        pop de
        call mem_move
        pop de
        ld hl,(PROG_END)
        or a
        sbc hl,de
        ld (PROG_END),hl
        pop hl
        ret

; Puts the line in TOKBUF in at HL.
ins_line:
        ld (W1),hl
        ld a,(TOKBUF)
        ld l,a
        ld h,0
        ld (W2),hl
        ld de,(PROG_END)
        add hl,de
        ld de,STR_HEADS
        add hl,de
        call check_top
        ld hl,(PROG_END)
        ld de,(W1)
        or a
        sbc hl,de
        ld b,h
        ld c,l
        ld hl,(W2)
        add hl,de
        ex de,hl
        call mem_move
        ld hl,TOKBUF
        ld de,(W1)
        ld bc,(W2)
        ldir
        ld hl,(PROG_END)
        ld bc,(W2)
        add hl,bc
        ld (PROG_END),hl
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

; BC bytes from HL to DE; the ranges may overlap.
mem_move:
        ld a,b
        or c
        ret z
        push hl
        or a
        sbc hl,de
        pop hl
        jr c,.mem_move_down
        ldir
        ret
.mem_move_down:  add hl,bc
        dec hl
        ex de,hl
        add hl,bc
        dec hl
        ex de,hl
        lddr
        ret

; BAS_LINE into TOKBUF: its number into LINE_NUM (0 for none), keywords outside
; quotes turned into tokens, the rest of a REM or DATA kept as typed. A keyword
; counts where a name could start, not inside one: SCORE is a name, TOTAL is TO
; and TAL. In a program line each number (and &hex) gets its value in front of
; its digits (num_put), when there is room for it.
tokenize:
        xor a                       ; a refused line leaves none for the recall
        ld (TOKBUF),a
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
        xor a                       ; the room: a value and the rest of the input
        ld b,a                      ; from its digits on must fit after the output
        ld c,a
        cpir
        ld de,TOKBUF + TOK_LIMIT - NUM_SIZE
        ex de,hl
        sbc hl,de                   ; xor a cleared carry, cpir keeps it
        ex de,hl
.tokenize_room:  ld (TOK_ROOM),de
        pop hl
        ld de,TOKBUF + 3
.tokenize_loop:  ld a,(hl)                   ; letters first, then digits, then signs
        cp 'A'
        jr c,.tokenize_sign
        cp 0x80
        jp nc,err_syntax
        call upcase
        cp 'Z' + 1
        jr c,.tokenize_word
        jr .tokenize_raw
.tokenize_sign:  cp '0'
        jr c,.tokenize_other
        cp '9' + 1
        jr c,.tokenize_dec
        cp '?'
        jr nz,.tokenize_raw
        ld a,TK_PRINT
.tokenize_raw:   ld (de),a
        inc de
        inc hl
        jp .tokenize_loop
.tokenize_dec:   ld (W2),hl
        push de
        call parse_dec
        ld a,0
        jr c,.tokenize_big
        bit 7,d
        jr nz,.tokenize_val         ; -32768 is read from its digits
        inc a
        jr .tokenize_val
.tokenize_big:   ld a,(hl)                   ; too large: the digits as typed
        call is_digit
        ld a,0
        jr nc,.tokenize_val
        inc hl
        jr .tokenize_big
.tokenize_other: cp ' '
        jr z,.tokenize_raw
        cp '"'
        jp z,.tokenize_quote
        or a
        jp z,.tokenize_end
        cp '&'
        jp nz,.tokenize_raw
        ld (W2),hl                  ; &F800: its letters are digits
        push de
        call parse_hex
.tokenize_val:   ld (W1),de
        pop de
        call num_put
        jp .tokenize_loop
.tokenize_word:  push de
        call match_kw
        pop de
        jr nc,.tokenize_name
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
        jp .tokenize_end
.tokenize_name:  ld a,(hl)                   ; inside a name keywords do not count
        cp 'a'
        jr c,.tokenize_ncap
        cp 'z' + 1
        jp nc,.tokenize_loop
        sub 0x20
        jr .tokenize_nch
.tokenize_ncap:  cp 'A'
        jr c,.tokenize_ndig
        cp 'Z' + 1
        jr c,.tokenize_nch
        jp .tokenize_loop
.tokenize_ndig:  cp '0'
        jp c,.tokenize_loop
        cp '9' + 1
        jp nc,.tokenize_loop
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

; A number typed from W2 to HL, at DE in TOKBUF: with A = 1 and its value W1 it
; goes in as a mark, the count of its characters (1 to 15), the value in four
; bytes 0x10-0x1F (high nibble first), then the characters; with A = 0, without
; room (TOK_ROOM) or past 15 characters, only the characters, in capitals. The
; value's bytes are none of the signs that statements look for, so a line is
; searched as before. DE and HL past.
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
.num_put_ch:     ld a,(hl)
        call upcase
        ld (de),a
        inc de
        inc hl
        or a
        sbc hl,bc
        add hl,bc
        jr nz,.num_put_ch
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
; characters. Keeps BC.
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

; The keyword at HL (a letter): carry, A = its token and HL past it; else no
; carry, HL kept. Only the keywords of its first letter are tried.
match_kw:
        inc hl                      ; every keyword has a letter second
        ld a,(hl)
        dec hl
        call upcase
        call is_alpha
        ret nc
        ld a,(hl)
        call upcase
        sub 'A'
        add a,a
        ld c,a
        ld b,0
        inc hl
        push hl
        ld hl,kw_index
        add hl,bc
        ld e,(hl)
        inc hl
        ld d,(hl)
        pop bc                      ; BC = past the first letter
        jr .match_kw_first
.match_kw_entry: ld h,b
        ld l,c
.match_kw_ch:    ld a,(de)
        and 0x7F
        xor (hl)
        jr z,.match_kw_same
        cp 0x20                     ; a small letter for its capital
        jr nz,.match_kw_miss
        ld a,(hl)
        cp 'a'
        jr c,.match_kw_miss
.match_kw_same:  ld a,(de)
        inc de
        inc hl
        rla
        jr nc,.match_kw_ch
        ld a,(de)
        scf
        ret
.match_kw_miss:  ld a,(de)
        inc de
        rla
        jr nc,.match_kw_miss
        inc de                      ; past the token
.match_kw_first: ld a,(de)
        or a
        jr nz,.match_kw_entry
        ld h,b
        ld l,c
        dec hl
        ret

; A in capitals. Keeps everything else.
upcase:
        cp 'a'
        ret c
        cp 'z' + 1
        ret nc
        sub 0x20
        ret

; Carry for a capital letter.
is_alpha:
        cp 'A'
        ccf
        ret nc
        cp 'Z' + 1
        ret

; Carry for a digit.
is_digit:
        cp '0'
        ccf
        ret nc
        cp '9' + 1
        ret

; HL past spaces, A = the character there.
skip_spaces:
        ld a,(hl)
        cp ' '
        ret nz
        inc hl
        jr skip_spaces

; The decimal digits at HL: DE = their value, HL past them; carry when it does
; not fit 16 bits.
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

; The text pointer. peekc: A = the next character that is not a space, Z at
; the end of the line. getc: the same and past it. Both keep BC, DE, HL.
peekc:
        push hl
        ld hl,(TXT)
        ld a,(hl)
        cp ' '
        jr z,.peekc_sp
        pop hl
        or a
        ret
.peekc_sp:    inc hl
        ld a,(hl)
        cp ' '
        jr z,.peekc_sp
        ld (TXT),hl
        pop hl
        or a
        ret
; getc: as peekc, and TXT past the character. Falls through into advance.
getc:
        call peekc
        ret z
; TXT one character on. Keeps every register.
advance:
        push hl
        ld hl,(TXT)
        inc hl
        ld (TXT),hl
        pop hl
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

; Runs statements from the line at HL.
go_line:
        ld a,(hl)
        or a
        jp z,bas_ready              ; past the last line
        ld (CUR_LINE),hl
        inc hl
        inc hl
        inc hl
        ld (TXT),hl
        ld a,1
        ld (RUN_STATE),a
; The statement at TXT, then those after it (go_line falls through here).
exec_stmt:
        ld sp,BAS_STACK
        out (PORT_IO_MAP),a         ; frames go on while statements run
        ld a,(KBD_MODS)
        out (PORT_RAM_MAP),a
        and 1
        ld hl,FRAME_VB
        cp (hl)
        call nz,frame_turn
        ld a,(BRK_FLAG)
        or a
        jp nz,do_break
        ld hl,(CUR_LINE)
        ld (STMT_LINE),hl
        ld hl,TMP_AREA
        ld (TMP_PTR),hl
        ld hl,(TXT)
        ld (STMT_TXT),hl
        dec hl
.exec_stmt_sp:   inc hl
        ld a,(hl)
        cp ' '
        jr z,.exec_stmt_sp
        ld (TXT),hl
        or a
        jr z,end_of_line
        cp ':'
        jr z,.exec_stmt_next
        cp TK_FIRST
        jr c,.exec_stmt_let
        ld de,stmt_table
        cp TK_LAST_STMT + 1
        jr c,.exec_stmt_tok
        cp TK_ELSE                  ; after THEN's statements: the rest is skipped
        jp z,end_of_line
        cp TK_FIRST_STMT2
        jp c,err_syntax
        cp TK_LAST_STMT2 + 1
        jp nc,err_syntax
        ld de,stmt2_table - (TK_FIRST_STMT2 - TK_FIRST) * 2
.exec_stmt_tok:  inc hl
        ld (TXT),hl
        sub TK_FIRST
        add a,a
        ld l,a
        ld h,0
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld de,stmt_done
        push de
        jp (hl)
.exec_stmt_let:   call st_let
        jr stmt_done
.exec_stmt_next:  inc hl
        ld (TXT),hl
        jr exec_stmt

; After a statement: a colon and the next one, or the end of the line.
stmt_done:
        ld hl,(TXT)
        dec hl
.stmt_done_sp:    inc hl
        ld a,(hl)
        cp ' '
        jr z,.stmt_done_sp
        or a
        jr z,end_of_line
        cp TK_ELSE
        jr z,end_of_line
        cp ':'
        jp nz,err_syntax
        inc hl
        ld (TXT),hl
        jp exec_stmt

; The next line of the program, or the prompt after a typed line.
end_of_line:
        ld hl,(CUR_LINE)
        ld a,h
        or l
        jp z,bas_ready
        ld e,(hl)
        ld d,0
        add hl,de
        jp go_line

; A Reset asked the program to stop: it may go on from this statement.
do_break:
        ld hl,msg_break
; Stops with the message at HL and the line; CONT goes on at TXT.
bas_stop:
        ld de,(CUR_LINE)
        ld (CONT_LINE),de
        ld de,(TXT)
        ld (CONT_TXT),de
        jr report

; The error messages; each stops the program.
err_syntax:     ld hl,msg_syntax
                jr bas_error
err_overflow:   ld hl,msg_overflow
                jr bas_error
err_div0:       ld hl,msg_div0
                jr bas_error
err_noline:     ld hl,msg_noline
                jr bas_error
err_memory:     ld hl,msg_memory
                jr bas_error
err_type:       ld hl,msg_type
                jr bas_error
err_value:      ld hl,msg_value
                jr bas_error
err_index:      ld hl,msg_index
                jr bas_error
err_complex:    ld hl,msg_complex
                jr bas_error
err_nesting:    ld hl,msg_nesting
                jr bas_error
err_linenum:    ld hl,msg_linenum
                jr bas_error
err_strlen:     ld hl,msg_strlen
                jr bas_error
err_return:     ld hl,msg_return
                jr bas_error
err_next:       ld hl,msg_next
                jr bas_error
err_for:        ld hl,msg_for
                jr bas_error
err_cont:       ld hl,msg_cont
                jr bas_error
err_redim:      ld hl,msg_redim
                jr bas_error
err_stopped:    ld hl,msg_break
                jr bas_error
err_tape_sum:   ld hl,msg_tape_sum
                jr bas_error
err_not_prog:   ld hl,msg_not_prog
                jr bas_error
err_longline:   ld hl,msg_longline
                jr bas_error
err_nodata:     ld hl,msg_nodata
                jr bas_error
err_not_saved:  ld hl,msg_unsaved
; The message at HL without CONT. Falls through into report.
bas_error:
        ld de,0
        ld (CONT_LINE),de
; "message, 120. sor" and the prompt.
report:
        ld sp,BAS_STACK
        push hl
        ld hl,scr_out
        ld (OUTVEC),hl
        xor a
        ld (RUN_STATE),a
        call fresh_row
        pop hl
        call print_str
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
        include "basic_tape.asm"
        include "basic_edit.asm"
        include "basic_msg.asm"
