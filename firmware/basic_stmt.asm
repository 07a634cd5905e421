; The statements and commands, in token order (stmt_table in basic_msg.asm).

; PRINT: items separated by ; (nothing between) or , (the next 16-column zone);
; either at the end keeps the line open. TAB(n) moves to column n.
st_print:
.st_print_item:  call peekc
        jr z,.st_print_cr
        cp ':'
        jr z,.st_print_cr
        cp ';'
        jr z,.st_print_semi
        cp ','
        jr z,.st_print_comma
        cp TK_TAB
        jr z,.st_print_tab
        call eval
        ld a,(VTYPE)
        or a
        jr nz,.st_print_text
        call print_int
        jr .st_print_after
.st_print_text:  call print_text
.st_print_after: call peekc
        jr z,.st_print_cr
        cp ':'
        jr z,.st_print_cr
        cp ';'
        jr z,.st_print_semi
        cp ','
        jp nz,err_syntax
.st_print_comma: call advance
.st_print_zone:  call print_space
        ld a,(CURX)
        and 15
        jr nz,.st_print_zone
        jr .st_print_open
.st_print_semi:  call advance
.st_print_open:  call peekc
        ret z
        cp ':'
        ret z
        jr .st_print_item
.st_print_tab:   call advance
        call fn_arg_num
        ld a,h
        or a
        jp nz,err_value
        ld a,l
        cp COLS
        jp nc,err_value
        ld b,a
        ld a,(CURX)
        cp b
        jr z,.st_print_item
        call nc,print_cr            ; past the column: on the next row
.st_print_tabsp: ld a,(CURX)
        cp b
        jr z,.st_print_item
        call print_space
        jr .st_print_tabsp
.st_print_cr:    jp print_cr

; LET v = expression (the word LET may be left out).
st_let:
        call var_ref
        jr c,.st_let_text
        push hl
        ld a,'='
        call expect
        call eval_num
        ex de,hl
        pop hl
        ld (hl),e
        inc hl
        ld (hl),d
        ret
.st_let_text:  push af
        ld a,'='
        call expect
        call eval
        call need_str
        pop af
        jp str_assign

; INPUT ["prompt";] v, ...: the answers on one line, separated by commas; more
; are asked for with ?? when the line ends early. A wrong number asks again.
st_input:
        call peekc
        cp '"'
        jr nz,.st_input_ask
        call str_literal
        call print_text
        call peekc
        cp ';'
        jr z,.st_input_sep
        cp ','
        jp nz,err_syntax
.st_input_sep:   call advance
.st_input_ask:   ld hl,msg_ask
.st_input_line:  call input_line
.st_input_var:   call var_ref
        jr c,.st_input_text
        push hl
        ld hl,(IN_PTR)
        call parse_signed
        jr c,.st_input_wrong
        call skip_spaces
        or a
        jr z,.st_input_num
        cp ','
        jr nz,.st_input_wrong
        inc hl
.st_input_num:   ld (IN_PTR),hl
        pop hl
        ld (hl),e
        inc hl
        ld (hl),d
        jr .st_input_next
.st_input_text:  push af
        call peekc
        ld c,a                      ; ',' when more variables follow
        ld hl,(IN_PTR)
        call skip_spaces
        ld b,0
        push hl
.st_input_len:   ld a,(hl)
        or a
        jr z,.st_input_cut
        cp ','
        jr nz,.st_input_ch
        ld a,c
        cp ','
        jr z,.st_input_cut
.st_input_ch:    inc hl
        inc b
        jr .st_input_len
.st_input_cut:   ld a,(hl)
        or a
        jr z,.st_input_taken
        inc hl
.st_input_taken: ld (IN_PTR),hl
        pop de
        ld a,b
        call tmp_alloc
        push hl
        ld c,b
        ld b,0
        inc hl
        ex de,hl
        ld a,c
        or a
        jr z,.st_input_copied
        ldir
.st_input_copied:
        pop hl
        pop af
        call str_assign
.st_input_next:  call peekc
        cp ','
        ret nz
        call advance
        ld hl,(IN_PTR)
        ld a,(hl)
        or a
        jr nz,.st_input_var
        ld hl,msg_ask_more
        jr .st_input_line
