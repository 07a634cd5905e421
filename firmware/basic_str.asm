; Texts. A text value is a length byte and its characters. A$ to Z$ live packed
; after the program; the texts an expression makes live in TMP_AREA until the
; next statement.

; HL = room for a text of A characters in TMP_AREA, its length byte set.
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

; "...": a text from the program.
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

; HL = text variable A (0-25).
str_var_addr:
        ld hl,(PROG_END)
        or a
        ret z
        ld b,a
        ld d,0
.str_var_addr_next:  ld e,(hl)
        inc hl
        add hl,de
        djnz .str_var_addr_next
        ret

; HL = the text at HL, copied into TMP_AREA unless it is there already.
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

; Text variable A := the text at HL. The texts after it move up or down.
str_assign:
        push af
        call to_temp
        ld (W1),hl                  ; the new text
        pop af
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

; HL = the text at DE followed by the text at HL. When the first is the last
; text made, the second goes on where it ends, so that a chain of + needs room
; for the result only.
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

; Carry when the text at HL comes before the one at DE, Z when they are equal.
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

; Prints the text at HL.
print_text:
        ld b,(hl)
        inc b
.print_text_ch:    dec b
        ret z
        inc hl
        ld a,(hl)
        rst 8
        jr .print_text_ch

; Prints HL as a signed number.
print_int:
        bit 7,h
        jp z,print_dec
        ld a,'-'
        rst 8
        push hl
        call neg_raw
        call print_dec
        pop hl
        ret

fn_len:
        call fn_arg_str
        ld l,(hl)
        ld h,0
        jp num_result

fn_asc:
        call fn_arg_str
        ld a,(hl)
        or a
        jp z,err_value
        inc hl
        ld l,(hl)
        ld h,0
        jp num_result

fn_chr:
        call fn_arg_num
        ld a,h
        or a
        jp nz,err_value
        ld b,l
        ld a,1
        call tmp_alloc
        inc hl
        ld (hl),b
        dec hl
        jr text_result

; STR$(n): the digits PRINT would show, written through the output vector.
fn_str:
        call fn_arg_num
        push hl
        ld a,0
        call tmp_alloc
        ld (W4),hl
        ld hl,(TMP_PTR)
        ld de,6
        add hl,de
        ld (TMP_PTR),hl             ; room for "-32768"
        call tmp_alloc_check
        ld hl,str_sink
        ld (OUTVEC),hl
        pop hl
        call print_int
        ld hl,scr_out
        ld (OUTVEC),hl
        ld hl,(W4)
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

; VAL(s): the number the text starts with, 0 when it starts with none.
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
        call parse_signed
        ex de,hl
        jp nc,num_result
        or a
        jp nz,err_overflow
        ld hl,0
        jp num_result

; A signed number at HL after spaces: DE = its value, HL past it; carry with
; A = 0 when there are no digits, A = 1 when it does not fit.
parse_signed:
        call skip_spaces
        ld b,0
        cp '+'
        jr z,.parse_signed_sign
        cp '-'
        jr nz,.parse_signed_digits
        dec b
.parse_signed_sign:  inc hl
        ld a,(hl)
.parse_signed_digits:
        call is_digit
        ld a,0
        ccf
        ret c
        push bc
        call parse_dec
        pop bc
        ld a,1
        ret c
        ex de,hl
        inc b
        jr z,.parse_signed_neg
        bit 7,h
        ex de,hl
        scf
        ret nz
        or a
        ret
.parse_signed_neg:   ld a,h                      ; up to 32768
        cp 0x80
        jr c,.parse_signed_ok
        jr nz,.parse_signed_big
        ld a,l
        or a
        jr nz,.parse_signed_big
.parse_signed_ok:    call neg_raw
        ex de,hl
        or a
        ret
.parse_signed_big:   ex de,hl
        ld a,1
        scf
        ret
