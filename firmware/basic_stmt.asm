; The statements and commands, in token order (stmt_table in basic_msg.asm).
; Offers: the st_ handlers, line_arg, line_find, stmt_after, end_of_stmt,
; list_line, list_text, print_kw, eval_below, num_below, is_num.
; Uses: the evaluator, the texts, the program store, tone, wait_frame, the
; monitor.

; PRINT: items separated by ; (nothing between) or , (the next 16-column zone);
; either at the end keeps the line open. TAB(n) moves to column n.
; In: TXT after PRINT. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_print:
        rst 0x38
        cp TK_USING
        jp z,print_using
.st_print_item:  call end_of_stmt
        jp z,.st_print_cr
        cp ';'
        jr z,.st_print_semi
        cp ','
        jr z,.st_print_comma
        cp TK_TAB
        jp z,.st_print_tab
        cp TK_SPC
        jr z,.st_print_spc
        cp TK_AT
        jr z,.st_print_at
        call eval
        ld a,(VTYPE)
        dec a
        jr z,.st_print_text
        call print_value
        jr .st_print_after
.st_print_text:  call print_text
.st_print_after: call end_of_stmt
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
.st_print_open:  call end_of_stmt
        ret z
        jr .st_print_item
.st_print_spc:   call advance
        call fn_arg_num
        call byte_arg
        or a
        jr z,.st_print_item
        ld b,a
.st_print_spcs:  call print_space
        djnz .st_print_spcs
        jr .st_print_item
.st_print_at:    call advance             ; AT row, column
        ld c,ROWS
        call eval_below
        push af
        rst 0x30
        db ','
        ld c,COLS
        call eval_below
        ld (CURX),a
        pop af
        ld (CURY),a
        jp .st_print_item
.st_print_tab:   call advance
        call fn_arg_num
        ld c,COLS
        call num_below
        ld b,a
        ld a,(CURX)
        cp b
        jp z,.st_print_item
        call nc,print_cr            ; past the column: on the next row
.st_print_tabsp: ld a,(CURX)
        cp b
        jp z,.st_print_item
        call print_space
        jr .st_print_tabsp
.st_print_cr:    jp print_cr

; PRINT USING f; e, ...: each number goes into the next run of # in the text f,
; right-aligned, led by % when it is wider; the other characters of f print as
; they are, f starts again when its runs are used up, and after the last number
; its characters up to the next run. A ; or , at the end keeps the line open.
; In: TXT at USING. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX and
; the alternates.
print_using:
        call advance
        call eval
        call need_str
        ld (USING_FMT),hl
        ld b,(hl)
        inc b
.print_using_has:
        dec b
        jp z,err_value              ; a text without a # has no place for a number
        inc hl
        ld a,(hl)
        cp '#'
        jr nz,.print_using_has
        xor a
        ld (USING_POS),a
        rst 0x30
        db ';'
.print_using_value:
        call eval_num
        push hl
        call using_field
        pop hl
        call using_num
        call end_of_stmt
        jr z,.print_using_last
        cp ';'
        jr z,.print_using_sep
        cp ','
        jp nz,err_syntax
.print_using_sep:
        call advance
        call end_of_stmt
        jr nz,.print_using_value
        jr using_lit
.print_using_last:
        call using_lit
        jp print_cr

; The characters of the USING text from USING_POS printed up to its next # or
; its end; carry at the end, else HL = the place of the # and E = USING_POS.
; Out: CF, HL, E. Keeps BC.
using_lit:
        ld hl,(USING_FMT)
        ld a,(USING_POS)
        cp (hl)
        ccf
        ret c
        ld e,a
        ld d,0
        add hl,de
        inc hl
        ld a,(hl)
        cp '#'
        ret z
        rst 8
        ld hl,USING_POS
        inc (hl)
        jr using_lit

; The USING text's characters up to its next run of #, from the start again at
; its end: B = the run's width, USING_POS after it.
; Out: B.
using_field:
        call using_lit
        jr nc,.using_field_run
        xor a
        ld (USING_POS),a
        call using_lit              ; the text holds a #
.using_field_run:
        push hl
        ld hl,(USING_FMT)
        ld c,(hl)
        pop hl
        ld b,0
.using_field_count:
        inc b
        inc e
        inc hl
        ld a,e
        cp c
        jr nc,.using_field_end
        ld a,(hl)
        cp '#'
        jr z,.using_field_count
.using_field_end:
        ld a,e
        ld (USING_POS),a
        ret

; HL printed signed in B columns, right-aligned, after a % when it is wider.
; In: HL, B.
using_num:
        push hl
        ld hl,(OUTVEC)
        ex (sp),hl
        xor a
        ld (USING_CNT),a
        ld de,using_count
        ld (OUTVEC),de
        call print_signed
        pop de
        ld (OUTVEC),de
        ld a,(USING_CNT)
        sub b
        jr z,.using_num_put
        jr c,.using_num_pad
        ld a,'%'
        rst 8
        jr .using_num_put
.using_num_pad:
        neg
        ld b,a