.st_input_wrong: ld hl,msg_redo
        call print_str
        ld hl,(STMT_TXT)
        ld (TXT),hl
        jp exec_stmt

; Prints the prompt at HL and reads a line; IN_PTR = its start. A Reset meanwhile
; stops at once.
input_line:
        ld a,3
        ld (RUN_STATE),a
        call getline
        ld (IN_PTR),hl
        ld a,1
        ld (RUN_STATE),a
        ret

; IF condition THEN line number, or THEN statements; when it fails, the rest of
; the line is skipped.
st_if:
        call eval_num
        ld a,h
        or l
        jr z,st_rem
        call peekc
        cp TK_GOTO
        jr z,.st_if_go
        ld a,TK_THEN
        call expect
        call peekc
        call is_digit
        jr c,st_goto
.st_if_go:    jp exec_stmt

st_rem:
        ld hl,(TXT)
.st_rem_skip:  ld a,(hl)
        or a
        jr z,.st_rem_end
        inc hl
        jr .st_rem_skip
.st_rem_end:   ld (TXT),hl
        ret

st_goto:
        call line_arg
        jp go_line

; HL = the line whose number the expression gives.
line_arg:
        call eval_num
        ex de,hl
        call find_line
        ret z
        jp err_noline

st_gosub:
        call line_arg
        ex de,hl
        ld hl,(GOSUB_SP)
        push de
        ld de,GOSUB_STACK + GOSUB_DEPTH * 4
        or a
        sbc hl,de
        add hl,de
        pop de
        jp z,err_nesting
        ld bc,(CUR_LINE)
        ld (hl),c
        inc hl
        ld (hl),b
        inc hl
        ld bc,(TXT)
        ld (hl),c
        inc hl
        ld (hl),b
        inc hl
        ld (GOSUB_SP),hl
        ex de,hl
        jp go_line

st_return:
        ld hl,(GOSUB_SP)
        ld de,GOSUB_STACK
        or a
        sbc hl,de
        jp z,err_return
        add hl,de
        dec hl
        ld d,(hl)
        dec hl
        ld e,(hl)
        ld (TXT),de
        dec hl
        ld d,(hl)
        dec hl
        ld e,(hl)
        ld (CUR_LINE),de
        ld (GOSUB_SP),hl
        ret

; FOR v = a TO b [STEP s]. A loop whose start is already past its end is not
; run at all: the statements up to its NEXT are skipped.
st_for:
        call var_ref
        jp c,err_type
        ld (W3),hl
        ld a,'='
        call expect
        call eval_num
        ex de,hl
        ld hl,(W3)
        ld (hl),e
        inc hl
        ld (hl),d
        ld a,TK_TO
        call expect
        call eval_num
        ld (W1),hl                  ; the end
        ld hl,1
        call peekc
        cp TK_STEP
        jr nz,.st_for_step
        call advance
        call eval_num
.st_for_step:  ld (W2),hl
        call for_drop               ; a loop of the same variable ends here
        ld hl,(W3)
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
        call for_past
        jr c,.st_for_skip
        ld hl,(FOR_SP)
        ld de,FOR_STACK + FOR_DEPTH * FOR_FRAME
        or a
        sbc hl,de
        add hl,de
        jp z,err_nesting
        ld de,(W3)
        call .st_for_word
        ld de,(W1)
        call .st_for_word
        ld de,(W2)
        call .st_for_word
        ld de,(CUR_LINE)
        call .st_for_word
        ld de,(TXT)
        call .st_for_word
        ld (FOR_SP),hl
        ret
.st_for_word:  ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ret
.st_for_skip:  jp skip_to_next

; Carry when the value HL has passed the end W1 for the step W2.
for_past:
        ld de,(W1)
        ld a,(W2 + 1)
        or a
        jp m,.for_past_down
        ex de,hl                    ; end < value?
.for_past_down:  jp cmp_signed

; Drops the loop of variable W3 and the loops inside it.
for_drop:
        ld hl,FOR_STACK
