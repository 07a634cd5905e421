; Expressions, lowest binding first: OR; AND; NOT; comparisons; + and -; *, /
; and MOD; signs; values. A value comes back in HL with VTYPE 0 (a number) or 1
; (HL points at a text: its length byte, then the characters).
; Offers: eval, eval_num, need_num, need_str, the variables (var_ref, var_get,
; name_read, name_find, name_new, array_id, find_array, make_array),
; arithmetic (arith, mul_c, div_s, mulu, divu, cmp_signed), the numeric
; functions, peek_byte, poke_byte, byte_arg, key_now.
; Uses: the text pointer, basic_str.asm's texts, the errors.

; A whole-number expression: HL, A = the character after it (as peekc); a
; fraction is rounded. Falls through into need_num.
eval_num:
        call eval
; The last value as a whole number in HL, VTYPE 0: a float rounded half away
; from 0, "Túlcsordulás" past 16 bits; an error for a text. Keeps A, BC, DE.
need_num:
        push af
        ld a,(VTYPE)
        or a
        jr nz,.need_num_other
        pop af
        ret
.need_num_other:
        dec a
        jp z,err_type
        push bc
        push de
        call fac_round_int
        pop de
        pop bc
        xor a
        ld (VTYPE),a
        pop af
        ret

; An error unless the last value is a text. Keeps A.
need_str:
        push af
        ld a,(VTYPE)
        dec a
        jp nz,err_type
        pop af
        ret

; FAC = the last value, a whole number made a float; an error for a text.
; Out: VTYPE 2.
need_fac:
        ld a,(VTYPE)
        dec a
        jp z,err_type
        ld a,2
        ld (VTYPE),a
        ret p                       ; a float already
        jp fac_of_int

; Deep nesting is refused before the stack runs into the firmware's.
; Keeps every register but F.
stack_check:
        push hl
        ld hl,0 - BAS_STACK_LOW - STACK_SPARE
        add hl,sp
        pop hl
        ret c
        jp err_complex

; The expression at TXT: HL, VTYPE; OR is its lowest operator. Each level of it
; gives A = the character after its operand (as peekc), so that the one above
; needs no look of its own.
; In: TXT. Out: HL (a number, or where its text is), VTYPE, FAC for a float, A =
; the character after it, TXT there. Destroys AF, BC, DE, HL, IX and the
; alternate BC, DE.
eval:
        ld hl,(TXT)                 ; one value, or two with + - or a comparison,
        ld a,(hl)                   ; is the common case
        cp ' '
        jr nz,.eval_first
.eval_space:  inc hl
        ld a,(hl)
        cp ' '
        jr z,.eval_space
        ld (TXT),hl
.eval_first:  call simple_value
        jp nc,.eval_other
.eval_first_got:
        ld (TXT),hl
        call end_of_expr
        jp z,.eval_one
        push de
        ld bc,0                     ; C: bit 0 <, bit 1 =, bit 2 >
.eval_op:     cp '<'                      ; + - and the ends sort below
        jr c,.eval_op_got
        jr nz,.eval_op_eq
        set 0,c
        jr .eval_op_on
.eval_op_eq:  cp '='
        jr nz,.eval_op_gt
        set 1,c
        jr .eval_op_on
.eval_op_gt:  cp '>'
        jr nz,.eval_op_got
        set 2,c
.eval_op_on:  inc hl
        ld a,(hl)
        jr .eval_op
.eval_op_got: inc c
        dec c
        jr nz,.eval_second
        ld b,a
        cp '+'
        jr z,.eval_arith
        cp '-'
        jr nz,.eval_pair_no
.eval_arith:  inc hl
.eval_second: ld a,(hl)
        cp ' '
        jr nz,.eval_second_at
        inc hl
        jr .eval_second
.eval_second_at:
        push bc
        call simple_value
        pop bc
        jr nc,.eval_pair_no
        call end_of_expr
        jr nz,.eval_pair_no
        ld (TXT),hl
        pop hl                      ; HL = the first, DE = the second
        push af
        inc c
        dec c
        jr nz,.eval_pair_cmp
        ld a,b
        cp '-'
        jr z,.eval_pair_sub
        or a
        adc hl,de
        jp po,.eval_pair_done
        or a                        ; past 16 bits: in floating point
        sbc hl,de
        jr .eval_pair_float
.eval_pair_sub: or a
        sbc hl,de
        jp po,.eval_pair_done
        add hl,de
.eval_pair_float:
        call arith_ints
        pop af
        ret
.eval_pair_cmp: call cmp_signed
        ld a,1
        jr c,.eval_pair_rel
        ld a,2
        jr z,.eval_pair_rel
        ld a,4
.eval_pair_rel: and c
        ld hl,0
        jr z,.eval_pair_done
        dec hl
.eval_pair_done: xor a
        ld (VTYPE),a
        pop af
        ret
.eval_pair_no: pop hl                      ; the first value goes on from TXT
        rst 0x38
        jr eval_with
.eval_one:    ex de,hl
        ld c,a
        xor a
        ld (VTYPE),a
        ld a,c
        ret
.eval_other:  cp 'A'                      ; a whole element of A() to Z() is
        jr c,.eval_other_op         ; read as a plain value
        ld c,a
        ld a,(hl)
        cp '('
        ld a,c
        jr nz,.eval_other_op
        call stack_check
        call var_get
        call fac_unpack
        ld a,(VTYPE)
        or a
        jr nz,.eval_elem_float
        ex de,hl
        ld hl,(TXT)
        dec hl
.eval_elem_sp: inc hl
        ld a,(hl)
        cp ' '
        jr z,.eval_elem_sp
        jp .eval_first_got
.eval_elem_float:
        rst 0x38
        jr eval_value
.eval_other_op: cp '-'                    ; a sign or NOT before the first value
        jr z,.eval_full             ; binds less than a value's operators
        cp '+'
        jr z,.eval_full
        cp TK_NOT
        jr z,.eval_full
        call stack_check
        call primary
        rst 0x38
        jr eval_value
.eval_full:   call stack_check
        call eval_and
        jr .eval_loop

; As eval, its first value (a number without a sign) already read: HL, TXT past
; it, A = the character there. Each level below takes it as its first operand,
; so that it is not read again. Falls through into eval_value.
eval_with:
        ld c,a
        xor a
        ld (VTYPE),a
        ld a,c
; As eval_with for a value of either kind, VTYPE set.
; In: HL (or FAC), VTYPE, A, TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and
; the alternate BC, DE.
eval_value:
        call stack_check
        call .eval_and_with
        jr .eval_loop
