; Floating point: the 4-byte format of the period's Microsoft BASICs, a 24-bit
; mantissa (about 7 digits) and a binary exponent, from about 2.9E-39 to 1.7E+38.
; Offers: the accumulator FAC and the operand ARG, each unpacked as a mantissa of
; three bytes (low first, its top bit the leading 1), an exponent (bias 128,
; 0 for zero: 1.0 is 0x800000 with 129) and a sign (bit 7); fadd, fsub, fmul,
; fdiv, fcmp, fac_of_int, fac_to_int, fac_trunc, fac_swap, arg_of_fac, and the
; packed form of a number cell (fac_pack, fac_unpack).
; Uses: the errors err_overflow and err_div0.
;
; A number cell is 4 bytes. A float is the mantissa's low, middle and high byte
; (the high byte's top bit holding the sign, as the leading 1 goes without
; saying) and the exponent, never 0. An exponent byte of 0 marks a whole number
; of 16 bits in the first two bytes, the others 0: the form BASIC keeps whole
; numbers in, so that they need no floating point. Zero is all zeros.

FAC_SIZE:       equ 5               ; mantissa (3), exponent, sign

; FAC = 0. Out: FAC. Destroys A.
fac_zero:
        xor a
        ld (FAC_E),a
        ret

; C:D:E:B (C the highest byte, B the rounding byte below the mantissa) with the
; exponent HL (16 bits, signed) and the sign in FAC_S, normalized and rounded into
; FAC: 0 below the smallest number, "Túlcsordulás" above the largest. In: B, C, D,
; E, HL, FAC_S. Out: FAC.
fnorm:
        ld a,c
        or d
        or e
        or b
        jr z,fac_zero
.fnorm_byte:
        ld a,c
        or a
        jp m,.fnorm_round
        jr nz,.fnorm_shift
        ld c,d                      ; a whole byte of zeros at the top
        ld d,e
        ld e,b
        ld b,a
        ld a,l
        sub 8
        ld l,a
        jr nc,.fnorm_byte
        dec h
        jr .fnorm_byte
.fnorm_shift:
        dec hl
        sla b
        rl e
        rl d
        rl c
        jp p,.fnorm_shift
.fnorm_round:
        sla b                       ; the top of the rounding byte: half or more
        jr nc,.fnorm_store
        inc e
        jr nz,.fnorm_store
        inc d
        jr nz,.fnorm_store
        inc c
        jr nz,.fnorm_store
        ld c,0x80
        inc hl
.fnorm_store:
        ld a,h
        or a
        jr nz,.fnorm_range
        or l
        jr z,fac_zero
        ld (FAC_E),a
        ld (FAC),de
        ld a,c
        ld (FAC + 2),a
        ret
.fnorm_range:
        jp m,fac_zero               ; below the smallest
        jp err_overflow

; FAC = the signed whole number HL. In: HL. Out: FAC.
fac_of_int:
        ld a,h
        and 0x80
        ld (FAC_S),a
        call abs_raw                ; -32768 stays 0x8000, which is its size
.fac_of_int_size:
        ld c,h
        ld d,l
        xor a
        ld e,a
        ld b,a
        ld hl,128 + 16
        jr fnorm

; FAC = the whole number HL, 0 to 65535. In: HL. Out: FAC.
fac_of_uint:
        xor a
        ld (FAC_S),a
        jr .fac_of_int_size

; FAC = the decimal number at DE: digits, a point among them or none, then E
; and a whole number with its sign, or none. DE past it; carry when no digit
; came. Up to 4 digits are gathered as a whole number, further ones with
; floating point; then one scaling by a power of ten. Destroys AF, BC, DE, HL, ARG.
fin:
        ld hl,0
        ld bc,0                     ; B: the power of ten; C: bit 0 the point
.fin_ch:                            ; came, 1 a digit, 2 floating point
        ld a,(de)
        cp '.'
        jr nz,.fin_digit
        bit 0,c
        jr nz,.fin_end
        set 0,c
        inc de
        jr .fin_ch