.using_num_space:
        call print_space
        djnz .using_num_space
.using_num_put:
        jp print_signed

; The output vector while using_num measures: one more in USING_CNT. Keeps
; every register.
using_count:
        push hl
        ld hl,USING_CNT
        inc (hl)
        pop hl
        ret

; Z when the statement ends here: the end of the line, a colon or ELSE; A = the
; character. Keeps BC, DE, HL.
end_of_stmt:
        rst 0x38
        ret z
        cp ':'
        ret z
        cp TK_ELSE
        ret

; LET v = expression (the word LET may be left out).
; In: TXT after LET, or at the name. Out: TXT at the statement's end. Destroys AF,
; BC, DE, HL, IX and the alternates.
st_let:
        ld hl,(TXT)                 ; one letter and '=' is the usual case
        ld a,(hl)
        sub 'A'
        cp 26
        jr nc,.st_let_ref
        inc hl
        ld c,a
        ld a,(hl)
        cp '='
        jr nz,.st_let_ref
        inc hl
        ld (TXT),hl
        ld a,c
        add a,a
        add a,a
        add a,IVARS & 0xFF
        ld l,a
        ld h,IVARS / 256
        push hl
        jr .st_let_value
.st_let_ref:   call var_ref
        jr c,.st_let_text
        push hl
        ld hl,(TXT)                 ; '=' straight after the name
        ld a,(hl)
        cp '='
        jr nz,.st_let_expect
        inc hl
        ld (TXT),hl
        jr .st_let_value
.st_let_expect: rst 0x30
        db '='
.st_let_value:  call eval
        pop de
        jp value_store
.st_let_text:  push bc
        rst 0x30
        db '='
        call eval
        call need_str
        pop bc
        jp str_assign

; INPUT ["prompt";] v, ...: the answers on one line, separated by commas; more
; are asked for with ?? when the line ends early. A wrong number asks again.
; In: TXT after INPUT. Out: TXT at the statement's end; for a wrong number, ends in
; exec_stmt. Destroys AF, BC, DE, HL, IX and the alternates.
st_input:
        rst 0x38
        cp '"'
        jr nz,.st_input_ask
        call str_literal
        call print_text
        rst 0x38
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
        call parse_num
        jr c,.st_input_wrong
        call skip_spaces
        or a
        jr z,.st_input_num
        cp ','
        jr nz,.st_input_wrong
        inc hl
.st_input_num:   ld (IN_PTR),hl
        pop de
        call value_store
        jr .st_input_next
.st_input_text:  push bc
        rst 0x38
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
        pop bc
        call str_assign
.st_input_next:  rst 0x38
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
; In: HL. Out: HL.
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
; In: TXT after IF. Out: TXT at the statement's or the line's end, or ends in
; st_goto or exec_stmt. Destroys AF, BC, DE, HL, IX and the alternates.
st_if:
        call eval_num
        ld c,a                      ; the character after it, at TXT
        ld a,h
        or l
        jr z,.st_if_else
        ld hl,(TXT)                 ; THEN and a line number, the usual case
        ld a,c
        cp TK_THEN
        jr nz,.st_if_word
.st_if_sp2:   inc hl
        ld a,(hl)
        cp ' '
        jr z,.st_if_sp2
        ld (TXT),hl
        dec a
        cp 15                       ; a value's mark, 1 to 15
        jr c,st_goto
        inc a
        call is_digit
        jr c,st_goto
        jp exec_stmt
.st_if_word:  rst 0x38
        cp TK_GOTO
        jr z,.st_if_go
        cp TK_GO_TO
        jr z,.st_if_go
        rst 0x30
        db TK_THEN
.st_if_then:  rst 0x38
        call is_num
        jr c,st_goto
.st_if_go:    jp exec_stmt
.st_if_else:  ld hl,(TXT)                 ; false: on after ELSE, if the line has one
.st_if_ch:    ld a,(hl)
        or a
        jr z,.st_if_end
        inc hl
        cp 0x10                     ; a stored number is passed whole
        jr c,.st_if_num
        cp TK_REM
        jr z,.st_if_rem
        cp TK_ELSE
        jr z,.st_if_found
        cp '"'
        jr nz,.st_if_ch
.st_if_quote: ld a,(hl)
        or a
        jr z,.st_if_end
        inc hl
        cp '"'
        jr nz,.st_if_quote
        jr .st_if_ch
.st_if_num:   add a,4                     ; its value's four bytes and its digits
        add a,l
        ld l,a
        jr nc,.st_if_ch
        inc h
        jr .st_if_ch
.st_if_rem:   ld (TXT),hl
        jr st_rem
.st_if_end:   ld (TXT),hl
        ret
.st_if_found: ld (TXT),hl
        jr .st_if_then

; REM, and the rest of a line IF skips: TXT to the line's end.
; In: TXT. Out: TXT and HL at the line's end, A = 0. Keeps BC, DE.
st_rem:
        ld hl,(TXT)
.st_rem_skip:  ld a,(hl)
        or a
        jr z,.st_rem_end
        inc hl
        jr .st_rem_skip