.eval_and_with:  call .eval_cmp_with
        jp .eval_and_loop
.eval_cmp_with:  call .eval_add_with
        jp .eval_cmp_first
.eval_add_with:  call .eval_mul_with
        jp .eval_add_loop
.eval_mul_with:  call .eval_pow_at
        jp .eval_mul_loop
.eval_next:  rst 0x38
.eval_loop:  cp TK_OR
        ret nz
        call need_num
        call advance
        push hl
        call eval_and
        call need_num
        pop de
        ld a,h
        or d
        ld h,a
        ld a,l
        or e
        ld l,a
        jr .eval_next

;A value put in by tokenize or a one-letter number at HL (A = its first
; character): carry, DE = its value, HL past it and its spaces, A = the character
; there; no carry and A kept when it is something else.
; In: A, HL. Out: carry, DE, HL, A.
simple_value:
        cp 0x10
        jr nc,.simple_value_letter
        or a
        ret z
        call num_get
.simple_value_sp:
        ld a,(hl)
        cp ' '
        scf
        ret nz
        inc hl
        jr .simple_value_sp
.simple_value_letter:
        sub 'A'
        cp 26
        jr nc,.simple_value_none
        add a,a
        add a,a
        add a,IVARS & 0xFF
        ld e,a                      ; the variable's place in IVARS' page
        inc hl
        ld a,(hl)                   ; a letter or digit after it: a longer name
        cp ')'
        jr c,.simple_value_low
        cp '0'
        jr c,.simple_value_one
        cp '9' + 1
        jr c,.simple_value_no
        cp 'A'
        jr c,.simple_value_one
        cp 'Z' + 1
        jr c,.simple_value_no
.simple_value_one:
        ld d,IVARS / 256
        ex de,hl
        ld c,(hl)
        inc l
        ld b,(hl)
        inc l
        inc l
        ld a,(hl)                   ; a float is no plain value
        ex de,hl
        or a
        jr nz,.simple_value_float
        ld d,b
        ld e,c
        ld a,(hl)
        scf
        ret
.simple_value_float:
        dec e
        dec e
        dec e
        jr .simple_value_no
.simple_value_low:
        cp ' '
        jr nz,.simple_value_kind
.simple_value_space:
        inc hl
        ld a,(hl)
        cp ' '
        jr z,.simple_value_space
.simple_value_kind:
        cp '('                      ; an array, or a text
        jr z,.simple_value_no
        cp '$'
        jr nz,.simple_value_one
.simple_value_no:
        ld a,e
        sub IVARS & 0xFF
        rrca
        rrca
.simple_value_none:
        add a,'A'
        or a
        ret

; Z when A ends an expression wherever it comes: the end of the line or of a
; statement, a bracket or a separator, a word after a value. Keeps BC, DE, HL.
end_of_expr:
        or a
        ret z
        cp 0x80
        jr nc,.end_of_expr_word
        cp ':'
        ret z
        cp ')'
        ret z
        cp ','
        ret z
        cp ';'
        ret
.end_of_expr_word:
        cp TK_THEN
        ret z
        cp TK_TO
        ret z
        cp TK_STEP
        ret z
        cp TK_ELSE
        ret z
        cp TK_GOTO
        ret

; The operands of OR: AND between NOT terms.
; In: TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
eval_and:
        call eval_not
        jp .eval_and_loop
.eval_and_next:  rst 0x38
.eval_and_loop:  cp TK_AND
        ret nz
        call need_num
        call advance
        push hl
        call eval_not
        call need_num
        pop de
        ld a,h
        and d
        ld h,a
        ld a,l
        and e
        ld l,a
        jr .eval_and_next

; NOT, or a comparison.
; In: TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
eval_not:
        rst 0x38
        cp TK_NOT
        jr nz,eval_cmp
        call advance
        call stack_check
        call eval_not
        call need_num
        ld a,h
        cpl
        ld h,a
        ld a,l
        cpl
        ld l,a
        rst 0x38
        ret

; Comparisons give -1 for true and 0 for false; texts compare too. A = the
; character at TXT.
; In: A, TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC,
; DE.
eval_cmp:
        call eval_add
        jp .eval_cmp_first
.eval_cmp_loop:  rst 0x38
.eval_cmp_first: ld b,0                      ; bit 0 <, bit 1 =, bit 2 >
.eval_cmp_op:    cp '<'
        jr nz,.eval_cmp_eq
        set 0,b
        jr .eval_cmp_more
.eval_cmp_eq:    cp '='
        jr nz,.eval_cmp_gt
        set 1,b
        jr .eval_cmp_more
.eval_cmp_gt:    cp '>'
        jr nz,.eval_cmp_got
        set 2,b
.eval_cmp_more:  call skip_next
        jr .eval_cmp_op
.eval_cmp_got:   inc b
        dec b
        ret z
        push bc
        ld a,(VTYPE)
        dec a
        jr z,.eval_cmp_text
        call num_keep
        rst 0x38
        call eval_add
        pop bc
        pop de
        ld a,'='
        call arith
        jr .eval_cmp_rel
.eval_cmp_text:  push hl
        rst 0x38
        call eval_add
        call need_str
        pop de
        ex de,hl
        call str_compare
.eval_cmp_rel:   pop bc
        ld a,1
        jr c,.eval_cmp_bit
        ld a,2
        jr z,.eval_cmp_bit
        ld a,4
.eval_cmp_bit:   and b
        ld hl,0
        jr z,.eval_cmp_false
        dec hl
.eval_cmp_false: xor a
        ld (VTYPE),a
        jr .eval_cmp_loop

; Carry when HL < DE, Z when equal, both signed.
; In: HL, DE. Out: carry, Z. Keeps BC, DE, HL.
cmp_signed:
        ld a,h
        xor d
        jp m,.cmp_signed_signs
        push hl
        or a
        sbc hl,de
        pop hl
        ret
.cmp_signed_signs: ld a,h
        rla
        ret

; + and - between the operands of eval_mul, A = the character at TXT.
; In: A, TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC,
; DE.
eval_add:
        call eval_mul
        jp .eval_add_loop
.eval_add_next:  rst 0x38
.eval_add_loop:  cp '+'
        jr z,.eval_add_plus
        cp '-'
        ret nz
.eval_add_num:   call num_keep_op
        call skip_next
        call eval_mul
        call arith_kept
        jr .eval_add_loop
