; Expressions, lowest binding first: OR; AND; NOT; comparisons; + and -; *, /
; and MOD; signs; values. A value comes back in HL with VTYPE 0 (a number) or 1
; (HL points at a text: its length byte, then the characters).

eval_num:
        call eval
; An error unless the last value is a number (or a text). Keeps A.
need_num:
        push af
        ld a,(VTYPE)
        or a
        jp nz,err_type
        pop af
        ret

need_str:
        push af
        ld a,(VTYPE)
        or a
        jp z,err_type
        pop af
        ret

; Deep nesting is refused before the stack runs into the firmware's.
stack_check:
        push hl
        ld hl,0 - BAS_STACK_LOW - STACK_SPARE
        add hl,sp
        pop hl
        ret c
        jp err_complex

eval:
        call stack_check
        call eval_and
.eval_loop:  call peekc
        cp TK_OR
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
        jr .eval_loop

eval_and:
        call eval_not
.eval_and_loop:  call peekc
        cp TK_AND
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
        jr .eval_and_loop

eval_not:
        call peekc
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
        ret

; Comparisons give -1 for true and 0 for false; texts compare too.
eval_cmp:
        call eval_add
.eval_cmp_loop:  call peekc
        ld b,0                      ; bit 0 <, bit 1 =, bit 2 >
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
.eval_cmp_more:  call advance
        call peekc
        jr .eval_cmp_op
.eval_cmp_got:   ld a,b
        or a
        ret z
        ld a,(VTYPE)
        push af
        push bc
        push hl
        call eval_add
        pop de
        pop bc
        pop af
        ld c,a
        ld a,(VTYPE)
        cp c
        jp nz,err_type
        ex de,hl
        push bc
        or a
        jr nz,.eval_cmp_text
        call cmp_signed
        jr .eval_cmp_rel
.eval_cmp_text:  call str_compare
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

eval_add:
        call eval_mul
.eval_add_loop:  call peekc
        cp '+'
        jr z,.eval_add_plus
        cp '-'
        ret nz
        call need_num
        call advance
        push hl
        call eval_mul
        call need_num
        pop de
        ex de,hl
        or a
        sbc hl,de
        jp pe,err_overflow
        jr .eval_add_loop
.eval_add_plus:  call advance
        ld a,(VTYPE)
        or a
        jr nz,.eval_add_join
        push hl
        call eval_mul
        call need_num
        pop de
        or a
        adc hl,de
        jp pe,err_overflow
        jr .eval_add_loop
.eval_add_join:  push hl
        call eval_mul
        call need_str
        pop de
        call str_concat
        jr .eval_add_loop

eval_mul:
        call eval_unary
.eval_mul_loop:  call peekc
        cp '*'
        jr z,.eval_mul_op
        cp '/'
        jr z,.eval_mul_op
        cp TK_MOD
        ret nz
.eval_mul_op:    call need_num
        call advance
        push af
        push hl
        call eval_unary
        call need_num
        pop de
        pop af
        ex de,hl
        cp '*'
        jr nz,.eval_mul_div
        call mul_s
        jr .eval_mul_loop
.eval_mul_div:   cp '/'
        jr z,.eval_mul_quot
        ld a,d                      ; n MOD -1 is 0 even where n / -1 overflows
        and e
        inc a
        jr nz,.eval_mul_rem
        ld h,a
        ld l,a
        jr .eval_mul_loop
.eval_mul_rem:   call div_s
        ex de,hl
        jr .eval_mul_loop
.eval_mul_quot:  call div_s
        jr .eval_mul_loop

eval_unary:
        call peekc
        cp '-'
        jr z,.eval_unary_neg
        cp '+'
        jr nz,eval_pow
        call advance
        jr eval_unary
.eval_unary_neg:   call advance
        call peekc
        call is_digit
        jr nc,.eval_unary_expr
        ld hl,(TXT)                 ; -32768 is written as a sign and digits
        call parse_dec
        jr c,.eval_unary_expr
        ld a,d
        xor 0x80
        or e
        jr nz,.eval_unary_expr
        ld (TXT),hl
        ex de,hl
        ld (VTYPE),a
        ret
