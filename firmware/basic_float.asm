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

; FAC = 0.
fac_zero:
        xor a
        ld (FAC_E),a
        ret

; C:D:E:B (C the highest byte, B the rounding byte below the mantissa) with the
; exponent HL (16 bits, signed) and the sign in FAC_S, normalized and rounded
; into FAC: 0 below the smallest number, "Túlcsordulás" above the largest.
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

; FAC = the signed whole number HL.
fac_of_int:
        ld a,h
        and 0x80
        ld (FAC_S),a
        call abs_raw                ; -32768 stays 0x8000, which is its size
        ld c,h
        ld d,l
        xor a
        ld e,a
        ld b,a
        ld hl,128 + 16
        jr fnorm

; FAC = FAC - ARG. Falls through into fadd.
fsub:
        ld hl,ARG_S
        ld a,(hl)
        xor 0x80
        ld (hl),a
; FAC = FAC + ARG.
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

; ARG = FAC.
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
.fac_swap_byte:
        ld a,(de)
        ld c,(hl)
        ld (hl),a
        ld a,c
        ld (de),a
        inc hl
        inc de
        djnz .fac_swap_byte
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

; FAC = FAC * ARG: the multiplier's bits from the lowest, the product shifted
; right after each (a byte at once for a byte of zeros).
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
; ARG is 0. Destroys the alternate BC, DE.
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

; Compares FAC with ARG: Z when equal, else carry when FAC is the smaller.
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

; HL = FAC when it is a whole number from -32768 to 32767, no carry; carry
; when it is not.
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

; FAC into the number cell at DE, as a whole number when it is one that fits.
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