.eval_add_plus:  ld a,(VTYPE)
        dec a
        ld a,'+'
        jr nz,.eval_add_num
        push hl
        call skip_next
        call eval_mul
        call need_str
        pop de
        call str_concat
        jr .eval_add_next

; *, / and MOD between signed values, A = the character at TXT.
; In: A, TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC,
; DE.
eval_mul:
        call eval_unary_at
        jp .eval_mul_loop
.eval_mul_next:  rst 0x38
.eval_mul_loop:  cp '*'
        jr z,.eval_mul_op
        cp '/'
        jr z,.eval_mul_op
        cp TK_MOD
        ret nz
.eval_mul_op:    call num_keep_op
        call skip_next
        call eval_unary_at
        call arith_kept
        jr .eval_mul_loop

; A value with its signs.
; In: TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
eval_unary:
        rst 0x38
; As eval_unary, A = the character at TXT (as peekc gives it). Falls through
; from eval_unary.
eval_unary_at:
        cp '-'
        jr z,.eval_unary_neg
        cp '+'
        jr nz,eval_pow
        call advance
        jr eval_unary
.eval_unary_neg:   call advance
        call stack_check
        call eval_unary
        call num_neg
        rst 0x38
        ret

; HL = -HL, wrapping. Keeps BC, DE.
neg_raw:
        xor a
        sub l
        ld l,a
        sbc a,a
        sub h
        ld h,a
        ret

; HL without its sign, wrapping for -32768. Falls through into neg_raw.
abs_raw:
        bit 7,h
        ret z
        jr neg_raw

; A value with its powers: a ^ b ^ c is (a ^ b) ^ c; the exponent may have a sign.
; In: A = the character at TXT. Out: as eval. Destroys AF, BC, DE, HL, IX and
; the alternate BC, DE.
eval_pow:
        ld hl,(TXT)                 ; a number or a one-letter variable is the
        call simple_value           ; common case
        jr nc,.eval_pow_primary
        ld (TXT),hl
        ex de,hl
        ld c,a
        xor a
        ld (VTYPE),a
        ld a,c
        jr .eval_pow_at
.eval_pow_primary: call primary
.eval_pow_loop:  rst 0x38
.eval_pow_at:    cp '^'
        ret nz
        call num_keep
        call advance
        call stack_check
        call eval_unary
        pop bc
        pop de
        ld a,'^'
        call arith
        jr .eval_pow_loop

; A value: a number, a variable, a text, a function or an expression in brackets.
; In: A = the character at TXT. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
primary:
        ld b,a
        xor a
        ld (VTYPE),a
        or b
        jp z,err_syntax
        cp 0x10
        jr c,.primary_value
        cp '('
        jr z,.primary_paren
        cp '"'
        jp z,str_literal
        cp '&'
        jr z,.primary_hex
        cp '.'
        jr z,.primary_dec
        call is_digit
        jr c,.primary_dec
        call is_alpha
        jr c,.primary_var
        cp TK_FIRST_FN
        jp c,err_syntax
        cp TK_LAST_FN + 1
        jp nc,primary_late
        call advance
        sub TK_FIRST_FN
        add a,a
        ld l,a
        ld h,0
        ld de,fn_table
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        jp (hl)
.primary_paren: call advance
        call eval
        rst 0x30
        db ')'
        ret
.primary_value: ld hl,(TXT)                 ; a number's value put in by tokenize
        call num_get
        ld (TXT),hl
        ex de,hl
        ret
.primary_dec:   ld de,(TXT)                 ; digits without a value: a fraction,
        call fin                    ; a large one, or a line typed to run
        jp c,err_syntax
        ld (TXT),de
        jp fac_value
.primary_hex:   ld hl,(TXT)
        call parse_hex
        ld (TXT),hl
        ex de,hl
        dec a
        ret z
        inc b                       ; no digit, or more than 4
        dec b
        jp z,err_syntax
        jp err_overflow
.primary_var:   call var_get
        jp nc,fac_unpack
.primary_text:  ld a,1
        ld (VTYPE),a
        ret

; The variable at TXT to be set: no carry and HL = where its number is, or
; carry and BC = the number of its text. It is made when it is new.
; In: TXT. Out: carry, HL or BC, TXT past the name. Destroys AF, BC, DE, HL, IX
; and the alternate BC, DE.
var_ref:
        ld a,1
        jr var_at
; The variable at TXT to be read: no carry and HL = where its number is, or
; carry and HL = its text. A name never set reads 0 or an empty text and is not
; made (so that nothing moves while a statement works). Falls through into var_at.
var_get:
        xor a
; The variable at TXT, as var_ref or var_get with VAR_MAKE = A.
; In: A, TXT. Out: as var_ref or var_get. Destroys AF, BC, DE, HL, IX and the
; alternate BC, DE.
var_at:
        ld (VAR_MAKE),a
        ld hl,(TXT)                 ; a number of one letter is the common case
        ld a,(hl)
        cp ' '
        jr nz,.var_at_ch
        rst 0x38
        ld hl,(TXT)
.var_at_ch:      ld b,a
        sub 'A'
        cp 26
        jp nc,err_syntax
        inc hl
        ld a,(hl)
        cp '('
        jr z,.var_at_array1
        cp '0'                      ; a letter, a digit, $ or a space: a longer name
        jr c,.var_at_sign           ; or a kind to be read
        cp '9' + 1
        jr c,.var_at_name
        cp 'A'
        jr c,.var_at_one
        cp 'Z' + 1
        jr c,.var_at_name
.var_at_one:     ld (TXT),hl
        ld a,b
        add a,a
        add a,a
        add a,(IVARS - CELL * 'A') & 0xFF
        ld l,a
        ld h,IVARS / 256
        xor a
        ld (NAME_KIND),a
        ret
.var_at_sign:    cp '$'
        jr z,.var_at_name
        cp ' '
        jr nz,.var_at_one
.var_at_name:    call name_read
        ld a,(NAME_KIND)
        bit 1,a
        jr nz,.var_at_array
        ld b,a
        ld a,(NAME_LEN)
        dec a
        jr nz,.var_at_long
        ld a,(NAME_BUF)
        sub 'A'
        ld c,a
        bit 0,b
        ld b,0
        jp nz,var_text              ; A$ to Z$ are texts 0 to 25
        add a,a
        add a,a
        ld l,a
        ld h,0
        ld de,IVARS
        add hl,de
        or a
        ret
.var_at_array:   call array_id
        jp var_elem