.st_rem_end:   ld (TXT),hl
        ret

; GOTO line.
; In: TXT after GOTO. Never returns: the program runs on from the line.
st_goto:
        call line_arg
        jp go_line

; HL = the line whose number the expression gives, TXT past it; a number alone,
; the usual case, is taken from its value without the expression's machinery,
; and in a program line its place is kept, so that the next time there the line
; is known. Falls through into line_find.
line_arg:
        ld hl,(TXT)
        ld de,(ARG_SITE)
        or a
        sbc hl,de
        jr nz,.line_arg_new
        ld hl,(ARG_AFTER)
        ld (TXT),hl
        ld hl,(ARG_LINE)
        ret
.line_arg_new:  add hl,de
        dec hl
.line_arg_sp:   inc hl
        ld a,(hl)
        cp ' '
        jr z,.line_arg_sp
        dec a
        cp 15                       ; a value's mark, 1 to 15
        jr nc,.line_arg_eval
        call num_get
        dec hl
.line_arg_sp2:  inc hl
        ld a,(hl)
        cp ' '
        jr z,.line_arg_sp2
        or a
        jr z,.line_arg_alone
        cp ':'
        jr z,.line_arg_alone
        cp TK_ELSE
        jr nz,.line_arg_eval
.line_arg_alone: ld bc,(TXT)                 ; the number's place
        ld (TXT),hl
        ld a,(CUR_LINE + 1)
        or a
        jr z,line_find              ; a typed line's place holds others later
        push bc
        call line_find
        pop bc
        ld (ARG_SITE),bc
        ld (ARG_LINE),hl
        push hl
        ld hl,(TXT)
        ld (ARG_AFTER),hl
        pop hl
        ret
.line_arg_eval: call eval_num
        ex de,hl
; HL = the line numbered DE, else "Nincs ilyen sor". The cache slot of its
; number is tried first; a slot holds a line start, and serves when that line
; has the number. Else a later line is looked for from the one running on,
; and the slot keeps what was found. Keeps DE.
line_find:
        ld a,e
        rrca
        rrca
        rrca
        add a,e                     ; low bits of n + n / 8 tell near lines apart
        add a,a
        and (LINE_SLOTS - 1) * 2
        add a,LINE_CACHE & 0xFF
        ld l,a
        ld h,LINE_CACHE >> 8
        push hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ld a,(hl)
        or a
        jr z,.line_find_miss
        inc hl
        ld a,(hl)
        cp e
        jr nz,.line_find_miss
        inc hl
        ld a,(hl)
        cp d
        jr nz,.line_find_miss
        dec hl
        dec hl
        pop af
        ret
.line_find_miss: ld hl,(CUR_LINE)
        ld a,h
        or l
        jr z,.line_arg_first
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        dec hl
        or a
        sbc hl,de                   ; the one running is not after it?
        ld hl,(CUR_LINE)
        jr c,.line_arg_find
.line_arg_first: ld hl,PROG_START
.line_arg_find:  call find_line_at
        jp nz,err_noline
        ex de,hl
        ex (sp),hl                  ; HL = the slot
        ld (hl),e
        inc hl
        ld (hl),d
        ex de,hl
        pop de
        ret

; GOSUB line: RETURN comes back after it. Falls through into gosub_line.
st_gosub:
        call line_arg
; Calls the line at HL; RETURN comes back to TXT. Falls through from st_gosub.
gosub_line:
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

; RETURN: back after the last GOSUB.
; Out: CUR_LINE, TXT. Keeps BC.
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

; GET v$: the key taken since the last look (as INKEY$), or the empty text.
; In: TXT after GET. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_get:
        call var_ref
        jp nc,err_type
        push bc
        rst 0x18
        call char_text
        pop bc
        jp str_assign

; FOR v = a TO b [STEP s]. A loop whose start is already past its end is not
; run at all: the statements up to its NEXT are skipped.
; In: TXT after FOR. Out: TXT at the statement's end, or past the NEXT when the
; loop is skipped. Destroys AF, BC, DE, HL, IX and the alternates.
st_for:
        call var_ref
        jp c,err_type
        ld a,(NAME_KIND)
        or a
        jp nz,err_syntax            ; an element may move while the loop runs
        ld (W3),hl
        rst 0x30
        db '='
        call eval
        ld de,(W3)
        call value_store
        rst 0x30
        db TK_TO
        call eval
        ld de,FOR_LIM
        call value_store
        ld hl,1
        xor a
        ld (VTYPE),a
        rst 0x38
        cp TK_STEP
        jr nz,.st_for_step
        call advance
        call eval
.st_for_step:  ld de,FOR_STP
        call value_store
        call for_drop               ; a loop of the same variable ends here
        ld hl,(W3)
        ld de,FOR_LIM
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
        ex de,hl
        ld hl,FOR_LIM
        ld bc,2 * CELL
        ldir
        ex de,hl
        push hl
        call stmt_after             ; where NEXT goes back to
        ex (sp),hl
        call .st_for_word
        pop de
        call .st_for_word
        ld (FOR_SP),hl
        ret
