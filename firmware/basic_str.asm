; Texts. A text value is a length byte and its characters. A$ to Z$ live packed
; after the program; the texts an expression makes live in TMP_AREA until the
; next statement.
; Offers: tmp_alloc, str_literal, str_var_addr, str_make, str_assign,
; str_concat, str_compare, print_text, print_num, print_signed, parse_signed,
; and the text functions.
; Uses: the evaluator, mem_move, the errors.

; HL = room for a text of A characters in TMP_AREA, its length byte set. In: A.
; Out: HL. Keeps BC, DE.
tmp_alloc:
        push de
        push bc
        ld hl,(TMP_PTR)
        push hl
        ld e,a
        ld d,0
        inc de
        add hl,de
        ex de,hl
        ld hl,TMP_END
        or a
        sbc hl,de
        jp c,err_complex
        ld (TMP_PTR),de
        pop hl
        ld (hl),a
        pop bc
        pop de
        ret

; "...": a text from the program. In: TXT after the quote. Out: HL, VTYPE 1, TXT
; past the text.
str_literal:
        call advance
        ld hl,(TXT)
        ld b,0
.str_literal_len:   ld a,(hl)
        or a
        jr z,.str_literal_copy
        cp '"'
        jr z,.str_literal_copy
        inc hl
        inc b
        jr .str_literal_len
.str_literal_copy:  ld a,b
        call tmp_alloc
        push hl
        ex de,hl
        inc de
        ld hl,(TXT)
        ld c,b
        ld b,0
        ld a,c
        or a
        jr z,.str_literal_none
        ldir
.str_literal_none:  ld a,(hl)
        or a
        jr z,.str_literal_end
        inc hl                      ; the closing quote
.str_literal_end:   ld (TXT),hl
        pop hl
        ld a,1
        ld (VTYPE),a
        ret

; HL = text BC of the list after the program (0 is A$). Keeps DE.
str_var_addr:
        push de
        ld hl,(PROG_END)
        ld d,0
.str_var_addr_next:  ld a,b
        or c
        jr z,.str_var_addr_done
        ld e,(hl)
        inc hl
        add hl,de
        dec bc
        jr .str_var_addr_next
.str_var_addr_done:  pop de
        ret

; BC new empty texts at the end of the list; BC = the number of the first. The
; arrays move up. In: BC. Out: BC.
str_make:
        push bc
        ld hl,(ARR_END)
        add hl,bc
        jp c,err_memory
        call check_top
        push hl
        ld hl,(ARR_END)
        ld de,(STR_END)
        or a
        sbc hl,de
        push bc
        ld b,h
        ld c,l                      ; the arrays' bytes
        pop hl
        add hl,de
        ex de,hl                    ; from STR_END to STR_END + the count
        call mem_move
        pop hl
        ld (ARR_END),hl
        pop bc
        ld hl,(STR_END)
        push bc
.str_make_zero:  ld (hl),0
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,.str_make_zero
        ld (STR_END),hl
        pop de
        ld hl,(STR_COUNT)
        ld b,h
        ld c,l
        add hl,de
        ld (STR_COUNT),hl
        ret

; HL = the text at HL, copied into TMP_AREA unless it is there already. In: HL.
; Out: HL.
to_temp:
        ld de,TMP_AREA
        call .to_temp_below
        jr c,.to_temp_copy
        ld de,TMP_END
        call .to_temp_below
        ret c
.to_temp_copy:  push hl
        ld a,(hl)
        call tmp_alloc
        pop de
        push hl
        ex de,hl
        ld c,(hl)
        ld b,0
        inc bc
        ldir
        pop hl
        ret
.to_temp_below: push hl                     ; carry when HL < DE
        or a
        sbc hl,de
        pop hl
        ret