.var_at_array1:  inc hl                      ; A() to Z(): no name to read
        ld (TXT),hl
        push bc
        ld a,(hl)                   ; one plain subscript is the common case
        call simple_value
        jr nc,.var_at_sub_expr
        cp ')'
        jr nz,.var_at_sub_expr
        inc hl
        ld (TXT),hl
        ld (SUBS),de
        ld a,1
        ld (SUB_N),a
        jr .var_at_array1_name
.var_at_sub_expr: ld a,(VAR_MAKE)           ; kept from arrays in the subscripts
        push af
        call eval_num
        cp ')'
        jr nz,.var_at_subs
        ld (SUBS),hl
        ld hl,(TXT)
        inc hl
        ld (TXT),hl
        ld a,1
        ld (SUB_N),a
.var_at_array1_got: pop af
        ld (VAR_MAKE),a
.var_at_array1_name: pop bc
        ld a,b
        sub 'A'
        ld e,a
        ld a,2
        ld (NAME_KIND),a
        jp var_elem_read
.var_at_subs:    push hl
        rst 0x30
        db ','
        ld b,1
        call subs_read
        pop hl
        ld (SUBS),hl
        jr .var_at_array1_got
.var_at_long:    call name_find
        jr nz,.var_at_new
        ld a,(NAME_KIND)
        or a
        ret z                       ; a number: HL is its place
        ld c,(hl)
        inc hl
        ld b,(hl)
        jr var_text
.var_at_new:     ld a,(VAR_MAKE)
        or a
        jr z,.var_at_unset
        ld de,0
        ld a,(NAME_KIND)
        or a
        jp z,name_new               ; a new number, 0
        ld bc,1
        call str_make
        ld d,b
        ld e,c
        push bc
        call name_new
        pop bc
        jr var_text
.var_at_unset:   ld hl,zero_word             ; 0, or the empty text
        ld a,(NAME_KIND)
        rra
        ret

; The text number BC that var_at found: kept for var_ref, its text for var_get.
; In: BC, VAR_MAKE. Out: carry, BC or HL.
var_text:
        ld a,(VAR_MAKE)
        or a
        scf
        ret nz
        call str_var_addr
        scf
        ret

; What an unset name reads: the number 0, the empty text.
zero_word:
        dw 0, 0