.st_for_word:  ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ret
.st_for_skip:  jp skip_to_next

; DE = the line and HL = the text of the statement after the one that ends at
; TXT: past its colon, or the next line's first; at the end of a typed line or
; of the last line, that end. Something else at TXT stays for stmt_done.
; In: TXT. Out: DE, HL.
stmt_after:
        ld de,(CUR_LINE)
        ld hl,(TXT)
        dec hl
.stmt_after_sp:  inc hl
        ld a,(hl)
        cp ' '
        jr z,.stmt_after_sp
        cp ':'
        jr z,.stmt_after_colon
        or a
        jr z,.stmt_after_eol
        cp TK_ELSE
        ret nz
.stmt_after_eol: ld a,d
        or e
        ret z
        ex de,hl
        ld c,(hl)
        ld b,0
        add hl,bc
        ld a,(hl)
        or a
        jr z,.stmt_after_last
        ex de,hl
        ld hl,3
        add hl,de
        ret
.stmt_after_last: sbc hl,bc
        ex de,hl
        ret
.stmt_after_colon: inc hl
        ret

; Carry when the variable's number cell at HL has passed the end, the cell at
; DE, for the step, the cell after it.
; In: HL, DE. Out: CF. Destroys AF, BC, DE, HL, IX and the alternates.
for_past:
        push hl
        ld hl,CELL + 1
        add hl,de
        ld a,(hl)                   ; a whole step's sign
        inc hl
        inc hl
        inc (hl)
        dec (hl)
        jr z,.for_past_sign
        dec hl
        ld a,(hl)                   ; a float's
.for_past_sign:  pop hl
        or a
        jp m,cell_cmp               ; counting down: past when below the end
        ex de,hl
; Compares the number cells at HL and DE: carry when HL's is the smaller, Z
; when they are equal.
; In: HL, DE. Out: CF, Z. Destroys AF, BC, DE, HL, IX and the alternates.
cell_cmp:
        push hl
        ex de,hl
        call fac_unpack             ; the right one as the value
        ex (sp),hl
        call cell_load
        pop hl
        ld a,'='
        jp arith

; BC:DE = the number cell at HL, as arith takes its left operand.
; In: HL. Out: BC, DE; HL on the cell's last byte. Keeps AF.
cell_load:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        ret

; Drops the loop of variable W3 and the loops inside it.
; In: W3. Keeps BC.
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
; In: TXT. Out: TXT past the NEXT; ends in next_more when it names a variable.
; Destroys AF, BC, DE, HL, IX and the alternates.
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
        rst 0x38
        call is_alpha
        ret nc
        call name_read
        jp next_more

; NEXT [v]: the step added; back to the loop's start until the end is passed.
; A one-letter variable that the innermost loop counts needs no look-up.
; In: TXT after NEXT. Out: TXT at the statement's end when the loops are done; else
; the loop goes on in exec_stmt and it never returns. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_next:
        ld hl,(TXT)
        dec hl
.st_next_sp:    inc hl
        ld a,(hl)
        cp ' '
        jr z,.st_next_sp
        sub 'A'
        cp 26
        jr nc,.st_next_named
        ld b,a
.st_next_sp2:   inc hl
        ld a,(hl)
        cp ' '
        jr z,.st_next_sp2
        or a
        jr z,.st_next_letter
        cp ':'
        jr z,.st_next_letter
        cp ','
        jr nz,.st_next_named
.st_next_letter: ld (TXT),hl
        ld a,b
        add a,a
        add a,a
        ld e,a
        ld d,0
        ld hl,IVARS
        add hl,de
        ex de,hl                    ; DE = the variable
        ld hl,(FOR_SP)
        ld a,l
        cp FOR_STACK & 0xFF         ; no loop
        jp z,err_next
        ld bc,-FOR_FRAME
        add hl,bc
        ld a,(hl)
        cp e
        jr nz,.st_next_other
        inc hl
        ld a,(hl)
        cp d
        inc hl
        jr z,.st_next_counted       ; DE already holds the variable
.st_next_other:  ld hl,(FOR_SP)
        jr .st_next_find
.st_next_named:  rst 0x38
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
        push hl
        ld bc,FOR_FRAME
        add hl,bc
        ld (FOR_SP),hl              ; loops inside this one end
        pop hl
        jr .st_next_frame
.st_next_top:   ld hl,(FOR_SP)
        ld de,FOR_STACK
        or a
        sbc hl,de
        jp z,err_next
        add hl,de
        ld de,-FOR_FRAME
        add hl,de