.fin_digit:
        sub '0'
        cp 10
        jr nc,.fin_end
        set 1,c
        bit 0,c
        jr z,.fin_whole
        dec b                       ; a place after the point
.fin_whole:
        bit 2,c
        jr nz,.fin_float
        push de
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl
        add hl,de
        add hl,hl
        ld e,a
        ld d,0
        add hl,de
        pop de
        ld a,l
        sub 6553 & 0xFF             ; 6553 and more: ten times it may not fit
        ld a,h
        sbc a,6553 >> 8
        jr c,.fin_next
        set 2,c
        push bc
        push de
        call fac_of_uint
        jr .fin_floated
.fin_float:
        push bc
        push de
        push af
        call fac_times10
        call arg_of_fac
        pop af
        ld l,a
        ld h,0
        call fac_of_uint
        call fadd
.fin_floated:
        pop de
        pop bc
.fin_next:
        inc de
        jr .fin_ch
.fin_end:
        bit 1,c
        scf
        ret z
        bit 2,c
        jr nz,.fin_exp
        push bc
        push de
        call fac_of_uint
        pop de
        pop bc
.fin_exp:
        ld a,(de)
        and 0xDF                    ; e as E
        cp 'E'
        jr nz,.fin_scale
        inc de
        ld a,(de)
        ld c,0
        cp '+'
        jr z,.fin_exp_sign
        cp '-'
        jr nz,.fin_exp_digits
        dec c
.fin_exp_sign:
        inc de
.fin_exp_digits:
        ex de,hl
        call parse_dec
        ex de,hl                    ; HL = the exponent
        ld a,h
        or a
        jr nz,.fin_exp_big
        ld a,l
        cp 100
        jr c,.fin_exp_add
.fin_exp_big:
        ld a,99                     ; enough to overflow, or to come to 0
.fin_exp_add:
        inc c
        jr nz,.fin_exp_plus
        neg
.fin_exp_plus:
        add a,b
        ld b,a
.fin_scale:
        ld a,b
        push de
        call fac_scale10
        pop de
        or a
        ret

; FAC = FAC - ARG. Falls through into fadd.
fsub:
        ld hl,ARG_S
        ld a,(hl)
        xor 0x80
        ld (hl),a
; FAC = FAC + ARG. In: FAC, ARG. Out: FAC; ARG may change.
fadd:
        ld a,(ARG_E)
        or a
        ret z
        ld b,a
        ld a,(FAC_E)
        or a
        jp z,arg_to_fac
        sub b
        jr nc,.fadd_order
        neg
        call fac_swap               ; the larger one in FAC
.fadd_order:
        cp 25
        ret nc                      ; ARG is too small to count
        ld b,0
        ld de,(ARG)
        ld hl,ARG + 2
        ld c,(hl)
.fadd_bytes:
        cp 8
        jr c,.fadd_bits
        ld b,e
        ld e,d
        ld d,c
        ld c,0
        sub 8
        jr .fadd_bytes
.fadd_bits:
        or a
        jr z,.fadd_aligned
.fadd_shift:
        srl c
        rr d
        rr e
        rr b
        dec a
        jr nz,.fadd_shift
.fadd_aligned:
        ld a,(FAC_S)
        ld hl,ARG_S
        xor (hl)
        ld hl,(FAC)
        jp m,.fadd_sub
        ld a,l
        add a,e
        ld e,a
        ld a,h
        adc a,d
        ld d,a
        ld a,(FAC + 2)
        adc a,c
        ld c,a
        call fac_exp
        jp nc,fnorm
        rr c                        ; a carry out: one place right
        rr d
        rr e
        rr b
        inc hl
        jp fnorm
.fadd_sub:
        xor a                       ; FAC's rounding byte is 0
        sub b
        ld b,a
        ld a,l
        sbc a,e
        ld e,a
        ld a,h
        sbc a,d
        ld d,a
        ld a,(FAC + 2)
        sbc a,c
        ld c,a
        jr nc,.fadd_pos
        xor a                       ; ARG was the larger: the other sign
        sub b
        ld b,a
        ld a,0
        sbc a,e
        ld e,a
        ld a,0
        sbc a,d
        ld d,a
        ld a,0
        sbc a,c
        ld c,a
        ld hl,FAC_S
        ld a,(hl)
        xor 0x80
        ld (hl),a