; Text BC := the text at HL. The texts after it move up or down. In: BC, HL.
str_assign:
        push bc
        call to_temp
        ld (W1),hl                  ; the new text
        pop bc
        call str_var_addr
        ld (W2),hl                  ; the variable
        ld e,(hl)
        ld d,0
        inc hl
        add hl,de
        ld (W3),hl                  ; the text after it
        ld hl,(W1)
        ld e,(hl)
        ld hl,(W2)
        inc hl
        add hl,de                   ; where that text goes
        push hl
        ld de,(W3)
        or a
        sbc hl,de                   ; HL = how far it moves
        ld (W4),hl
        ld de,(ARR_END)
        add hl,de
        call check_top
        ld (ARR_END),hl
        ld hl,(STR_END)
        ld de,(W4)
        add hl,de
        ld (STR_END),hl
        pop de
        ld hl,(ARR_END)             ; the bytes to move: old end - W3
        ld bc,(W4)
        or a
        sbc hl,bc
        ld bc,(W3)
        or a
        sbc hl,bc
        ld b,h
        ld c,l
        ld hl,(W3)
        call mem_move
        ld hl,(W1)
        ld de,(W2)
        ld c,(hl)
        ld b,0
        inc bc
        ldir
        ret

; HL = the text at DE followed by the text at HL. When the first is the last text
; made, the second goes on where it ends, so that a chain of + needs room for the
; result only. In: DE, HL. Out: HL, VTYPE 1.
str_concat:
        ld a,(de)
        add a,(hl)
        jp c,err_strlen
        ld (W2),de
        ld (W3),hl
        ld c,a                      ; the new length
        ex de,hl
        ld e,(hl)
        ld d,0
        add hl,de
        inc hl
        ld de,(TMP_PTR)
        or a
        sbc hl,de
        jr nz,.str_concat_new
        ld hl,(W3)
        ld l,(hl)
        ld h,0
        add hl,de
        call tmp_alloc_check
        ld (TMP_PTR),hl
        ld hl,(W2)
        ld (hl),c
        ld hl,(W3)
        call .str_concat_part
        ld hl,(W2)
        jr .str_concat_done
.str_concat_new:
        ld a,c
        call tmp_alloc
        push hl
        inc hl
        ex de,hl
        ld hl,(W2)
        call .str_concat_part
        ld hl,(W3)
        call .str_concat_part
        pop hl
.str_concat_done:
        ld a,1
        ld (VTYPE),a
        ret
.str_concat_part:  ld c,(hl)                   ; the characters of HL to DE
        ld b,0
        inc hl
        ld a,c
        or a
        ret z
        ldir
        ret

; Carry when the text at HL comes before the one at DE, Z when they are equal. In:
; HL, DE. Out: carry, Z.
str_compare:
        ld b,(hl)
        ld a,(de)
        ld c,a
        inc hl
        inc de
.str_compare_ch:    ld a,b
        or a
        jr z,.str_compare_left_end
        ld a,c
        or a
        jr z,.str_compare_after
        ld a,(hl)
        ex de,hl
        cp (hl)
        ex de,hl
        ret nz
        inc hl
        inc de
        dec b
        dec c
        jr .str_compare_ch
.str_compare_left_end:
        ld a,c
        or a
        ret z
        scf
        ret
.str_compare_after: or 1
        ret

; Prints the text at HL. In: HL.
print_text:
        ld b,(hl)
        inc b
.print_text_ch:    dec b
        ret z
        inc hl
        ld a,(hl)
        rst 8
        jr .print_text_ch

; PRINT's value of a number: a space where a minus would stand, then the digits (a
; float as print_float gives it). In: HL or FAC by VTYPE. Destroys AF, BC, DE, HL,
; IX and the alternates.
print_value:
        ld a,(VTYPE)
        or a
        jr z,print_num
        ld a,(FAC_E)
        or a
        jr nz,.print_value_float
        ld (FAC_S),a                ; no minus before 0
.print_value_float:
        jp print_float

; PRINT's whole numbers: a space where a minus would stand, then the digits. In:
; HL.
print_num:
        bit 7,h
        jr nz,print_signed
        call print_space
        jp print_dec