; HL = the loop's frame, the last one now: variable, end, step, line and text
; of its first statement.
.st_next_frame: ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
.st_next_counted:                   ; whole numbers are the common case
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        inc hl
        ld a,(hl)                   ; the end's exponent
        inc hl
        push bc                     ; the end
        ld c,(hl)
        inc hl
        ld b,(hl)                   ; BC = the step
        inc hl
        inc hl
        or (hl)                     ; and the step's
        inc hl
        push hl
        ex de,hl
        inc hl
        inc hl
        inc hl
        or (hl)                     ; and the variable's
        jr nz,.st_next_float
        dec hl
        dec hl
        ld d,(hl)
        dec hl
        ld e,(hl)
        ex de,hl
        or a
        adc hl,bc
        jp pe,.st_next_float        ; past 16 bits
        ex de,hl
        ld (hl),e
        inc hl
        ld (hl),d
        pop hl
        ex (sp),hl                  ; HL = the end, DE = the value
        bit 7,b
        jr z,.st_next_cmp
        ex de,hl                    ; counting down: past when below the end
.st_next_cmp:   ld a,h
        xor d                       ; and no carry
        jp m,.st_next_signs
        sbc hl,de
        jr c,.st_next_past
.st_next_loop:  pop hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CUR_LINE),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (TXT),de
        jp exec_stmt
.st_next_signs: bit 7,h             ; the negative one is the smaller
        jr z,.st_next_loop
.st_next_past:  pop hl
        ld bc,-FOR_LINE
        add hl,bc
        jr .st_next_drop
.st_next_float:                     ; the variable + the step in floating point
        pop hl
        pop bc
        ld bc,-FOR_LINE
        add hl,bc                   ; the frame
        push hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        push de
        ex de,hl
        call cell_load              ; the variable's value
        pop hl
        ex (sp),hl                  ; (SP) = the variable, HL = the frame
        push hl
        push bc
        push de
        ld bc,2 + CELL
        add hl,bc
        call fac_unpack             ; the step
        pop de
        pop bc
        ld a,'+'
        call arith
        pop bc
        pop de                      ; the variable
        push bc
        call value_store
        pop hl                      ; the frame
        push hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ex de,hl
        call for_past
        pop hl
        jr c,.st_next_drop
        ld bc,FOR_LINE
        add hl,bc
        push hl
        jr .st_next_loop
.st_next_drop:  ld (FOR_SP),hl
; NEXT I,J: the loops after the comma, the next one out each.
; In: TXT after a NEXT's variable. Out: TXT at the statement's end; ends in st_next
; for each further variable.
next_more:
        rst 0x38
        cp ','
        ret nz
        call advance
        rst 0x38
        call is_alpha
        jp nc,err_syntax
        jp st_next

; END: the prompt.
; Never returns.
st_end:
        jp bas_ready

; STOP: the prompt; CONT goes on after it.
; Never returns.
st_stop:
        ld hl,msg_stop
        jp bas_stop

; CONT: on from where STOP or a Reset left the program, if that still exists.
; Never returns: the program goes on in exec_stmt, or an error.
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

; DIM v(n[, m[, k]]), ...: elements 0 to n (and 0 to m, 0 to k); v$() too.
; In: TXT after DIM. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_dim:
        call name_read
        ld a,(NAME_KIND)
        bit 1,a
        jp z,err_syntax
        push af
        call array_id
        pop af
        push de
        push af
        ld b,0
        call subs_read
        pop af
        ld (NAME_KIND),a
        ld hl,SUBS
        ld de,DIMS
        ld a,(SUB_N)
        ld b,a
.st_dim_size:    ld c,(hl)                   ; the size is one more than the largest
        inc hl
        ld a,(hl)
        inc hl
        bit 7,a
        jp nz,err_value
        inc c
        jr nz,.st_dim_put
        inc a
.st_dim_put:     ex de,hl
        ld (hl),c
        inc hl
        ld (hl),a
        inc hl
        ex de,hl
        djnz .st_dim_size
        pop de
        ld c,e
        call find_array
        jp z,err_redim
        call make_array
        rst 0x38
        cp ','
        ret nz
        call advance
        jr st_dim

; POKE a, v: v from 0 to 255.
; In: TXT after POKE. Ends in poke_byte. Destroys AF, BC, DE, HL, IX and the
; alternates.
st_poke:
        call eval_num
        push hl
        rst 0x30
        db ','
        call eval_num
        ld a,h
        or a
        jp nz,err_value
        ld a,l
        pop hl
        ld de,0                     ; it may change a line number in the program
        ld (ARG_SITE),de
        jp poke_byte

; CALL a: machine code, which returns with RET. A Reset meanwhile stops it.
; In: TXT after CALL. Out: TXT after the address. Destroys AF, BC, DE, HL, IX, IY
; and the alternates, as the machine code may.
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

; CLS: a clear screen.
; Destroys A.
st_cls:
        ld a,CTL_CLS
        rst 8
        ret

; PLOT x, y and UNPLOT x, y on the 128 x 64 grid of the 2 x 2 block codes;
; 0, 0 is top left. A cell that holds another character starts empty.
; In: TXT after PLOT. Ends in plot_cell. Destroys AF, BC, DE, HL, IX and the
; alternates.
st_plot:
        ld c,1
        jr plot_cell
; UNPLOT x, y: C = 0 clears the block. Falls through into plot_cell.
st_unplot:
        ld c,0