.fadd_pos:
        call fac_exp
        jp fnorm

; HL = FAC's exponent. Keeps the flags, BC, DE.
fac_exp:
        ld hl,(FAC_E)
        ld h,0
        ret

; FAC = ARG. Keeps A.
arg_to_fac:
        ld hl,ARG
        ld de,FAC
.arg_copy:
        ld bc,FAC_SIZE
        ldir
        ret

; ARG = FAC. In: FAC. Out: ARG. Keeps A.
arg_of_fac:
        ld hl,FAC
        ld de,ARG
        jr .arg_copy

; FAC and ARG change places. Keeps A.
fac_swap:
        push af
        ld hl,FAC
        ld de,ARG
        ld b,FAC_SIZE
        call mem_swap
        pop af
        ret

; FAC's sign becomes the one of FAC times ARG. Keeps BC, DE, HL.
mul_sign:
        push hl
        ld a,(FAC_S)
        ld hl,ARG_S
        xor (hl)
        ld (FAC_S),a
        pop hl
        ret

; FAC = FAC * ARG: the multiplier's bits from the lowest, the product shifted right
; after each (a byte at once for a byte of zeros). In: FAC, ARG. Out: FAC.
fmul:
        ld a,(FAC_E)
        or a
        ret z
        ld a,(ARG_E)
        or a
        jp z,fac_zero
        ld hl,(FAC_E)
        ld h,0
        ld e,a
        ld d,h
        add hl,de
        ld de,-128
        add hl,de
        push hl                     ; the exponent
        call mul_sign
        xor a
        ld b,a
        ld c,a
        ld d,a
        ld e,a
        ld hl,FAC
        call .fmul_byte
        inc hl
        call .fmul_byte
        inc hl
        call .fmul_byte
        pop hl
        jp fnorm
.fmul_byte:
        ld a,(hl)
        or a
        jr nz,.fmul_bits
        ld b,e
        ld e,d
        ld d,c
        ld c,a
        ret
.fmul_bits:
        push hl
        ld h,a
        ld l,8
.fmul_bit:
        srl h
        jr nc,.fmul_shift
        ld a,(ARG)
        add a,e
        ld e,a
        ld a,(ARG + 1)
        adc a,d
        ld d,a
        ld a,(ARG + 2)
        adc a,c
        ld c,a
.fmul_shift:
        rr c
        rr d
        rr e
        rr b
        dec l
        jr nz,.fmul_bit
        pop hl
        ret

; FAC = FAC / ARG, by 32 steps of restoring division; "Osztás nullával" when
; ARG is 0. Destroys AF, BC, DE, HL and the alternate BC, DE.
fdiv:
        ld a,(ARG_E)
        or a
        jp z,err_div0
        ld b,a
        ld a,(FAC_E)
        or a
        ret z
        ld l,a
        ld h,0
        ld e,b
        ld d,h
        or a
        sbc hl,de
        ld de,129
        add hl,de
        push hl                     ; the exponent
        call mul_sign
        ld hl,(ARG)
        ex de,hl
        ld a,(ARG + 2)
        ld c,a                      ; C:D:E = the divisor
        ld hl,(FAC)
        ld a,(FAC + 2)              ; A:H:L = the remainder
        exx
        ld bc,0
        ld d,b
        ld e,b
        exx
        ld b,32
        or a
.fdiv_bit:
        jr c,.fdiv_over             ; a 25th bit: more than the divisor
        sbc hl,de
        sbc a,c
        jr nc,.fdiv_one
        add hl,de
        adc a,c
        ccf                         ; the sum carried: quotient bit 0
        jr .fdiv_q
.fdiv_over:
        or a
        sbc hl,de
        sbc a,c
.fdiv_one:
        scf
.fdiv_q:
        exx
        rl e
        rl d
        rl c
        rl b
        exx
        add hl,hl
        adc a,a
        djnz .fdiv_bit
        exx
        push bc
        push de
        exx
        pop hl
        pop de
        ld c,d
        ld d,e
        ld e,h
        ld b,l
        pop hl
        jp fnorm

