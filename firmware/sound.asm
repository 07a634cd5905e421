; The loudspeaker is the output level: high after a device page read with
; address bit 7 set, low after any other.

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