; The block at x, y set (C = 1) or cleared (C = 0).
; In: C, TXT at x. Out: TXT after y. Destroys AF, BC, DE, HL, IX and the alternates.
plot_cell:
        push bc
        call mosaic_arg
        pop de
        ld c,e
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

; x, y at TXT on the mosaic grid: HL = the screen cell, B = the block's bit.
; In: TXT at x. Out: HL, B, TXT after y. Destroys AF, BC, DE, HL, IX and the
; alternates.
mosaic_arg:
        ld c,128
        call eval_below
        push af
        rst 0x30
        db ','
        ld c,64
        call eval_below
        pop de                      ; D = x, A = y
        ld e,a
        and 1
        add a,a
        ld b,a
        ld a,d
        and 1
        add a,b
        ld b,a
        inc b
        ld a,1
        jr .mosaic_arg_shift
.mosaic_arg_bit:   add a,a
.mosaic_arg_shift: djnz .mosaic_arg_bit
        ld b,a                      ; the block's bit
        srl d
        ld a,e
        ld e,d                      ; the column, x / 2
        srl a                       ; the row, y / 2
        jp cell_addr

; A = the number expression at TXT, which must be below C, else "Hibás
; érték". Keeps BC. Falls through into num_below.
eval_below:
        push bc
        call eval_num
        pop bc
; A = the number HL, which must be below C (at most 255), else "Hibás érték".
; Keeps BC, DE, HL.
num_below:
        ld a,h
        or a
        jp nz,err_value
        ld a,l
        cp c
        ret c
        jp err_value

; BEEP f, d: a tone of f Hz for d frames (1/50 s) through the loudspeaker. A
; Reset stops it at once, as while BASIC waits for the tape.
; In: TXT after BEEP. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_beep:
        call eval_num
        ld a,h
        or a
        jp m,err_value
        or l
        jp z,err_value
        ld (W1),hl                  ; the frequency
        rst 0x30
        db ','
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
; In: TXT after PAUSE. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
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
; In: TXT after RANDOMIZE. Falls through into seed_set. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_randomize:
        call end_of_stmt
        jr z,.st_randomize_moment
        call eval_num
        jr seed_set
.st_randomize_moment:
        ld a,r
        ld h,a
        call wait_frame
        ld a,r
        ld l,a
; SEED = HL, or 1 for 0, which the series never leaves. Falls through from
; st_randomize.
seed_set:
        ld a,h
        or l
        jr nz,.seed_set_put
        inc hl
.seed_set_put:
        ld (SEED),hl
        ret

; LIST [a][-[b]]: the lines from a to b; a key stops it.
; In: TXT after LIST. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_list:
        ld hl,0
        ld (W1),hl
        dec hl
        ld (W2),hl
        call end_of_stmt
        jr z,.st_list_go
        call is_num
        jr nc,.st_list_dash
        call line_number
        ld (W1),hl
        ld (W2),hl
        rst 0x38
        cp '-'
        jr nz,.st_list_go
        ld hl,-1
        ld (W2),hl
.st_list_dash:  rst 0x30
        db '-'
        rst 0x38
        call is_num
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
        call list_keys
        ret nz
        ld e,(hl)
        ld d,0
        add hl,de
        jr .st_list_line

; While LIST runs, space pauses it until the next key, which goes on with space
; and stops with any other; any other key stops it at once. NZ to stop. Keeps HL.
list_keys:
        call key_now
        or a
        ret z
        cp ' '
        jr z,.list_keys_pause
        or a
        ret
.list_keys_pause:
        call wait_release
        rst 0x10
        push af
        call wait_release
        pop af
        cp ' '
        ret

; HL = the line number at TXT, its digits or the value put before them.
; In: TXT. Out: HL, TXT after the number.
line_number:
        ld hl,(TXT)
        ld a,(hl)
        cp 0x10
        jr nc,.line_number_dec
        call num_get
        jr .line_number_got
.line_number_dec: call parse_dec
        jp c,err_linenum
.line_number_got: ld (TXT),hl
        ex de,hl
        ret

; Carry when A starts a number: a digit or the mark of a value. Keeps BC, DE, HL.
is_num:
        or a
        ret z
        cp 0x10
        ret c
        jp is_digit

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
        call list_text
        pop hl
        jp print_cr

; Prints the text of a line at HL, up to its zero, as it was typed; HL ends
; after the zero.
; In: HL. Out: HL. Keeps DE.
list_text:
        ld c,0                      ; bit 0 in quotes, bit 1 after REM
.list_line_ch:    ld a,(hl)
        inc hl
        or a
        ret z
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
        cp 0x10
        jr nc,.list_line_text
        inc hl                      ; a number's value: its digits follow
        inc hl
        inc hl
        inc hl
        jr .list_line_ch
.list_line_text:  cp TK_FIRST
        jr c,.list_line_raw
        call print_kw
        cp TK_REM
        jr nz,.list_line_ch
        ld c,2
        jr .list_line_ch
.list_line_raw:   rst 8
        jr .list_line_ch

; Prints the keyword of token A, nothing for a token without one. Keeps every
; register.
print_kw:
        push af
        push bc
        push de
        push hl
        ld c,a
        ld b,'A'
        ld hl,kw_index