; Compares FAC with ARG: Z when equal, else carry when FAC is the smaller. In: FAC,
; ARG. Out: Z, carry.
fcmp:
        ld a,(FAC_E)
        or a
        jr nz,.fcmp_fac
        ld a,(ARG_E)                ; 0 against ARG: below a positive one
        or a
        ret z
        ld a,(ARG_S)
        cpl
        jr .fcmp_sign
.fcmp_fac:
        ld a,(ARG_E)
        or a
        ld a,(FAC_S)
        jr z,.fcmp_sign             ; FAC against 0: below it when negative
        ld hl,ARG_S
        xor (hl)
        ld a,(FAC_S)
        jp m,.fcmp_sign             ; signs differ: the negative is the smaller
        ld hl,FAC_E                 ; the sizes, from the exponent down
        ld de,ARG_E
        ld b,4
.fcmp_byte:
        ld a,(de)
        cp (hl)
        jr nz,.fcmp_size
        dec hl
        dec de
        djnz .fcmp_byte
        ret                         ; Z: equal
.fcmp_size:
        sbc a,a                     ; 0xFF: FAC's size is the larger
        ld hl,FAC_S
        xor (hl)
        cpl                         ; bit 7: FAC is the smaller
; NZ, and carry when bit 7 of A is set.
.fcmp_sign:
        or 0x7F
        rla
        ret

; HL = FAC when it is a whole number from -32768 to 32767, no carry; carry when it
; is not. In: FAC. Out: HL, carry.
fac_to_int:
        ld hl,0
        ld a,(FAC_E)
        or a
        ret z
        sub 129
        ret c                       ; below 1
        cp 15
        jr z,.fac_to_int_top
        ccf
        ret c                       ; 65536 and more
        ld hl,(FAC)
        ld a,l
        or a
        scf
        ret nz                      ; the lowest byte is all fraction
        ld l,h
        ld a,(FAC + 2)
        ld h,a
        ld a,(FAC_E)
        sub 129 + 15                ; -(the places to shift), -15 to -1
.fac_to_int_shift:
        srl h
        rr l
        ret c                       ; a fraction bit
        inc a
        jr nz,.fac_to_int_shift
        ld a,(FAC_S)
        or a
        ret p
        call neg_raw
        or a
        ret
.fac_to_int_top:
        ld hl,(FAC)                 ; 32768 to 65535: only -32768 fits
        ld a,l
        or h
        scf
        ret nz
        ld a,(FAC + 2)
        cp 0x80
        scf
        ret nz
        ld a,(FAC_S)
        rla
        ccf
        ret c
        ld hl,0x8000
        ret

; FAC cut to its whole part, towards 0. Out: NZ when a fraction was cut off.
fac_trunc:
        ld a,(FAC_E)
        cp 129 + 23
        jr nc,.fac_trunc_whole
        sub 129
        jr c,.fac_trunc_small
        sub 23
        neg                         ; the fraction bits, 1 to 23
        ld hl,FAC
        ld c,0                      ; what was cut off
.fac_trunc_byte:
        cp 8
        jr c,.fac_trunc_part
        ld b,a
        ld a,(hl)
        or c
        ld c,a
        ld (hl),0
        inc hl
        ld a,b
        sub 8
        jr nz,.fac_trunc_byte
        jr .fac_trunc_done
.fac_trunc_part:
        ld b,a
        ld a,0xFF
.fac_trunc_mask:
        add a,a
        djnz .fac_trunc_mask
        ld b,a                      ; the bits kept
        cpl
        and (hl)
        or c
        ld c,a
        ld a,b
        and (hl)
        ld (hl),a
.fac_trunc_done:
        ld a,c
        or a
        ret
.fac_trunc_whole:
        xor a
        ret
.fac_trunc_small:
        ld a,(FAC_E)                ; below 1: 0, cut off unless it was 0
        or a
        ret z
        call fac_zero
        or 1
        ret