; Prints HL as a signed number. In: HL. Keeps HL.
print_signed:
        bit 7,h
        jp z,print_dec
        ld a,'-'
        rst 8
        push hl
        call neg_raw
        call print_dec
        pop hl
        ret

; LEN(s). Out: HL, VTYPE 0. Destroys AF, BC, DE, HL, IX and the alternates.
fn_len:
        call fn_arg_str
        ld l,(hl)
        ld h,0
        jp num_result

; ASC(s): the code of the first character; an error for an empty text. Out: HL,
; VTYPE 0. Destroys AF, BC, DE, HL, IX and the alternates.
fn_asc:
        call fn_arg_str
        ld a,(hl)
        or a
        jp z,err_value
        inc hl
        ld l,(hl)
        ld h,0
        jp num_result

; CHR$(n): the character of code n (0 to 255). Out: HL, VTYPE 1. Destroys AF, BC,
; DE, HL, IX and the alternates.
fn_chr:
        call fn_arg_num
        ld a,h
        or a
        jp nz,err_value
        ld a,l
        jr char_one

; HL = a text of the character A, or the empty text for A = 0. Keeps DE.
char_text:
        or a
        jr z,.char_text_empty
; HL = a text of the character A. Keeps DE (falls through from char_text).
char_one:
        ld b,a
        ld a,1
        call tmp_alloc
        inc hl
        ld (hl),b
        dec hl
        jr text_result
.char_text_empty:
        call tmp_alloc
        jr text_result

; STR$(n): the characters PRINT would show, without the space before a number that
; is not negative, written through the output vector. Out: HL, VTYPE 1. Destroys
; AF, BC, DE, HL, IX and the alternates.
fn_str:
        call fn_arg_value
        push hl
        ld a,0
        call tmp_alloc
        ld (W4),hl
        ld hl,(TMP_PTR)
        ld de,13
        add hl,de
        ld (TMP_PTR),hl             ; room for "-1.234567E+12"
        call tmp_alloc_check
        ld hl,str_sink
        ld (OUTVEC),hl
        pop hl
        call print_value
        ld hl,scr_out
        ld (OUTVEC),hl
        ld hl,(W4)
        inc hl
        ld a,(hl)
        cp ' '
        dec hl
        jr nz,text_result
        ld a,(hl)                   ; the text from after the space
        dec a
        inc hl
        ld (hl),a
; HL is a text: VTYPE 1. Keeps every register but A.
text_result:
        ld a,1
        ld (VTYPE),a
        ret

; An error unless HL <= TMP_END. Keeps BC, DE, HL.
tmp_alloc_check:
        push de
        push hl
        ex de,hl
        ld hl,TMP_END
        or a
        sbc hl,de
        pop hl
        pop de
        ret nc
        jp err_complex

; The output vector while STR$ or HEX$ writes: A added to the text at W4.
; Keeps every register.
str_sink:
        push hl
        push de
        ld hl,(W4)
        inc (hl)
        ld e,(hl)
        ld d,0
        add hl,de
        ld (hl),a
        pop de
        pop hl
        ret

; VAL(s): the number the text starts with, 0 when it starts with none. Out: HL or
; FAC by VTYPE. Destroys AF, BC, DE, HL, IX and the alternates.
fn_val:
        call fn_arg_str
        ld a,(hl)
        cp 255
        jr nz,.fn_val_room
        dec a                       ; the last character cannot count anyway
.fn_val_room:  ld c,a
        ex de,hl
        inc a
        call tmp_alloc              ; the text with a closing 0
        push hl
        ex de,hl
        ld b,c
        inc b
.fn_val_copy:  dec b
        jr z,.fn_val_end
        inc hl
        inc de
        ld a,(hl)
        ld (de),a
        jr .fn_val_copy
.fn_val_end:   inc de
        xor a
        ld (de),a
        pop hl
        inc hl
        call parse_num
        jp nc,fac_value
        ld hl,0
        jp num_result