.for_drop_walk:  ld de,(FOR_SP)
        or a
        sbc hl,de
        add hl,de
        ret z
        ld de,(W3)
        ld a,(hl)
        cp e
        jr nz,.for_drop_on
        inc hl
        ld a,(hl)
        dec hl
        cp d
        jr nz,.for_drop_on
        ld (FOR_SP),hl
        ret
.for_drop_on:    ld de,FOR_FRAME
        add hl,de
        jr .for_drop_walk

; From TXT on to the NEXT that closes this loop, counting the loops inside.
skip_to_next:
        ld c,0
        ld hl,(TXT)
.skip_to_next_ch:    ld a,(hl)
        inc hl
        or a
        jr z,.skip_to_next_eol
        cp '"'
        jr z,.skip_to_next_quote
        cp TK_REM
        jr z,.skip_to_next_rem
        cp TK_FOR
        jr z,.skip_to_next_for
        cp TK_NEXT
        jr nz,.skip_to_next_ch
        ld a,c
        or a
        jr z,.skip_to_next_found
        dec c
        jr .skip_to_next_ch
.skip_to_next_for:   inc c
        jr .skip_to_next_ch
.skip_to_next_quote: ld a,(hl)
        or a
        jr z,.skip_to_next_ch
        inc hl
        cp '"'
        jr nz,.skip_to_next_quote
        jr .skip_to_next_ch
.skip_to_next_rem:   ld a,(hl)
        or a
        jr z,.skip_to_next_ch
        inc hl
        jr .skip_to_next_rem
.skip_to_next_eol:   ld de,(CUR_LINE)
        ld a,d
        or e
        jp z,err_for
        ld a,(hl)
        or a
        jp z,err_for
        ld (CUR_LINE),hl
        inc hl
        inc hl
        inc hl
        jr .skip_to_next_ch
.skip_to_next_found: ld (TXT),hl
        call peekc
        call is_alpha
        ret nc
        call advance
        jp next_more

; NEXT [v]: the step added; back to the loop's start until the end is passed.
st_next:
        call peekc
        call is_alpha
        jr nc,.st_next_top
        call var_ref
        jp c,err_type
        ex de,hl
        ld hl,(FOR_SP)
.st_next_find:  ld bc,FOR_STACK
        or a
        sbc hl,bc
        jp z,err_next
        add hl,bc
        ld bc,-FOR_FRAME
        add hl,bc
        ld a,(hl)
        cp e
        jr nz,.st_next_find
        inc hl
        ld a,(hl)
        dec hl
        cp d
        jr nz,.st_next_find
        jr .st_next_frame
.st_next_top:   ld hl,(FOR_SP)
        ld de,FOR_STACK
        or a
        sbc hl,de
        jp z,err_next
        add hl,de
        ld de,-FOR_FRAME
        add hl,de
.st_next_frame: push hl
        ld de,FOR_FRAME
        add hl,de
        ld (FOR_SP),hl              ; loops inside this one end
        pop hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (W3),de                  ; the variable
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ld (W1),bc                  ; the end
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ld (W2),bc                  ; the step
        push hl
        ex de,hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
        or a
        adc hl,bc
        jp pe,.st_next_done                 ; past the largest or smallest number
        ex de,hl
        ld (hl),d
        dec hl
        ld (hl),e
        ex de,hl
        call for_past
        jr c,.st_next_done
        pop hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CUR_LINE),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (TXT),de
        ret
.st_next_done:  pop hl
        ld hl,(FOR_SP)
        ld de,-FOR_FRAME
        add hl,de
        ld (FOR_SP),hl
; NEXT I,J: the loops after the comma, the next one out each.
next_more:
        call peekc
        cp ','
        ret nz
        call advance
        call peekc
        call is_alpha
        jp nc,err_syntax
        jp st_next

st_end:
        jp bas_ready

st_stop:
        ld hl,msg_stop
        jp bas_stop

; CONT: on from where STOP or a Reset left the program, if that still exists.
st_cont:
        ld de,(CONT_LINE)
        ld a,d
        or e
        jp z,err_cont
        ld hl,PROG_START
.st_cont_walk:  ld a,(hl)
        or a
        jp z,err_cont
        push hl
        or a
        sbc hl,de
        pop hl
        jr z,.st_cont_found
        jr nc,.st_cont_bad
        ld c,a
        ld b,0
        add hl,bc
        jr .st_cont_walk