; The number cell at HL into FAC: VTYPE 2 for a float, else HL = the whole
; number and VTYPE 0. Keeps BC.
fac_unpack:
        inc hl
        inc hl
        inc hl
        ld a,(hl)
        or a
        jr z,.fac_unpack_int
        ld (FAC_E),a
        dec hl
        ld a,(hl)
        and 0x80
        ld (FAC_S),a
        ld a,(hl)
        or 0x80
        ld (FAC + 2),a
        dec hl
        ld d,(hl)
        dec hl
        ld e,(hl)
        ld (FAC),de
        ld a,2
        ld (VTYPE),a
        ret
.fac_unpack_int:
        ld (VTYPE),a
        dec hl
        dec hl
        ld a,(hl)
        dec hl
        ld l,(hl)
        ld h,a
        ret

; FAC into the number cell at DE, as a whole number when it is one that fits. In:
; DE, FAC. Out: the cell at DE.
fac_pack:
        push de
        call fac_to_int
        pop de
        jr nc,.fac_pack_int
        ld hl,FAC
        ldi
        ldi
        ld a,(FAC_S)
        or 0x7F
        and (hl)
        ld (de),a
        inc de
        ld a,(FAC_E)
        ld (de),a
        ret
.fac_pack_int:
; The whole number HL into the number cell at DE. Out: HL at its last byte, A
; = 0, no carry.
cell_put_int:
        ex de,hl
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        xor a
        ld (hl),a
        inc hl
        ld (hl),a
        ret

; ARG = the constant of FAC_SIZE bytes at HL, unpacked as FAC is. HL past it. In:
; HL. Out: ARG, HL. Keeps A.
arg_const:
        ld de,ARG
        jp .arg_copy

; FAC = the constant at HL, as arg_const. HL past it. In: HL. Out: FAC, HL.
; Keeps A.
fac_const:
        ld de,FAC
        jp .arg_copy

; FOUT_BUF = FAC, kept there while a function works. In: FAC. Out: FOUT_BUF.
; Keeps A.
fac_keep:
        ld hl,FAC
        ld de,FOUT_BUF
        jp .arg_copy

; FAC on the stack under the return address, for fac_pop. Keeps BC.
fac_push:
        ld hl,(FAC + 4)
        ex (sp),hl
        ld de,(FAC + 2)
        push de
        ld de,(FAC)
        push de
        jp (hl)

; FAC = the number fac_push left on the stack under the return address. Out: FAC,
; the stack without it. Keeps BC.
fac_pop:
        pop hl
        pop de
        ld (FAC),de
        pop de
        ld (FAC + 2),de
        ex (sp),hl
        ld a,l
        ld (FAC_S),a
        ret

; FAC = the polynomial in FAC whose B coefficients are at HL (constants as
; arg_const takes them, the highest power's first). Destroys AF, BC, DE, HL, ARG,
; FOUT_BUF.
poly:
        push bc
        push hl
        call fac_keep
        pop hl
        call fac_const
        pop bc
        dec b
.poly_term:
        push bc
        push hl
        ld hl,FOUT_BUF
        call arg_const
        call fmul
        pop hl
        call arg_const
        push hl
        call fadd
        pop hl
        pop bc
        djnz .poly_term
        ret

; FAC = the largest whole number not above FAC. Destroys AF, BC, DE, HL, ARG.
fac_floor:
        call fac_trunc
        ret z
        ld a,(FAC_S)
        or a
        ret p
        call arg_of_fac
        ld hl,-1
        call fac_of_int
        jp fadd

; FAC = the square root of FAC: e ^ (ln FAC / 2), then a step of Newton's, (y
; + FAC / y) / 2, which makes it exact where it can be; "Hibás érték" when it
; is negative. Destroys AF, BC, DE, HL, ARG, FOUT_BUF.
fac_sqr:
        ld a,(FAC_E)
        or a
        ret z
        call fac_push
        call fac_log
        ld hl,FAC_E
        ld a,(hl)
        or a
        jr z,.fac_sqr_root
        dec (hl)