.print_kw_letter: ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        push hl
        ex de,hl
.print_kw_entry: ld a,(hl)
        inc a
        jr z,.print_kw_next         ; the list's end
        ld d,h
        ld e,l
        inc hl
        ld a,(hl)                   ; the token is the last of these bytes
        add a,l
        ld l,a
        jr nc,.print_kw_tok
        inc h
.print_kw_tok:   ld a,(hl)
        inc hl
        cp c
        jr nz,.print_kw_entry
        ld a,b
        rst 8
        ld a,(de)
        rst 8
        inc de
        ld a,(de)
        ld b,a
.print_kw_print: dec b
        jr z,.print_kw_found
        inc de
        ld a,(de)
        rst 8
        jr .print_kw_print
.print_kw_found: pop hl
        jr .print_kw_done
.print_kw_next:  pop hl
        inc b
        ld a,b
        cp 'Z' + 1
        jr c,.print_kw_letter
.print_kw_done:  pop hl
        pop de
        pop bc
        pop af
        ret

; RUN [line]: variables cleared, then from the first line or the one given.
; In: TXT after RUN. Never returns: the program runs.
st_run:
        call clear_all
        ld hl,PROG_START
        call end_of_stmt
        jp z,go_line
        call line_arg
        jp go_line

; NEW: an empty program and the prompt.
; Never returns.
st_new:
        call do_new
        jp bas_ready

; CLEAR [n]: the variables go, the program stays. n, the text space of other
; BASICs, is read and has no use here: texts share the free memory.
; In: TXT after CLEAR. Ends in clear_all. Destroys AF, BC, DE, HL, IX and the
; alternates.
st_clear:
        call end_of_stmt
        call nz,eval_num            ; other BASICs' text space: none here
        jp clear_all

; MON: the machine-code monitor; its BASIC command comes back here, where CONT
; goes on after MON.
; In: TXT after MON. Never returns: the monitor.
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

; Passes over the statement up to its colon or the end of the line, quotes and
; all: DATA when it runs, and DEF's formula.
; In: TXT. Out: TXT and HL at the colon or the line's end. Keeps B, DE.
skip_stmt:
        ld hl,(TXT)
        ld c,0                      ; bit 0 in quotes
.skip_stmt_ch:   ld a,(hl)
        or a
        jr z,.skip_stmt_end
        cp '"'
        jr nz,.skip_stmt_q
        inc c
.skip_stmt_q:    bit 0,c
        jr nz,.skip_stmt_on
        cp ':'
        jr z,.skip_stmt_end
.skip_stmt_on:   inc hl
        jr .skip_stmt_ch
.skip_stmt_end:  ld (TXT),hl
        ret

; READ v, ...: the next items of the DATA lists, in the order of the program.
; In: TXT after READ. Out: TXT at the statement's end. Destroys AF, BC, DE, HL, IX
; and the alternates.
st_read:
        call var_ref
        jr c,.st_read_text
        push hl
        call data_next
        call parse_num
        jp c,err_type
        pop de
        push hl
        call value_store
        pop hl
        call data_after
        jr .st_read_more
.st_read_text:   push bc
        call data_next
        cp '"'
        jr z,.st_read_quoted
        ld d,h
        ld e,l
        ld b,0
.st_read_len:    ld a,(hl)                   ; up to the comma, the colon or the end
        or a
        jr z,.st_read_cut
        cp ':'
        jr z,.st_read_cut
        cp ','
        jr z,.st_read_cut
        inc hl
        inc b
        jr .st_read_len
.st_read_cut:    push hl
.st_read_trim:   ld a,b                      ; without the spaces at its end
        or a
        jr z,.st_read_copy
        dec hl
        ld a,(hl)
        cp ' '
        jr nz,.st_read_copy
        dec b
        jr .st_read_trim
.st_read_quoted: inc hl
        ld d,h
        ld e,l
        ld b,0
.st_read_qlen:   ld a,(hl)
        or a
        jr z,.st_read_qend
        inc hl
        cp '"'
        jr z,.st_read_qend
        inc b
        jr .st_read_qlen
.st_read_qend:   push hl
.st_read_copy:   ld a,b                      ; DE = the characters, B of them
        call tmp_alloc
        push hl
        inc hl
        ex de,hl
        ld c,b
        ld b,0
        ld a,c
        or a
        jr z,.st_read_none
        ldir
.st_read_none:   pop hl
        pop de
        pop bc
        push de
        call str_assign
        pop hl
        call data_after
.st_read_more:   rst 0x38
        cp ','
        ret nz
        call advance
        jr st_read

; HL = the next DATA item after spaces, A = its first character; "Nincs több
; adat" when the lists are used up.
; Out: HL, A.
data_next:
        ld a,(DATA_IN)
        or a
        ld hl,(DATA_PTR)
        jr nz,.data_next_item
        ld a,h
        or l
        jr nz,.data_next_ch
        ld hl,PROG_START
        jr .data_next_line