.st_cont_found: ld (CUR_LINE),hl
        ld c,a
        ld b,0
        add hl,bc
        ex de,hl                    ; DE = after the line, HL = the line
        inc hl
        inc hl
        inc hl
        ld bc,(CONT_TXT)
        or a
        sbc hl,bc
        jr z,.st_cont_in
        jr nc,.st_cont_bad
.st_cont_in:    ex de,hl
        scf
        sbc hl,bc
        jr c,.st_cont_bad
        ld (TXT),bc
        ld hl,0
        ld (CONT_LINE),hl
        ld a,1
        ld (RUN_STATE),a
        jp exec_stmt
.st_cont_bad:   jp err_cont

; DIM v(n): elements 0 to n.
st_dim:
        call getc
        call is_alpha
        jp nc,err_syntax
        sub 'A'
        ld c,a
        ld a,'('
        call expect
        push bc
        call eval_num
        ld a,')'
        call expect
        pop bc
        bit 7,h
        jp nz,err_value
        inc hl
        push hl
        call find_array
        pop hl
        jp z,err_redim
        call make_array
        call peekc
        cp ','
        ret nz
        call advance
        jr st_dim

st_poke:
        call eval_num
        push hl
        ld a,','
        call expect
        call eval_num
        ld a,h
        or a
        jp nz,err_value
        ld a,l
        pop hl
        jp poke_byte

; CALL a: machine code, which returns with RET. A Reset meanwhile stops it.
st_call:
        call eval_num
        ld a,3
        ld (RUN_STATE),a
        ld de,.st_call_back
        push de
        jp (hl)
.st_call_back:  out (PORT_RAM_MAP),a
        ld a,1
        ld (RUN_STATE),a
        ret

st_cls:
        ld a,CTL_CLS
        rst 8
        ret

; PLOT x, y and UNPLOT x, y on the 128 x 64 grid of the 2 x 2 block codes;
; 0, 0 is top left. A cell that holds another character starts empty.
st_plot:
        ld c,1
        jr plot_cell
st_unplot:
        ld c,0
plot_cell:
        push bc
        call eval_num
        push hl
        ld a,','
        call expect
        call eval_num
        pop de                      ; DE = x, HL = y
        pop bc
        ld a,d
        or h
        jp nz,err_value
        ld a,e
        cp 128
        jp nc,err_value
        ld a,l
        cp 64
        jp nc,err_value
        and 1
        add a,a
        ld b,a
        ld a,e
        and 1
        add a,b
        ld b,a
        inc b
        ld a,1
        jr .plot_cell_shift
.plot_cell_bit:   add a,a
.plot_cell_shift: djnz .plot_cell_bit
        ld b,a                      ; the block's bit
        srl l
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        srl e
        ld a,e
        or l
        ld l,a
        ld de,VRAM
        add hl,de
        out (PORT_IO_MAP),a
        ld a,(hl)
        ld e,a
        and 0xF0
        cp CH_MOSAIC
        ld a,e
        jr z,.plot_cell_mosaic
        ld a,CH_MOSAIC
.plot_cell_mosaic:
        or b
        dec c
        jr z,.plot_cell_put
        xor b
        cp CH_MOSAIC
        jr nz,.plot_cell_put
        ld a,' '
.plot_cell_put:   ld (hl),a
        out (PORT_RAM_MAP),a
        ret

; BEEP f, d: a tone of f Hz for d frames (1/50 s) through the loudspeaker. A
; Reset stops it at once, as while BASIC waits for the tape.
st_beep:
        call eval_num
        ld a,h
        or a
        jp m,err_value
        or l
        jp z,err_value
        ld (W1),hl                  ; the frequency
        ld a,','
        call expect
        call eval_num
        bit 7,h
        jp nz,err_value
        ex de,hl
        ld hl,(W1)
        ld a,3
        ld (RUN_STATE),a
        call tone
        ld a,1
        ld (RUN_STATE),a
        ret

; PAUSE n: n frames, counted by the vertical blank.
st_pause:
        call eval_num
        bit 7,h
        jp nz,err_value