; The number at HL after spaces (a sign, digits with a point or none, an E part or
; none): FAC with VTYPE 2, HL past it; carry when no digit comes. In: HL. Out: FAC,
; HL, carry. Destroys AF, BC, DE, HL, IX and the alternates.
parse_num:
        call skip_spaces
        ld b,0
        cp '+'
        jr z,.parse_num_sign
        cp '-'
        jr nz,.parse_num_digits
        dec b
.parse_num_sign:
        inc hl
.parse_num_digits:
        push bc
        ex de,hl
        call fin
        ex de,hl
        pop bc
        ret c
        ld a,(FAC_S)
        xor b
        and 0x80
        ld (FAC_S),a
        ld a,2
        ld (VTYPE),a
        or a
        ret

; The first argument of a text function: "(" and a text; HL = it. Out: HL. Destroys
; AF, BC, DE, HL, IX and the alternates.
fn_text_first:
        rst 0x30
        db '('
        call eval
        jp need_str

; "," and a count of 0 to 255 in A. Out: A. Destroys AF, BC, DE, HL, IX and the
; alternates.
fn_count:
        rst 0x30
        db ','
        call eval_num
        jp byte_arg

; LEFT$(s, n): the first n characters. Out: HL, VTYPE 1. Destroys AF, BC, DE, HL,
; IX and the alternates.
fn_left:
        call fn_text_first
        push hl
        call fn_count
        ld c,a
        ld b,0
        jr fn_sub_end

; RIGHT$(s, n): the last n characters. Out: HL, VTYPE 1. Destroys AF, BC, DE, HL,
; IX and the alternates.
fn_right:
        call fn_text_first
        push hl
        call fn_count
        ld c,a
        pop hl
        push hl
        ld a,(hl)
        sub c
        jr nc,.fn_right_from
        xor a
.fn_right_from:  ld b,a
        jr fn_sub_end

; MID$(s, p[, n]): n characters (all to the end without n) from the p-th (1 first).
; Out: HL, VTYPE 1. Destroys AF, BC, DE, HL, IX and the alternates.
fn_mid:
        call fn_text_first
        push hl
        rst 0x30
        db ','
        call eval_num
        call byte_arg
        or a
        jp z,err_value
        dec a
        ld b,a
        ld c,255
        rst 0x38
        cp ','
        jr nz,fn_sub_end
        push bc
        call fn_count
        pop bc
        ld c,a
; ")" and the text on the stack from its B-th character (0 first), C of them at
; most. Falls through into sub_text.
fn_sub_end:
        rst 0x30
        db ')'
        pop hl
; HL = a new text of the characters of the text at HL from the B-th on (0 first), C
; of them at most. In: HL, B, C. Out: HL, VTYPE 1.
sub_text:
        ld a,(hl)
        sub b
        jr nc,.sub_text_left
        xor a
.sub_text_left:  cp c                        ; A = the characters left from B
        jr nc,.sub_text_n
        ld c,a
.sub_text_n:     push hl
        ld a,c
        call tmp_alloc
        ex (sp),hl                  ; the new text on the stack
        inc hl
        ld e,b
        ld d,0
        add hl,de
        pop de
        push de
        inc de
        ld b,0
        ld a,c
        or a
        jr z,.sub_text_done
        ldir
.sub_text_done:  pop hl
        jp text_result

; INSTR([p,] s, t): where t first comes in s from the p-th character on (1 first),
; 0 when it does not. Out: HL, VTYPE 0. Destroys AF, BC, DE, HL, IX and the
; alternates.
fn_instr:
        rst 0x30
        db '('
        ld hl,1
        push hl
        call eval
        ld a,(VTYPE)
        dec a
        jr z,.fn_instr_s
        call need_num
        pop de
        call byte_arg
        or a
        jp z,err_value
        ld l,a
        ld h,0
        push hl
        rst 0x30
        db ','
        call eval
        call need_str