.fac_sqr_root:
        call fac_exp_e
        call arg_of_fac
        call fac_pop
        call fdiv
        call fadd
        ld hl,FAC_E
        dec (hl)
        ret

; FAC = the natural logarithm of FAC, m 2 ^ e with m from the square root of
; 1/2 to that of 2: e ln 2 + 2 atanh t, t = (m - 1) / (m + 1), by a polynomial
; in t * t. "Hibás érték" for 0 and below. Destroys AF, BC, DE, HL, ARG, FOUT_BUF.
fac_log:
        ld a,(FAC_S)
        or a
        jp m,err_value
        ld a,(FAC_E)
        or a
        jp z,err_value
        sub 128
        ld l,a
        sbc a,a
        ld h,a
        ld a,128                    ; m from 1/2 to below 1
        ld (FAC_E),a
        push hl
        ld hl,k_sqrt_half
        call fac_cmp_const
        pop hl
        jr nc,.fac_log_m
        dec hl
        ld a,129
        ld (FAC_E),a
.fac_log_m:
        push hl
        ld hl,k_one
        call arg_const
        call fsub                   ; m - 1, exact
        call fac_push
        ld hl,k_two
        call arg_const
        call fadd
        call arg_of_fac
        call fac_pop
        call fdiv                   ; t
        call fac_push
        call arg_of_fac
        call fmul
        ld hl,k_log
        ld b,4
        call poly
        call fac_swap
        call fac_pop
        call fmul                   ; ln m
        pop bc
        call fac_push
        ld h,b
        ld l,c
        call fac_of_int
        ld hl,k_ln2
        call arg_const
        call fmul
        call fac_swap
        call fac_pop
        jp fadd

; FAC = e ^ FAC, 2 ^ y for y = FAC log2 e: 2 to the fraction of y by a
; polynomial, the whole part added to the exponent. "Túlcsordulás" past the
; range, 0 below it. Destroys AF, BC, DE, HL, ARG, FOUT_BUF.
fac_exp_e:
        ld hl,k_log2e
        call arg_const
        call fmul
        ld a,(FAC_E)
        cp 129 + 7
        jr c,.fac_exp_e_in          ; below 128
        ld a,129 + 7                ; else from 128 to 255: past the range
        ld (FAC_E),a
.fac_exp_e_in:
        call fac_push
        call fac_floor
        call fac_to_int
        ld (CELL_TMP),hl            ; the whole part
        call fac_swap
        call fac_pop
        call fsub                   ; the fraction
        ld hl,k_exp
        ld b,7
        call poly
        ld de,(CELL_TMP)
        ld a,(FAC_E)
        ld l,a
        ld h,0
        add hl,de
        ld de,(FAC)
        ld a,(FAC + 2)
        ld c,a
        ld b,0
        jp fnorm

k_sqrt_half:    db 0xF3, 0x04, 0xB5, 0x80, 0x00
k_ln2:          db 0x18, 0x72, 0xB1, 0x80, 0x00
k_log2e:        db 0x3B, 0xAA, 0xB8, 0x81, 0x00
k_log:                              ; 2 atanh t / t in t * t
        db 0x4C, 0x37, 0x99, 0x7F, 0x00
        db 0xCD, 0xAB, 0xCC, 0x7F, 0x00
        db 0xC4, 0xAA, 0xAA, 0x80, 0x00
k_two:  db 0x00, 0x00, 0x80, 0x82, 0x00
k_exp:                              ; 2 ^ f, f from 0 to 1
        db 0xE2, 0x6A, 0xE4, 0x74, 0x00
        db 0x7D, 0xBC, 0xA2, 0x77, 0x00
        db 0xFE, 0x9E, 0x9E, 0x7A, 0x00
        db 0x1F, 0x41, 0xE3, 0x7C, 0x00
        db 0xE3, 0xFE, 0xF5, 0x7E, 0x00
        db 0x14, 0x72, 0xB1, 0x80, 0x00
k_one:  db 0x00, 0x00, 0x80, 0x81, 0x00

