; The loudspeaker is the output level: high after a device page read with
; address bit 7 set, low after any other.
; Offers: click, bell, tone, mul16, div32_16. Uses nothing else.

CLICK_LOOPS:    equ 40              ; a 0.2 ms tick
BELL_HALF:      equ 115             ; half a period: 115 * 13 T, about 1 kHz
BELL_CYCLES:    equ 100             ; 0.1 s

; A key click. Keeps everything but AF.
click:
        push bc
        ld a,(LEVEL_HIGH)
        ld b,CLICK_LOOPS
.tick:  djnz .tick
        ld a,(LEVEL_LOW)
        pop bc
        ret

; The bell (the CTL_BELL code). Keeps everything but AF.
bell:
        push bc
        push de
        ld de,BELL_CYCLES
.cycle: ld a,(LEVEL_HIGH)
        ld b,BELL_HALF
.high:  djnz .high
        ld a,(LEVEL_LOW)
        ld b,BELL_HALF
.low:   djnz .low
        dec de
        ld a,d
        or e
        jr nz,.cycle
        pop de
        pop bc
        ret

; Tones. A half period is TONE_UNITS_MIN units of fixed work and TONE_WAIT
; units of waiting, a unit being the 24 T-states of the wait loop; a 16-bit
; fraction adds a unit now and then, so that the half periods average
; 1 500 000 / f T-states exactly. 62 500 units make half a second.
TONE_UNIT_HZ:   equ 62500           ; 1 500 000 T-states / 24
TONE_UNITS_MIN: equ 6               ; the fixed work of a half period, 144 T
TONE_TOP:       equ TONE_UNIT_HZ / (TONE_UNITS_MIN + 1)   ; the highest pitch, 8 928 Hz

; A tone of HL Hz (1 to 32767; a higher one plays at TONE_TOP) for DE frames
; (1/50 s) on the loudspeaker: round(f * frames / 50) whole periods. The level
; is low afterwards. Destroys AF, BC, DE, HL and the alternate BC, DE.
tone:
        push hl
        ld bc,-TONE_TOP - 1
        add hl,bc
        pop hl
        jr nc,.pitch
        ld hl,TONE_TOP
.pitch: push de                     ; frames
        push hl                     ; f
        ld b,h
        ld c,l
        ld hl,0
        ld de,TONE_UNIT_HZ
        call div32_16               ; DE = units per half period, HL = the rest
        push hl
        ld hl,-TONE_UNITS_MIN
        add hl,de
        ld (TONE_WAIT),hl
        pop hl
        ld de,0
        call div32_16               ; DE = the rest as a fraction of a unit
        ld (TONE_STEP),de
        pop bc                      ; f
        pop de                      ; frames
        call mul16                  ; DE:HL = f * frames
        ld bc,25                    ; rounded: + 25, / 50
        add hl,bc
        jr nc,.round
        inc de
.round: push hl                     ; the low word; DE = the high word
        ld hl,0
        ld bc,50
        call div32_16               ; DE = high / 50, HL = its rest
        ex de,hl
        ex (sp),hl                  ; the high quotient kept, HL = the low word
        ex de,hl                    ; HL:DE = the rest and the low word
        call div32_16               ; DE = the low quotient
        pop hl
        ex de,hl                    ; DE:HL = whole periods
        add hl,hl                   ; half periods
        rl e
        rl d
        ld a,h
        or l
        jr z,.count
        inc de                      ; the low word counts down first
.count: ld a,d
        or e
        ret z                       ; no period at all
        push hl
        push de
        exx
        pop de                      ; DE' = high word of the count + 1
        pop bc                      ; BC' = low word (0 counts 65 536)
        exx
        ld hl,0                     ; the fraction so far
        ld de,LEVEL_HIGH
; Each half period from one edge to the next: 144 T-states and 24 per unit.
.half:  ld a,(de)                   ; 7: the edge
        ld a,e                      ; 4
        xor LEVEL_HIGH & 0xFF       ; 7
        ld e,a                      ; 4: the other level next
        ld bc,(TONE_STEP)           ; 20
        add hl,bc                   ; 11: the fraction overflows into a unit
        jr nc,.whole                ; 12, or 7 and 29 more: one unit
        nop
        nop
        nop
        nop
        ld a,(TONE_STEP)            ; 13, only for its time
.whole: ld bc,(TONE_WAIT)           ; 20
.wait:  dec bc                      ; 24 a unit
        ld a,b
        or c
        jp nz,.wait
        ld a,0                      ; 27, only for their time: six units in all
        ld a,(TONE_STEP)
        ld a,0
        exx                         ; 22: one half period less
        dec bc
        ld a,b
        or c
        exx
        jp nz,.half                 ; 10
        exx
        dec de
        ld a,d
        or e
        exx
        jp nz,.half                 ; 32 T-states more every 65 536 half periods
        ld a,(LEVEL_LOW)
        ret

; DE:HL = DE * BC. Keeps BC.
mul16:
        ld hl,0
        ld a,16
.bit:   add hl,hl
        rl e
        rl d
        jr nc,.next
        add hl,bc
        jr nc,.next
        inc de
.next:  dec a
        jr nz,.bit
        ret

; HL:DE / BC, where HL < BC: DE = the quotient, HL = the remainder. Keeps BC.
div32_16:
        ld a,16
.step:  ex de,hl
        add hl,hl
        ex de,hl
        adc hl,hl
        jr c,.take                  ; 17 bits: more than BC for certain
        sbc hl,bc
        jr nc,.one
        add hl,bc
        jr .zero
.take:  or a
        sbc hl,bc
.one:   inc e
.zero:  dec a
        jr nz,.step
        ret