.eval_unary_expr:  call stack_check
        call eval_unary
        call need_num
; HL = -HL; an error for -32768. Falls through into neg_raw.
neg_hl:
        ld a,h
        cp 0x80
        jr nz,neg_raw
        ld a,l
        or a
        jp z,err_overflow
neg_raw:
        xor a
        sub l
        ld l,a
        sbc a,a
        sub h
        ld h,a
        ret

abs_raw:
        bit 7,h
        ret z
        jr neg_raw

; A value with its powers: a ^ b ^ c is (a ^ b) ^ c; the exponent may have a sign.
eval_pow:
        call primary
.eval_pow_loop:  call peekc
        cp '^'
        ret nz
        call need_num
        call advance
        push hl
        call stack_check
        call eval_unary
        call need_num
        ex de,hl
        pop hl
        call pow_s
        jr .eval_pow_loop

; HL = HL ^ DE; an error for a negative DE or a result that does not fit.
pow_s:
        bit 7,d
        jp nz,err_value
        ld a,h                      ; 0, 1 and -1 need no loop
        or a
        jr nz,.pow_s_minus
        ld a,l
        cp 2
        jr nc,.pow_s_loop
        or a
        ret nz                      ; 1
        ld a,d
        or e
        ret nz                      ; 0 ^ n is 0
        inc hl                      ; 0 ^ 0 is 1
        ret
.pow_s_minus:    and l
        inc a
        jr nz,.pow_s_loop
        bit 0,e                     ; -1 ^ n
        ret nz
        ld hl,1
        ret
.pow_s_loop:     ld b,d
        ld c,e
        ex de,hl                    ; DE = the base, BC = the exponent
        ld hl,1
.pow_s_times:    ld a,b
        or c
        ret z
        push bc
        push de
        call mul_s
        pop de
        pop bc
        dec bc
        jr .pow_s_times

; A value: a number, a variable, a text, a function or an expression in brackets.
primary:
        ld b,a
        xor a
        ld (VTYPE),a
        ld a,b
        cp '('
        jr z,.primary_paren
        cp '"'
        jp z,str_literal
        cp '&'
        jr z,.primary_hex
        call is_digit
        jr c,.primary_dec
        call is_alpha
        jr c,.primary_var
        cp TK_FIRST_FN
        jp c,err_syntax
        cp TK_LAST_FN + 1
        jp nc,err_syntax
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
        ld a,')'
        jp expect
.primary_dec:   ld hl,(TXT)
        call parse_dec
        jp c,err_overflow
        bit 7,d
        jp nz,err_overflow
        ld (TXT),hl
        ex de,hl
        ret
.primary_hex:   call advance
        ld hl,0
        ld b,0
.primary_hexd:  push hl
        ld hl,(TXT)
        ld a,(hl)
        pop hl
        sub '0'
        cp 10
        jr c,.primary_hexv
        sub 'A' - '0'
        cp 6
        jr nc,.primary_hexe
        add a,10
.primary_hexv:  add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        or l
        ld l,a
        call advance
        inc b
        ld a,b
        cp 5
        jp nc,err_overflow
        jr .primary_hexd
.primary_hexe:  inc b
        dec b
        jp z,err_syntax
        ret
.primary_var:   call var_ref
        jr c,.primary_text
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ret
.primary_text:  call str_var_addr
        ld a,1
        ld (VTYPE),a
        ret

; The variable at TXT: no carry and HL = where its number is (A to Z, or an
; array element), or carry and A = 0-25 for a text variable.
var_ref:
        call getc
        call is_alpha
        jp nc,err_syntax
        sub 'A'
        ld c,a
        call peekc
        cp '$'
        jr z,.var_ref_text
        cp '('
        jr z,.var_ref_elem
        ld a,c
        add a,a
        ld l,a
        ld h,0
        ld de,IVARS
        add hl,de
        or a
        ret
.var_ref_text:  call advance
        ld a,c
        scf
        ret