.st_pause_frame: ld a,h
        or l
        ret z
        ld a,(BRK_FLAG)
        or a
        jp nz,do_break
        call wait_frame
        dec hl
        jr .st_pause_frame

; RANDOMIZE [n]: the same n gives the same numbers; without n they depend on
; the moment.
st_randomize:
        call peekc
        jr z,.st_randomize_moment
        cp ':'
        jr z,.st_randomize_moment
        call eval_num
        jr .st_randomize_seed
.st_randomize_moment:
        ld a,r
        ld h,a
        call wait_frame
        ld a,r
        ld l,a
.st_randomize_seed:  ld a,h
        or l
        jr nz,.st_randomize_set
        inc hl
.st_randomize_set:   ld (SEED),hl
        ret

; LIST [a][-[b]]: the lines from a to b; a key stops it.
st_list:
        ld hl,0
        ld (W1),hl
        dec hl
        ld (W2),hl
        call peekc
        jr z,.st_list_go
        cp ':'
        jr z,.st_list_go
        call is_digit
        jr nc,.st_list_dash
        call line_number
        ld (W1),hl
        ld (W2),hl
        call peekc
        cp '-'
        jr nz,.st_list_go
        ld hl,-1
        ld (W2),hl
.st_list_dash:  ld a,'-'
        call expect
        call peekc
        call is_digit
        jr nc,.st_list_go
        call line_number
        ld (W2),hl
.st_list_go:    ld de,(W1)
        call find_line
.st_list_line:  ld a,(hl)
        or a
        ret z
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        dec hl
        dec hl
        push hl
        ld hl,(W2)
        or a
        sbc hl,de
        pop hl
        ret c
        call list_line
        ld a,(BRK_FLAG)
        or a
        jp nz,do_break
        call any_key
        ret nz
        ld e,(hl)
        ld d,0
        add hl,de
        jr .st_list_line

; HL = the line number at TXT.
line_number:
        ld hl,(TXT)
        call parse_dec
        jp c,err_linenum
        ld (TXT),hl
        ex de,hl
        ret

; Prints the line at HL as it was typed. Keeps HL.
list_line:
        push hl
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ex de,hl
        call print_dec
        ex de,hl
        call print_space
        ld c,0                      ; bit 0 in quotes, bit 1 after REM
.list_line_ch:    ld a,(hl)
        inc hl
        or a
        jr z,.list_line_end
        bit 1,c
        jr nz,.list_line_raw
        cp '"'
        jr nz,.list_line_noq
        ld b,a
        ld a,c
        xor 1
        ld c,a
        ld a,b
        jr .list_line_raw
.list_line_noq:   bit 0,c
        jr nz,.list_line_raw
        cp TK_FIRST
        jr c,.list_line_raw
        call print_kw
        cp TK_REM
        jr nz,.list_line_ch
        ld c,2
        jr .list_line_ch
.list_line_raw:   rst 8
        jr .list_line_ch
.list_line_end:   call print_cr
        pop hl
        ret

; Prints the keyword of token A. Keeps every register.
print_kw:
        push af
        push bc
        push hl
        ld hl,kw_table
        sub TK_FIRST
        jr z,.print_kw_print
        ld b,a
.print_kw_skip:  ld a,(hl)
        inc hl
        rla
        jr nc,.print_kw_skip
        djnz .print_kw_skip
.print_kw_print: ld a,(hl)
        inc hl
        ld c,a
        and 0x7F
        rst 8
        bit 7,c
        jr z,.print_kw_print
        pop hl
        pop bc
        pop af
        ret

; RUN [line]: variables cleared, then from the first line or the one given.
st_run:
        call clear_all
        ld hl,PROG_START
        call peekc
        jp z,go_line
        cp ':'
        jp z,go_line
        call line_arg
        jp go_line

st_new:
        call do_new
        jp bas_ready

st_clear:
        jp clear_all

; MON: the machine-code monitor; its BASIC command comes back here, where CONT
; goes on after MON.
st_mon:
        ld hl,(CUR_LINE)
        ld (CONT_LINE),hl
        ld hl,(TXT)
        ld (CONT_TXT),hl
        xor a
        ld (RUN_STATE),a
        call fresh_row
        ld hl,msg_mon
        call print_str
        jp monitor