; The name at TXT, a letter and letters or digits, then $ and (: NAME_BUF = its
; first NAME_SIG characters padded with 0, NAME_LEN their count, NAME_KIND bit 0
; for $ and bit 1 for the bracket, which is passed.
; In: TXT. Out: NAME_BUF, NAME_LEN, NAME_KIND, TXT past the name.
name_read:
        call getc
        call is_alpha
        jp nc,err_syntax
        ld hl,NAME_BUF
        ld b,NAME_SIG
.name_read_clear: ld (hl),0
        inc hl
        djnz .name_read_clear
        ld hl,NAME_BUF
        ld (hl),a
        ld c,1
.name_read_ch:   ld de,(TXT)
        ld a,(de)
        call is_digit
        jr c,.name_read_take
        call is_alpha
        jr nc,.name_read_end
.name_read_take: call advance
        ld b,a
        ld a,c
        cp NAME_SIG
        jr nc,.name_read_ch         ; past the significant ones
        inc c
        inc hl
        ld (hl),b
        jr .name_read_ch
.name_read_end:  ld a,c
        ld (NAME_LEN),a
        ld b,0
        rst 0x38
        cp '$'
        jr nz,.name_read_num
        call advance
        inc b
        rst 0x38
.name_read_num:  cp '('
        jr nz,.name_read_done
        call advance
        set 1,b
.name_read_done: ld a,b
        ld (NAME_KIND),a
        ret

; HL = the value of the long name of NAME_KIND and NAME_BUF and Z, or NZ when
; there is none.
; In: NAME_KIND, NAME_BUF. Out: Z and HL, or NZ.
name_find:
        ld hl,(MEMTOP)
.name_find_entry: ld de,(RAM_LIMIT)
        or a
        sbc hl,de
        add hl,de
        jr nz,.name_find_cmp
        or 1
        ret
.name_find_cmp:  push hl
        ld de,NAME_KIND
        ld b,NAME_SIG + 1
.name_find_ch:   ld a,(de)
        cp (hl)
        jr nz,.name_find_miss
        inc de
        inc hl
        djnz .name_find_ch
        pop de
        ret
.name_find_miss: pop hl
        ld de,NAME_ENTRY
        add hl,de
        jr .name_find_entry

; A new long name of NAME_KIND and NAME_BUF below the others, its value DE.
; HL = the place of the value; no carry.
; In: DE, NAME_KIND, NAME_BUF. Out: HL, no carry.
name_new:
        push de
        ld hl,(MEMTOP)
        ld de,-NAME_ENTRY
        add hl,de
        ex de,hl
        ld hl,(ARR_END)
        scf
        sbc hl,de
        jp nc,err_memory            ; it would reach the arrays
        ld (MEMTOP),de
        ld hl,NAME_KIND
        ld bc,NAME_SIG + 1
        ldir
        pop hl
        call cell_put_int
        dec hl
        dec hl
        dec hl
        ret

; E = the number of the array of NAME_KIND and NAME_BUF: A() to Z() are 0 to
; 25, A$() to Z$() 26 to 51, longer names get theirs when first seen.
; In: NAME_KIND, NAME_LEN, NAME_BUF. Out: E.
array_id:
        ld a,(NAME_LEN)
        dec a
        jr nz,.array_id_long
        ld a,(NAME_KIND)
        rra
        ld a,(NAME_BUF)
        jr nc,.array_id_num
        add a,26
.array_id_num:   sub 'A'
        ld e,a
        ret
.array_id_long:  call name_find
        ld e,(hl)
        ret z
        ld a,(NEXT_ID)
        or a
        jp z,err_memory             ; every number is taken
        ld e,a
        inc a
        ld (NEXT_ID),a
        ld d,0
        push de
        call name_new
        pop de
        ret

; The element of array E (of NAME_KIND, VAR_MAKE) whose subscripts follow at
; TXT, as var_at gives it. An array used before DIM gets 11 elements (0 to 10)
; in each dimension; a text array that was never set reads empty texts.
; In: E, NAME_KIND, VAR_MAKE, TXT. Out: as var_at. Destroys AF, BC, DE, HL, IX
; and the alternate BC, DE.
var_elem:
        ld a,(NAME_KIND)
        ld d,a
        ld a,(VAR_MAKE)
        push af
        push de
        ld b,0
        call subs_read
        pop de
        pop af
        ld (VAR_MAKE),a
        ld a,d
        ld (NAME_KIND),a
; As var_elem, the subscripts already in SUBS and SUB_N. Falls through from
; var_elem.
var_elem_read:
        ld c,e
        call find_array
        jr z,.var_elem_found
        ld hl,SUBS
        ld de,DIMS
        ld a,(SUB_N)
        ld b,a
.var_elem_auto:  ld a,(hl)                   ; every subscript within 0 to 10
        inc hl
        cp 11
        jr nc,.var_elem_bad
        ld a,(hl)
        inc hl
        or a
        jr nz,.var_elem_bad
        ld a,11
        ld (de),a
        inc de
        xor a
        ld (de),a
        inc de
        djnz .var_elem_auto
        ld a,(NAME_KIND)
        rra
        jr nc,.var_elem_make
        ld a,(VAR_MAKE)
        or a
        jr nz,.var_elem_make
        ld hl,zero_word
        scf
        ret
.var_elem_bad:   jp err_index
.var_elem_make:  call make_array
.var_elem_found: inc hl                      ; past the number and the size
        inc hl
        inc hl
        ld a,(SUB_N)
        cp (hl)
        jr nz,.var_elem_bad
        inc hl
        ld b,a
        dec a
        jr nz,.var_elem_many
        ld e,(hl)                   ; one dimension: the subscript is the index
        inc hl
        ld d,(hl)
        inc hl
        push hl
        ld hl,(SUBS)
        bit 7,h
        jr nz,.var_elem_bad
        or a
        sbc hl,de
        jr nc,.var_elem_bad
        add hl,de
        pop de                      ; the elements, or a text array's first text
        ld a,(NAME_KIND)
        rra
        jr c,.var_elem_text1
        add hl,hl
        add hl,hl
        add hl,de
        ret                         ; no carry from an index below 16 384
.var_elem_text1: ex de,hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        ex de,hl
        add hl,bc
        ld b,h
        ld c,l
        jp var_text
.var_elem_many:
        ld ix,SUBS
        ld de,0
        ld (ELEM_IDX),de
.var_elem_dim:   ld e,(hl)                   ; DE = the size, the subscript below it
        inc hl
        ld d,(hl)
        inc hl
        push hl
        push bc
        ld l,(ix + 0)
        ld h,(ix + 1)
        inc ix
        inc ix
        bit 7,h
        jr nz,.var_elem_bad
        push hl
        or a
        sbc hl,de
        jr nc,.var_elem_bad
        ld bc,(ELEM_IDX)
        ld hl,0
        ld a,b
        or c
        call nz,mulu                ; nothing to multiply before the first
        pop de
        add hl,de
        ld (ELEM_IDX),hl
        pop bc
        pop hl
        djnz .var_elem_dim
        ld a,(NAME_KIND)
        rra
        jr c,.var_elem_text
        ld de,(ELEM_IDX)
        ex de,hl
        add hl,hl
        add hl,hl
        add hl,de
        or a
        ret
.var_elem_text:  ld c,(hl)
        inc hl
        ld b,(hl)
        ld hl,(ELEM_IDX)
        add hl,bc
        ld b,h
        ld c,l
        jp var_text

; "e1, e2, ... )" into SUBS and SUB_N, B = the place of the first (0). Each value
; is kept on the stack until all are worked out, as they may use arrays too.
; In: B, TXT. Out: SUBS, SUB_N, TXT past the bracket. Destroys AF, BC, DE, HL,
; IX and the alternate BC, DE.
subs_read:
        push bc
        call eval_num               ; A = the character after it
        pop bc
        push hl
        push bc
        cp ','
        jr nz,.subs_read_last
        call advance
        inc b
        ld a,b
        cp MAX_DIMS
        jp nc,err_index
        call subs_read
        jr .subs_read_keep
.subs_read_last: rst 0x30
        db ')'
        ld a,b
        inc a
        ld (SUB_N),a
.subs_read_keep: pop bc
        pop de
        ld a,b
        add a,a
        ld c,a
        ld b,0
        ld hl,SUBS
        add hl,bc
        ld (hl),e
        inc hl
        ld (hl),d
        ret

; HL = the entry of array C and Z, or NZ when there is none.
; In: C. Out: Z and HL, or NZ.
find_array:
        ld hl,(STR_END)
.find_array_walk:  ld de,(ARR_END)
        ld a,l
        cp e
        jr nz,.find_array_more
        ld a,h
        cp d
        jr nz,.find_array_more
        or 1
        ret
.find_array_more:  ld a,(hl)
        cp c
        ret z
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        add hl,de
        jr .find_array_walk

; A new array C of NAME_KIND at the end of the arrays, SUB_N dimensions of the
; sizes in DIMS: numbers 0, or empty texts after the others. HL = its entry.
; In: C, NAME_KIND, SUB_N, DIMS. Out: HL. Destroys AF, BC, DE, HL, IX.
make_array:
        ld hl,1
        ld a,(SUB_N)
        ld b,a
        ld ix,DIMS
.make_array_n:   ld e,(ix + 0)
        ld d,(ix + 1)
        inc ix
        inc ix
        push bc
        ld b,h
        ld c,l
        call mulu
        jp c,err_memory
        pop bc
        djnz .make_array_n
        ld (ELEM_IDX),hl            ; the elements
        ld a,(NAME_KIND)
        rra
        jr nc,.make_array_nums
        push bc
        ld b,h
        ld c,l
        call str_make
        ld (ELEM_IDX),bc            ; a text array holds its first text's number
        pop bc
        ld hl,1
.make_array_nums:
        add hl,hl
        jp c,err_memory
        add hl,hl
        jp c,err_memory
        ld a,(SUB_N)
        ld e,a
        ld d,0
        add hl,de
        add hl,de
        inc hl                      ; the size: dimensions, their sizes, elements
        push hl
        ld de,3
        add hl,de
        ld de,(ARR_END)
        add hl,de
        jp c,err_memory
        call check_top
        ld (ARR_END),hl
        ex de,hl                    ; HL = the entry
        pop de
        push hl
        ld (hl),c
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld a,(SUB_N)
        ld (hl),a
        inc hl
        ld b,a
        ld de,DIMS
.make_array_dim: ld a,(de)
        ld (hl),a
        inc de
        inc hl
        ld a,(de)
        ld (hl),a
        inc de
        inc hl
        djnz .make_array_dim
        ld a,(NAME_KIND)
        rra
        jr nc,.make_array_zero
        ld de,(ELEM_IDX)
        ld (hl),e
        inc hl
        ld (hl),d
        pop hl
        ret
.make_array_zero: ld bc,(ELEM_IDX)
.make_array_z:   ld a,b
        or c
        jr z,.make_array_done
        ld a,CELL
.make_array_cell: ld (hl),0
        inc hl
        dec a
        jr nz,.make_array_cell
        dec bc
        jr .make_array_z
.make_array_done: pop hl
        ret

; The value as a number cell: DE:HL (E the third byte, D the exponent, 0 for a
; whole number in HL); an error for a text. Keeps BC.
value_cell:
        ld a,(VTYPE)
        ld de,0
        or a
        ret z
        dec a
        jp z,err_type
        push bc
        ld de,CELL_TMP
        call fac_pack
        pop bc
        ld hl,(CELL_TMP)
        ld de,(CELL_TMP + 2)
        ret

; The value's cell on the stack under the return address, its high word on
; top, as arith wants the left operand. Keeps A, BC.
num_keep:
        push af
        call value_cell
        pop af
        ex (sp),hl
        push de
        jp (hl)

; As num_keep, then AF on top of the cell: the operator, for arith_kept.
; In: A, the value. Keeps A, BC.
num_keep_op:
        push af
        call value_cell
        pop af
        ex (sp),hl
        push de
        push af
        jp (hl)

; arith between the operands num_keep_op left under the return address (the
; operator's AF, then the left cell) and the value. Keeps A (the character
; after the right operand).
arith_kept:
        ld (ARITH_CH),a
        ex de,hl
        pop hl
        pop af
        pop bc
        ex (sp),hl
        ex de,hl
        call arith
        ld a,(ARITH_CH)
        ret

; The operator A (+ - * / ^ or MOD) between the left operand, the number cell
; BC:DE (BC its high word, B the exponent), and the right one, the value: the
; result as a value. For '=' only the flags: carry when the left is the
; smaller, Z when they are equal. Whole numbers stay whole where the result is
; exact and fits 16 bits; otherwise both go to floating point.
; In: A, BC:DE, the value. Out: the value, or the flags for '='. Destroys AF,
; BC, DE, HL, ARG, FOUT_BUF and the alternate BC, DE.
arith:
        ld (ARITH_OP),a
        inc b
        dec b
        jr nz,.arith_float
        ld a,(VTYPE)
        or a
        jr nz,.arith_float
        ex de,hl
        ld a,(ARITH_OP)
; As arith for the whole numbers HL (left) and DE (right), A the operator.
; In: A, HL, DE. Out: as arith. Destroys AF, BC, DE, HL, ARG, FOUT_BUF and the
; alternate BC, DE.
arith_ints:
        cp '='
        jp z,cmp_signed
        ld (ARITH_OP),a
        push hl
        push de
        call int_op
        pop de
        pop bc
        jr c,.arith_ints_float
        xor a
        ld (VTYPE),a
        ret
.arith_ints_float:
        push bc
        ex de,hl
        call fac_of_int
        call arg_of_fac
        pop hl
        call fac_of_int
        jr .arith_op
.arith_float:
        ld a,(ARITH_OP)
        cp TK_MOD
        jr z,.arith_mod
        push bc
        push de
        call need_fac
        call arg_of_fac
        pop de
        pop bc
        call fac_of_cell
.arith_op:
        ld a,(ARITH_OP)
        cp '='
        jp z,fcmp
        ld hl,.arith_done
        push hl
        cp '+'
        jp z,fadd
        cp '-'
        jp z,fsub
        cp '*'
        jp z,fmul
        cp '/'
        jp z,fdiv
        jp fpow
.arith_mod:                         ; of whole numbers, rounded
        call need_num
        push hl
        call fac_of_cell
        call fac_round_int
        pop de
        ld a,TK_MOD
        jr arith_ints
.arith_done:
        ld a,2
        ld (VTYPE),a
        ret

; HL = HL op DE for the operator A, no carry; carry when the result is not a
; whole number of 16 bits.
; In: A, HL, DE. Out: HL, carry.
int_op:
        cp '+'
        jr nz,.int_op_sub
        or a
        adc hl,de
        jr .int_op_fits
.int_op_sub:
        cp '-'
        jr nz,.int_op_mul
        or a
        sbc hl,de
.int_op_fits:
        scf
        ret pe
        ccf
        ret
.int_op_mul:
        cp '*'
        jp z,mul_c
        cp '/'
        jr nz,.int_op_mod
        ld a,d                      ; by -1: in floating point, for -32768
        and e
        inc a
        scf
        ret z
        call div_s
        ld a,d
        or e
        ret z
        scf
        ret
.int_op_mod:
        cp '^'                      ; powers in floating point
        scf
        ret z
        ld a,d                      ; n MOD -1 is 0 even where n / -1 overflows
        and e
        inc a
        jr nz,.int_op_rem
        ld h,a
        ld l,a
        ret
.int_op_rem:
        call div_s
        ex de,hl
        or a
        ret

; FAC = the number cell BC:DE (as arith takes it).
; In: BC:DE. Out: FAC.
fac_of_cell:
        ld a,b
        or a
        jr nz,.fac_of_cell_float
        ex de,hl
        jp fac_of_int
.fac_of_cell_float:
        ld (FAC_E),a
        ld a,c
        and 0x80
        ld (FAC_S),a
        ld a,c
        or 0x80
        ld (FAC + 2),a
        ld (FAC),de
        ret

; The value into the number cell at DE; an error for a text.
; In: DE, the value (HL, or FAC for a float), VTYPE.
value_store:
        ld a,(VTYPE)
        or a
        jp z,cell_put_int
        dec a
        jp z,err_type
        jp fac_pack

; HL = FAC rounded half away from 0; "Túlcsordulás" past 16 bits.
; In: FAC. Out: HL. ARG changes too.
fac_round_int:
        ld hl,k_half
        call arg_const
        ld a,(FAC_S)
        ld (ARG_S),a
        call fadd
        call fac_trunc
        call fac_to_int
        ret nc
        jp err_overflow

; FAC as the value: a whole number of 16 bits in HL with VTYPE 0, else VTYPE 2.
; In: FAC. Out: HL or FAC, VTYPE.
fac_value:
        call fac_to_int
        sbc a,a
        and 2
        ld (VTYPE),a
        ret

; The value negated; -32768 becomes a float. An error for a text.
; In: the value. Out: the value.
num_neg:
        ld a,(VTYPE)
        or a
        jr nz,.num_neg_fac
        ld a,h
        xor 0x80
        or l
        jp nz,neg_raw
.num_neg_fac:
        call need_fac               ; -32768 as a float
        ld hl,FAC_S
        ld a,(hl)
        xor 0x80
        ld (hl),a
        ret

; FAC = FAC ^ ARG: for a whole ARG by multiplying (dividing 1 by the power for
; a negative one), else e ^ (ARG ln FAC), "Hibás érték" for a negative FAC.
; In: FAC, ARG. Out: FAC. Destroys AF, BC, DE, HL, ARG, FOUT_BUF and the
; alternate BC, DE.
fpow:
        call fac_swap
        call fac_to_int
        jr c,.fpow_fraction
        push hl
        call fac_swap
        call arg_of_fac
        ld hl,1
        call fac_of_int
        pop hl
        push hl
        call abs_raw
.fpow_times:
        ld a,h
        or l
        jr z,.fpow_done
        push hl
        call fmul
        pop hl
        dec hl
        jr .fpow_times
.fpow_done:
        pop hl
        bit 7,h
        ret z
        call arg_of_fac
        ld hl,1
        call fac_of_int
        jp fdiv
.fpow_fraction:
        call fac_swap
        ld a,(FAC_E)
        or a
        ret z                       ; 0 to a power is 0
        call fac_swap
        call fac_push
        call fac_swap
        call fac_log
        call fac_swap
        call fac_pop
        call fmul
        jp fac_exp_e

; HL = HL * DE, signed, no carry; carry when it does not fit.
; In: HL, DE. Out: HL, carry.
mul_c:
        ld a,h
        xor d
        push af
        call abs_raw
        ex de,hl
        call abs_raw
        ld b,h
        ld c,l
        call mulu
        pop bc                      ; B = the sign
        ret c
        ld a,b
        or a
        jp m,.mul_c_neg
        ld a,h
        rla                         ; carry past 32767
        ret
.mul_c_neg:
        ld a,h
        cp 0x80
        jr c,.mul_c_negate
        scf
        ret nz
        ld a,l
        or a
        scf
        ret nz
.mul_c_negate:
        call neg_raw
        or a
        ret

; HL, a size, gets the sign in bit 7 of A; an error when it does not fit.
; In: HL, A. Out: HL. Keeps BC, DE.
sign_fix:
        or a
        jp m,.sign_fix_neg
        bit 7,h
        jp nz,err_overflow
        ret
.sign_fix_neg:   ld a,h
        cp 0x80
        jp c,neg_raw
        jp nz,err_overflow
        ld a,l
        or a
        jp nz,err_overflow
        ret

; HL = DE * BC without sign; carry when it does not fit.
; In: DE, BC. Out: HL, carry. Keeps BC.
mulu:
        ld hl,0
        ld a,16
.mulu_bit:   add hl,hl
        ret c
        ex de,hl
        add hl,hl
        ex de,hl
        jr nc,.mulu_next
        add hl,bc
        ret c
.mulu_next:  dec a
        jr nz,.mulu_bit
        ret

; HL = HL / DE rounded towards 0, DE = the remainder with the sign of HL.
; In: HL, DE. Out: HL, DE.
div_s:
        ld a,d
        or e
        jp z,err_div0
        ld a,h
        push af
        xor d
        push af
        call abs_raw
        ld b,h
        ld c,l
        ex de,hl
        call abs_raw
        ex de,hl
        call divu
        pop af
        push hl
        ld h,b
        ld l,c
        call sign_fix
        pop de
        pop af
        or a
        ret p
        ex de,hl
        call neg_raw
        ex de,hl
        ret

; BC = BC / DE, HL = the remainder, without sign (DE up to 0x8000).
; In: BC, DE. Out: BC, HL. Keeps DE.
divu:
        ld hl,0
        ld a,b                      ; A:C the dividend and the quotient; BC below
        ld b,16                     ; 256: its 8 high bits give nothing
        or a
        jr nz,.divu_bit
        ld a,c
        ld c,h
        ld b,8
.divu_bit:   sla c
        rla
        adc hl,hl
        sbc hl,de
        jr nc,.divu_one
        add hl,de
        djnz .divu_bit
        ld b,a
        ret
.divu_one:   inc c
        djnz .divu_bit
        ld b,a
        ret

; The functions; each one's token follows the name.
; In: TXT at "(". Out: HL, TXT past ")". Destroys AF, BC, DE, HL, IX and the
; alternate BC, DE.
fn_arg_num:
        rst 0x30
        db '('
        call eval_num
        rst 0x30
        db ')'
        ret

; "(number)": the value, a whole number (HL) or a float (FAC); an error for
; a text.
; In: TXT at "(". Out: the value (HL, or FAC for a float), VTYPE, TXT past ")".
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_arg_value:
        rst 0x30
        db '('
        call eval
        ld a,(VTYPE)
        dec a
        jp z,err_type
        rst 0x30
        db ')'
        ret

; "(text)": HL = the text.
; In: TXT at "(". Out: HL, TXT past ")". Destroys AF, BC, DE, HL, IX and the
; alternate BC, DE.
fn_arg_str:
        rst 0x30
        db '('
        call eval
        call need_str
        rst 0x30
        db ')'
        ret

; PEEK(a): the byte at a.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_peek:
        call fn_arg_num
        call peek_byte
        ld l,a
        ld h,0
        ret

; The device page and the screen are reached in the I/O map, the rest in the
; RAM map. Keeps BC, DE, HL.
peek_byte:
        ld a,h
        cp 0xE0
        jr c,.peek_byte_ram
        out (PORT_IO_MAP),a
        ld a,(hl)
        out (PORT_RAM_MAP),a
        ret
.peek_byte_ram:   ld a,(hl)
        ret

; The byte A to HL, in the map peek_byte reads it from. Keeps BC, DE, HL.
poke_byte:
        push af
        ld a,h
        cp 0xE0
        jr c,.poke_byte_ram
        out (PORT_IO_MAP),a
        pop af
        ld (hl),a
        out (PORT_RAM_MAP),a
        ret
.poke_byte_ram:   pop af
        ld (hl),a
        ret

; RND(n): for a whole n of 2 or more, 1 to n; else a fraction from 0 to below
; 1: the next one for n above 0, the last one again for 0, the first one of
; the series that n picks for a negative n.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_rnd:
        call fn_arg_value
        ld a,(VTYPE)
        or a
        jr nz,.fn_rnd_fac
        ld a,h
        or a
        jp m,.fn_rnd_seed
        jr nz,.fn_rnd_range
        ld a,l
        cp 2
        jr nc,.fn_rnd_range
        or a
        jr z,.fn_rnd_last
        jr .fn_rnd_next
.fn_rnd_fac:
        ld a,(FAC_S)
        or a
        jr z,.fn_rnd_next
        call need_num
.fn_rnd_seed:
        call seed_set
.fn_rnd_next:
        call rnd_next
.fn_rnd_last:
        ld hl,(SEED)
        call fac_of_uint
        ld hl,FAC_E                 ; / 65536
        ld a,(hl)
        sub 16
        ld (hl),a
        jp .arith_done
.fn_rnd_range:
        push hl
        call rnd_next
        ld b,h
        ld c,l
        pop de
        call divu
        inc hl
        ret

; HL = SEED = the next of 65535 numbers of a 16-bit xorshift (x ^= x << 7,
; x ^= x >> 9, x ^= x << 8). Keeps DE.
rnd_next:
        ld hl,(SEED)
        ld a,h
        rra                         ; carry = bit 8
        ld a,l
        rra                         ; bits 8-1: the high byte of x << 7
        ld b,a
        ld a,0
        rra                         ; bit 0 to bit 7: its low byte
        xor l
        ld l,a
        ld a,b
        xor h
        ld h,a
        srl a                       ; x >> 9
        xor l
        ld l,a
        xor h                       ; x << 8
        ld h,a
        ld (SEED),hl
        ret

; ABS(n).
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_abs:
        call fn_arg_value
        ld a,(VTYPE)
        or a
        jr nz,.fn_abs_fac
        bit 7,h
        ret z
        jp num_neg
.fn_abs_fac:
        xor a
        ld (FAC_S),a
        ret

; SGN(n): -1, 0 or 1.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_sgn:
        call fn_arg_value
        ld a,(VTYPE)
        or a
        jr z,.fn_sgn_int
        ld hl,(FAC_E)               ; L the exponent, H the sign
        ld a,l
        or a
        jr nz,.fn_sgn_sign
        ld h,a
.fn_sgn_sign:
        call num_result
.fn_sgn_int:
        ld a,h
        or l
        ret z
        bit 7,h
        ld hl,1
        ret z
        dec hl
        dec hl
        ret

; INKEY: the code of the key held now, 0 when none is. INKEY$: the key taken
; since the last look, once a press (repeating as typed keys do), as a text of
; one character, or the empty text.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_inkey:
        rst 0x38
        cp '$'
        jr z,.fn_inkey_text
        call key_held
        ld l,a
        ld h,0
        ret
.fn_inkey_text:
        call advance
        rst 0x18
        jp char_text

; A program's look at the keys: A = the code of the key held now, 0 for none.
; Each frame's first look is a scan that counts (RST 18), so that whoever types
; at the machine sees it read; a key seen here counts as taken, so that it does
; not run into the next line typed. Keeps BC, DE, HL.
key_held:
        rst 0x18
        push bc
        push de
        push hl
        out (PORT_IO_MAP),a
        call key_scan
        or a
        jr z,.key_held_none
        ld hl,KEY_LAST
        cp (hl)
        ld (hl),a
        ld c,a
        inc hl                      ; KEY_COUNT
        jr nz,.key_held_taken       ; a key the scans have not seen yet
        ld a,(hl)
        or a
        jr nz,.key_held_seen
.key_held_taken:
        ld (hl),1
.key_held_seen:
        ld a,c
        call key_translate
.key_held_none:
        out (PORT_RAM_MAP),a
        pop hl
        pop de
        pop bc
        ret

; A = the code of the key held now, 0 for none. Keeps BC, DE, HL.
key_now:
        push bc
        push de
        push hl
        out (PORT_IO_MAP),a
        call key_scan
        or a
        call nz,key_translate
        out (PORT_RAM_MAP),a
        pop hl
        pop de
        pop bc
        ret

; FRE, or FRE(x): the bytes free for the program and its variables, 32767 when
; there are more.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_fre:
        rst 0x38
        cp '('
        call z,fn_arg_num
        call free_bytes
        bit 7,h
        ret z
        ld hl,32767
        ret

; POINT(x, y): 1 when the block of the mosaic grid is set, else 0.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_point:
        rst 0x30
        db '('
        call mosaic_arg
        rst 0x30
        db ')'
        call peek_byte
        ld c,a
        ld hl,0
        and 0xF0
        cp CH_MOSAIC
        ret nz
        ld a,c
        and b
        ret z
        inc l
        ret

; FN f(e): the formula of DEF FN f with its argument's variable set to e for
; the time it is worked out. x's own value waits on the stack meanwhile.
; In: TXT past the token. Out: the value (HL, or FAC for a float), VTYPE.
; Destroys AF, BC, DE, HL, IX and the alternate BC, DE.
fn_fn:
        xor a
        call fn_slot
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld a,d
        or e
        jp z,err_syntax             ; no DEF for it has run
        push de
        call eval
        rst 0x30
        db ')'
        call value_cell             ; e
        pop bc
        push de
        push hl                     ; e's cell, in memory's order
        ld hl,(TXT)
        push hl
        ld (TXT),bc
        call fn_head                ; HL = x, TXT at the formula
        push hl
        ex de,hl
        ld hl,4
        add hl,sp
        call cell_swap              ; x = e, x's own value on the stack
        call eval
        ld a,(VTYPE)
        dec a
        jp z,err_type
        pop de
        push hl
        ld hl,4
        add hl,sp
        call cell_swap
        pop hl
        pop de
        ld (TXT),de
        pop de
        pop de
        ret

; The number cells at HL and DE change places. Falls through into mem_swap.
cell_swap:
        ld b,CELL
; B bytes at HL and at DE change places.
; In: B, HL, DE. Out: HL, DE past them.
mem_swap:
        ld a,(de)
        ld c,(hl)
        ld (hl),a
        ld a,c
        ld (de),a
        inc hl
        inc de
        djnz mem_swap
        ret

; A = the number HL as a count of 0 to 255 (more is 255); an error when it is
; negative. Keeps BC, DE, HL.
byte_arg:
        bit 7,h
        jp nz,err_value
        ld a,h
        or a
        ld a,l
        ret z
        ld a,255
        ret