.fn_instr_s:     push hl
        rst 0x30
        db ','
        call eval
        call need_str
        rst 0x30
        db ')'
        ex de,hl                    ; DE = t
        pop hl                      ; HL = s
        pop bc                      ; C = p
        ld a,(hl)
        inc a
        sub c                       ; A = the places from p on, with the end
        jr c,.fn_instr_none
        ld b,a
        push hl
        ld a,(de)
        ld (W1),a                   ; the length of t
.fn_instr_at:    pop hl
        push hl
        ld a,c                      ; s from place C: does t fit there?
        add a,l
        ld l,a
        jr nc,.fn_instr_nc
        inc h
.fn_instr_nc:    ld a,(W1)
        push bc
        push de
        ld b,a
        ld a,(hl)                   ; the rest of s must hold t
        pop de
        push de
        call .fn_instr_cmp
        pop de
        pop bc
        jr z,.fn_instr_found
        inc c
        djnz .fn_instr_at
        pop hl
.fn_instr_none:  ld hl,0
        jp num_result
.fn_instr_found: pop hl
        ld l,c
        ld h,0
        jp num_result
.fn_instr_cmp:   ld a,b                      ; Z when the B characters at HL are t's
        or a
        ret z
        inc de
        ld a,(de)
        cp (hl)
        ret nz
        inc hl
        djnz .fn_instr_cmp
        ret

; HEX$(n): n in hexadecimal, without leading zeros. Out: HL, VTYPE 1. Destroys AF,
; BC, DE, HL, IX and the alternates.
fn_hex:
        call fn_arg_num
        push hl
        ld a,4
        call tmp_alloc
        ld (hl),0                   ; the digits are added one by one
        ld (W4),hl
        ld hl,str_sink
        ld (OUTVEC),hl
        pop hl
        ld bc,0x0400                ; B digits to go, C not 0 once one is out
.fn_hex_digit:   xor a
        add hl,hl
        rla
        add hl,hl
        rla
        add hl,hl
        rla
        add hl,hl
        rla
        ld e,a
        or c
        jr nz,.fn_hex_put
        ld a,b
        dec a
        jr nz,.fn_hex_skip          ; a leading zero, but not the last digit
.fn_hex_put:     ld a,e
        call print_hex4
        ld c,1
.fn_hex_skip:    djnz .fn_hex_digit
        ld hl,scr_out
        ld (OUTVEC),hl
        ld hl,(W4)
        jp text_result

; STRING$(n, c): n times the character c, a code or the first of a text. Out: HL,
; VTYPE 1. Destroys AF, BC, DE, HL, IX and the alternates.
fn_string:
        rst 0x30
        db '('
        call eval_num
        call byte_arg
        push af
        rst 0x30
        db ','
        call eval
        ld a,(VTYPE)
        dec a
        call nz,need_num
        jr nz,.fn_string_code
        ld a,(hl)
        or a
        jp z,err_value
        inc hl
        ld l,(hl)
        ld h,0
.fn_string_code: ld a,h
        or a
        jp nz,err_value
        ld c,l
        rst 0x30
        db ')'
        pop af
        ld b,a
        call tmp_alloc
        push hl
        inc b
.fn_string_ch:   dec b
        jr z,.fn_string_done
        inc hl
        ld (hl),c
        jr .fn_string_ch
.fn_string_done: pop hl
        jp text_result

; SCREEN$(row, column): the character there as a text of one. Out: HL, VTYPE 1.
; Destroys AF, BC, DE, HL, IX and the alternates.
fn_screen:
        rst 0x30
        db '('
        ld c,ROWS
        call eval_below
        push af
        rst 0x30
        db ','
        ld c,COLS
        call eval_below
        ld e,a
        rst 0x30
        db ')'
        pop af
        call cell_addr
        call peek_byte
        ld c,a
        ld a,1
        call tmp_alloc
        inc hl
        ld (hl),c
        dec hl
        jp text_result