.var_ref_elem:  call advance
        push bc
        call eval_num
        ld a,')'
        call expect
        pop bc
; HL = the address of element HL of array C; an array used before DIM gets 11
; elements (0 to 10).
array_elem:
        push hl
        call find_array
        jr z,.array_elem_found
        ld hl,11
        call make_array
.array_elem_found: pop de
        bit 7,d
        jp nz,err_index
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        ex de,hl
        push hl
        or a
        sbc hl,bc
        pop hl
        jp nc,err_index
        add hl,hl
        add hl,de
        or a
        ret

; HL = the entry of array C and Z, or NZ when there is none.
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
        ex de,hl
        add hl,hl
        add hl,de
        jr .find_array_walk

; A new array C of HL elements, all 0, at the end of the arrays. HL = its entry.
make_array:
        push hl
        add hl,hl
        jp c,err_memory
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
        ex de,hl
        add hl,hl
        ld b,h
        ld c,l
        ex de,hl
.make_array_zero:  ld a,b
        or c
        jr z,.make_array_done
        ld (hl),0
        inc hl
        dec bc
        jr .make_array_zero
.make_array_done:  pop hl
        ret

; HL * DE, signed; an error when it does not fit.
mul_s:
        ld a,h
        xor d
        push af
        call abs_raw
        ex de,hl
        call abs_raw
        ld b,h
        ld c,l
        call mulu
        jp c,err_overflow
        pop af
; HL, a size, gets the sign in bit 7 of A; an error when it does not fit.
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
divu:
        ld hl,0
        ld a,16
.divu_bit:   sla c
        rl b
        adc hl,hl
        sbc hl,de
        jr nc,.divu_one
        add hl,de
        jr .divu_next
.divu_one:   inc c
.divu_next:  dec a
        jr nz,.divu_bit
        ret

; The functions; each one's token follows the name.
fn_arg_num:
        ld a,'('
        call expect
        call eval_num
        ld a,')'
        jp expect

fn_arg_str:
        ld a,'('
        call expect
        call eval
        call need_str
        ld a,')'
        jp expect

; Number results.
num_result:
        xor a
        ld (VTYPE),a
        ret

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

; RND(n): 1 to n.
fn_rnd:
        call fn_arg_num
        ld a,h
        or a
        jp m,err_value
        or l
        jp z,err_value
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

fn_abs:
        call fn_arg_num
        bit 7,h
        ret z
        jp neg_hl

fn_sgn:
        call fn_arg_num
        ld a,h
        or l
        ret z
        bit 7,h
        ld hl,1
        ret z
        dec hl
        dec hl
        ret

; INKEY: the code of the key held now, 0 when none is.
fn_inkey:
        call key_now
        ld l,a
        ld h,0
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
fn_fre:
        call peekc
        cp '('
        call z,fn_arg_num
        call free_bytes
        bit 7,h
        ret z
        ld hl,32767
        ret

; POINT(x, y): 1 when the block of the mosaic grid is set, else 0.
fn_point:
        ld a,'('
        call expect
        call mosaic_arg
        ld a,')'
        call expect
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
; the time it is worked out.
fn_fn:
        call fn_letter
        ld b,0
        ld hl,FN_DEFS
        add hl,bc
        add hl,bc
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld a,d
        or e
        jp z,err_syntax             ; no DEF for it has run
        push de
        ld hl,FN_ARGS
        add hl,bc
        ld a,(hl)
        push af
        call fn_arg_num
        pop af
        add a,a
        ld e,a
        ld d,0
        ex de,hl
        ld bc,IVARS
        add hl,bc                   ; HL = the argument's variable, DE = e
        ld c,(hl)
        inc hl
        ld b,(hl)
        ld (hl),d
        dec hl
        ld (hl),e
        pop de                      ; the formula
        push bc                     ; the variable's own value
        push hl
        ld hl,(TXT)
        push hl
        ld (TXT),de
        call eval_num
        pop de
        ld (TXT),de
        pop de
        pop bc
        ex de,hl
        ld (hl),c
        inc hl
        ld (hl),b
        ex de,hl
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