k_ten:          db 0x00, 0x00, 0xA0, 0x84, 0x00
k_half:         db 0x00, 0x00, 0x80, 0x80, 0x00
k_six_digits:   db 0x00, 0x24, 0xF4, 0x94, 0x00    ; 1000000
k_ten10:        db 0xF9, 0x02, 0x95, 0xA2, 0x00    ; 10^10, the largest exact power
k_seven_digits: db 0x80, 0x96, 0x98, 0x98, 0x00    ; 10000000

; FAC = FAC * 10. In: FAC. Out: FAC; ARG = 10.
fac_times10:
        ld hl,k_ten
        call arg_const
        jp fmul

; FAC = FAC / 10. In: FAC. Out: FAC; ARG = 10. Destroys AF, BC, DE, HL and the
; alternate BC, DE.
fac_div10:
        ld hl,k_ten
        call arg_const
        jp fdiv

; Compares FAC with the constant at HL, as fcmp. In: FAC, HL. Out: Z, carry; ARG =
; the constant.
fac_cmp_const:
        call arg_const
        jp fcmp

; FAC = FAC * 10 ^ A (A from -128 to 127), by one exact power of ten or a few:
; 10 ^ 10 at a time, then 10 ^ n made by tens. Destroys AF, BC, DE, HL, ARG.
fac_scale10:
        ld b,0                      ; 0: multiply, 1: divide
        or a
        ret z
        jp p,.fac_scale10_tens
        neg
        inc b
.fac_scale10_tens:
        ld c,a
        cp 11
        jr c,.fac_scale10_power
        sub 10
        ld c,a
        push bc
        ld hl,k_ten10
        call arg_const
        pop bc
        push bc
        call .fac_scale10_op
        pop bc
        ld a,c
        jr .fac_scale10_tens
.fac_scale10_power:
        ld hl,(FAC)                 ; FAC aside while ARG = 10 ^ C
        push hl
        ld hl,(FAC + 2)
        push hl
        ld a,(FAC_S)
        push af
        push bc
        ld hl,1
        call fac_of_int
        pop bc
.fac_scale10_make:
        push bc
        call fac_times10
        pop bc
        dec c
        jr nz,.fac_scale10_make
        push bc
        call arg_of_fac
        pop bc
        pop af
        ld (FAC_S),a
        pop hl
        ld (FAC + 2),hl
        pop hl
        ld (FAC),hl
.fac_scale10_op:
        bit 0,b
        jp z,fmul
        jp fdiv

; Prints FAC as the period's Microsoft BASICs do, without the space after it: a
; space or a minus, then at most 7 digits, rounded, without the zeros at the end
; and without a 0 before the point; past 7 places before or after the point, in
; E notation (1.5E+07, 1E-10). Destroys AF, BC, DE, HL, FAC, ARG and the alternate
; BC, DE.
print_float:
        ld a,(FAC_S)
        or a
        ld a,' '
        jp p,.print_float_sign
        ld a,'-'
.print_float_sign:
        rst 8
        xor a
        ld (FAC_S),a
        ld a,(FAC_E)
        or a
        ld a,'0'
        jr nz,.print_float_scale
        rst 8
        ret
.print_float_scale:
        ld a,(FAC_E)                ; the places before the point, nearly:
        sub 129                     ; log10 of 2 ^ (exponent - 129) + 1, with
        ld e,a                      ; 77 / 256 for log10 2
        sbc a,a
        ld d,a
        ld hl,0
        ld b,77
.print_float_log:
        add hl,de
        djnz .print_float_log
        inc h
        push hl
        ld a,7
        sub h
        call fac_scale10            ; about 7 places before the point
        pop hl
        ld c,h                      ; the places before the point, once scaled
.print_float_up:
        push bc
        ld hl,k_six_digits
        call fac_cmp_const
        pop bc
        jr nc,.print_float_down
        dec c
        push bc
        call fac_times10
        pop bc
        jr .print_float_up
.print_float_down:
        push bc
        ld hl,k_seven_digits
        call fac_cmp_const
        pop bc
        jr c,.print_float_digits
        inc c
        push bc
        call fac_div10
        pop bc
        jr .print_float_down