.data_next_ch:   ld a,(hl)
        or a
        jr z,.data_next_eol
        inc hl
        cp TK_DATA
        jr z,.data_next_item
        cp TK_REM
        jr z,.data_next_eol
        cp '"'
        jr nz,.data_next_ch
.data_next_q:    ld a,(hl)
        or a
        jr z,.data_next_ch
        inc hl
        cp '"'
        jr nz,.data_next_q
        jr .data_next_ch
.data_next_eol:  ld hl,(DATA_LINE)
        ld e,(hl)
        ld d,0
        add hl,de
.data_next_line: ld a,(hl)
        or a
        jp z,err_nodata
        ld (DATA_LINE),hl
        inc hl
        inc hl
        inc hl
        jr .data_next_ch
.data_next_item: call skip_spaces
        ret

; After a DATA item that ended at HL: READ goes on after its comma, or looks
; for the next list.
; In: HL.
data_after:
        call skip_spaces
        ld b,0
        cp ','
        jr nz,.data_after_end
        inc hl
        inc b
        jr .data_after_set
.data_after_end: or a
        jr z,.data_after_set
        cp ':'
        jp nz,err_type
.data_after_set: ld (DATA_PTR),hl
        ld a,b
        ld (DATA_IN),a
        ret

; RESTORE [line]: READ starts again at the first DATA, or at the line given.
; In: TXT after RESTORE. Out: TXT at the statement's end. Destroys AF, BC, DE, HL,
; IX and the alternates.
st_restore:
        xor a
        ld (DATA_IN),a
        ld h,a
        ld l,a
        ld (DATA_PTR),hl
        call end_of_stmt
        ret z
        call line_arg
        ld (DATA_LINE),hl
        inc hl
        inc hl
        inc hl
        ld (DATA_PTR),hl
        ret

; ON e GOTO l1, l2, ... and ON e GOSUB ...: the e-th line of the list; for e
; below 1 or past the list, the next statement.
; In: TXT after ON. Out: TXT at the statement's end when no line is chosen; else
; never returns. Destroys AF, BC, DE, HL, IX and the alternates.
st_on:
        call eval_num
        ld (W1),hl
        call getc
        ld c,0
        cp TK_GOTO
        jr z,.st_on_kind
        cp TK_GO_TO
        jr z,.st_on_kind
        inc c
        cp TK_GOSUB
        jr z,.st_on_kind
        cp TK_GO_SUB
        jp nz,err_syntax
.st_on_kind:     ld a,c
        ld (W3),a
        ld hl,0
        ld (W2),hl
.st_on_item:     rst 0x38
        call is_num
        jp nc,err_syntax
        call line_number
        ld de,(W1)
        dec de
        ld (W1),de
        ld a,d
        or e
        jr nz,.st_on_next
        ld (W2),hl
.st_on_next:     rst 0x38
        cp ','
        jr nz,.st_on_go
        call advance
        jr .st_on_item
.st_on_go:       ld de,(W2)
        ld a,d
        or e
        ret z
        call line_find
        ld a,(W3)
        or a
        jp z,go_line
        jp gosub_line

; DEF FN f(x) = formula, in a program line: FN f(e) gives the formula with x = e.
; f and x are names as variables have; f's slot keeps where x stands.
; In: TXT after DEF. Ends in skip_stmt. Destroys AF, BC, DE, HL, IX and the
; alternates.
st_def:
        ld hl,(CUR_LINE)
        ld a,h
        or l
        jp z,err_syntax
        rst 0x30
        db TK_FN
        ld a,1
        call fn_slot
        ld de,(TXT)
        ld (hl),e
        inc hl
        ld (hl),d
        call fn_head
        jp skip_stmt

; HL = the slot of the FN name and its bracket at TXT, passed: FN_DEFS for one
; letter, else a long name's value, made when A is not 0 and missing, or else a
; syntax error (no DEF for it has run).
; In: A, TXT at the name. Out: HL, TXT past the bracket. Destroys AF, BC, DE, HL, IX
; and the alternates.
fn_slot:
        push af
        call name_read
        ld a,(NAME_KIND)
        cp 2
        jp nz,err_syntax            ; a number's name with its bracket
        ld a,(NAME_LEN)
        dec a
        jr nz,.fn_slot_long
        pop af
        ld a,(NAME_BUF)
        sub 'A'
        add a,a
        ld l,a
        ld h,0
        ld de,FN_DEFS
        add hl,de
        ret
.fn_slot_long:   ld a,6                      ; apart from the arrays' names
        ld (NAME_KIND),a
        call name_find
        pop bc
        ret z
        ld a,b
        or a
        jp z,err_syntax
        ld de,0
        jp name_new

; The rest of a DEF FN's head at TXT, x) =: HL = where the number x is, TXT at
; the formula.
; In: TXT at x. Out: HL, TXT at the formula. Destroys AF, BC, DE, HL, IX and the
; alternates.
fn_head:
        call var_ref
        jp c,err_syntax             ; x is no text
        rst 0x30
        db ')'
        rst 0x30
        db '='
        ret