.print_float_digits:
        push bc
        ld a,(FAC_E)
        cp 128 + 23
        jr nc,.print_float_whole    ; 2^23 and more: whole already
        ld hl,k_half
        call arg_const
        call fadd
        call fac_trunc
.print_float_whole:
        ld a,(FAC_E)                ; the 7 digits as a 24-bit number in C:D:E
        sub 128 + 24
        ld b,a
        ld de,(FAC)
        ld a,(FAC + 2)
        ld c,a
        jr z,.print_float_split
.print_float_shift:
        srl c
        rr d
        rr e
        inc b
        jr nz,.print_float_shift
.print_float_split:
        ld hl,FOUT_BUF
        push hl
        ld hl,k_powers
.print_float_place:
        ld b,'0' - 1
.print_float_count:
        inc b
        ld a,e
        sub (hl)
        ld e,a
        inc hl
        ld a,d
        sbc a,(hl)
        ld d,a
        inc hl
        ld a,c
        sbc a,(hl)
        ld c,a
        dec hl
        dec hl
        jr nc,.print_float_count
        ld a,e
        add a,(hl)
        ld e,a
        inc hl
        ld a,d
        adc a,(hl)
        ld d,a
        inc hl
        ld a,c
        adc a,(hl)
        ld c,a
        inc hl
        ld a,b
        ex (sp),hl
        ld (hl),a
        inc hl
        ex (sp),hl
        ld a,l
        cp k_powers_end & 0xFF      ; no low byte comes twice in 21
        jr nz,.print_float_place
        pop hl                      ; past the last digit
.print_float_trim:
        dec hl
        ld a,(hl)
        cp '0'
        jr z,.print_float_trim
        ld de,-FOUT_BUF + 1
        add hl,de
        ld b,l                      ; B = the digits that count, 1 to 7
        pop de                      ; E = the places before the point
        ld a,e
        sub 8
        jp p,.print_float_e         ; 8 or more before the point
        ld a,b
        sub e                       ; the places after the point
        jp m,.print_float_fixed     ; none: a whole number
        cp 8
        jr nc,.print_float_e
.print_float_fixed:
        ld hl,FOUT_BUF
        ld a,e
        dec a
        jp p,.print_float_int
        ld a,'.'                    ; below 1: the point and its zeros
        rst 8
.print_float_lead:
        ld a,e
        or a
        jr z,.print_float_rest
        ld a,'0'
        rst 8
        inc e
        jr .print_float_lead
.print_float_int:
        ld a,'0'                    ; the places before the point, zeros past
        inc b                       ; the digits
        dec b
        jr z,.print_float_zero
        ld a,(hl)
        inc hl
        dec b
.print_float_zero:
        rst 8
        dec e
        jr nz,.print_float_int
        inc b
        dec b
        ret z
        ld a,'.'
        rst 8
.print_float_rest:
        ld a,(hl)
        rst 8
        inc hl
        djnz .print_float_rest
        ret
.print_float_e:
        ld hl,FOUT_BUF
        ld a,(hl)
        rst 8
        dec b
        jr z,.print_float_exp
        ld a,'.'
        rst 8
.print_float_frac:
        inc hl
        ld a,(hl)
        rst 8
        djnz .print_float_frac
.print_float_exp:
        ld a,'E'
        rst 8
        ld a,e
        dec a                       ; the power of ten
        ld c,'+'
        jp p,.print_float_esign
        neg
        ld c,'-'
.print_float_esign:
        ld l,a
        ld a,c
        rst 8
        ld a,l
        ld b,'0' - 1
.print_float_tens:
        inc b
        sub 10
        jr nc,.print_float_tens
        add a,'0' + 10
        ld c,a
        ld a,b
        rst 8
        ld a,c
        rst 8
        ret

k_powers:
        db 0x40, 0x42, 0x0F        ; 1000000
        db 0xA0, 0x86, 0x01        ; 100000
        db 0x10, 0x27, 0x00        ; 10000
        db 0xE8, 0x03, 0x00
        db 0x64, 0x00, 0x00
        db 0x0A, 0x00, 0x00
        db 0x01, 0x00, 0x00
k_powers_end:
