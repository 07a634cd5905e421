; Cassette routines. The emulator's tape traps overwrite parts of the first three
; with fixed byte strings, so their addresses and the instructions around the
; patched stretches are fixed:
;   0x067C read byte:  0x067C one-byte instruction, 0x067D OUT (0xFF),A,
;                      0x067F-0x069A sampling, 0x069B OUT (0x7F),A and RET
;   0x06AC header:     0x06AD-0x06B2 point the output vector at 0x06C9, then
;                      leader, sync byte and name through that vector
;   0x06A9 end:        its first two bytes, then RET
;   0x06C9 write byte: three pushes, 0x06CC one-byte instruction,
;                      0x06CD OUT (0xFF),A, 0x06CF-0x06E1 bit loop, 0x06E2 OUT
;                      (0x7F),A, restores and RET
; Each routine is entered and left in the RAM map; in between the device page
; is visible.
;
; The signal: the output level is high while a device page address with bit 7
; set was read last and low after any other. A byte is a framing pulse followed
; by eight data pulses, most significant bit first; every pulse is a high stretch
; whose length carries the meaning, then a low gap of about 540 T-states:
;   framing pulse  6 units high (1 538 T-states), after a gap of about
;                  1 200 T-states
;   bit 1          4 units high (1 028 T-states)
;   bit 0          2 units high (  518 T-states)
; A unit is 255 T-states. A byte of zeros takes about 11 000 T-states, of ones
; about 15 100, so the data rate lies between 1 600 and 2 200 bit/s. The reader
; times each high stretch with a 34 T-state loop and decides at the midpoints,
; which leaves about 250 T-states of margin against the 68 T-state steps of a
; 44 100 Hz recording.

UNIT_LOOPS:     equ 15              ; 16 * 15 + 15 = 255 T-states per unit
GAP_LOOPS:      equ 32              ; low gap, with the call overhead about 500 T
BYTE_GAP_LOOPS: equ 40              ; 640 T more before a framing pulse
FRAME_UNITS:    equ 6
ONE_UNITS:      equ 4
ZERO_UNITS:     equ 2
FRAME_MIN:      equ 37              ; reader counts: 0 about 15, 1 about 30, frame 45
ONE_MIN:        equ 22
WAIT_OUTER:     equ 40              ; waiting for a pulse gives up after about 0.1 s

        ds 0x067C - $, 0xFF
; Reads one byte from the cassette. Out: carry set and A the byte (Z when it is 0),
; or carry clear when no pulse came in time. Keeps BC, DE, HL.
tape_read_byte:
        di
        out (PORT_IO_MAP),a
        push bc
.frame: call tape_pulse_in          ; skip to a framing pulse, so bytes never slip
        jr nc,.fail
        cp FRAME_MIN
        jr c,.frame
        ld b,8
.bit:   call tape_pulse_in
        jr nc,.fail
        cp ONE_MIN                  ; carry for a short pulse, a zero
        ccf
        rl c
        djnz .bit
        ld a,c
        pop bc
        or a
        scf
        if $ != 0x069B
        ds -1                       ; the sampling code must end at 0x069B
        endif
.done:  out (PORT_RAM_MAP),a
        ret
.fail:  pop bc
        or a
        jr .done

        ds 0x06A9 - $, 0xFF
; Ends a recording. Out: carry set when it was not stored; the cassette takes
; every byte, so here carry is always clear (the tape traps answer for a file).
; Keeps every register but F.
tape_end:
        scf
        ccf
        ret

; Starts a recording: sends the leader, the sync byte and the name in TAPE_NAME
; through the output vector, which it points at the byte writer.
; Destroys A, B, HL; the caller puts the screen back in the vector afterwards.
tape_header:
        di
        ld hl,tape_write_byte
        ld (OUTVEC),hl
        ld b,0
        xor a
.lead:  rst 8                       ; 256 zero bytes
        djnz .lead
        ld a,0xA5
        rst 8
        ld hl,TAPE_NAME
.name:  ld a,(hl)                   ; the name and its closing zero
        rst 8
        inc hl
        or a
        jr nz,.name
        ret

        ds 0x06C9 - $, 0xFF
; Writes the byte in A to the cassette. Keeps every register.
tape_write_byte:
        push af
        push bc
        push de
        ld c,a
        out (PORT_IO_MAP),a
        ld a,FRAME_UNITS
        call tape_pulse_out
        ld b,8
.wbit:  rl c                        ; most significant bit first
        sbc a,a
        and ONE_UNITS - ZERO_UNITS
        add a,ZERO_UNITS
        call tape_pulse_out
        djnz .wbit
        if $ != 0x06E2
        ds -1                       ; the bit loop must end at 0x06E2
        endif
        out (PORT_RAM_MAP),a
        pop de
        pop bc
        pop af
        ret

; A high stretch of A units, then the low gap; a framing pulse comes after a
; longer gap, which gives the reader time to store a byte and look at the keys.
; Keeps BC, DE, HL.
tape_pulse_out:
        push bc
        ld b,a
        cp FRAME_UNITS
        jr nz,.raise
        ld c,BYTE_GAP_LOOPS
.pause: dec c
        jr nz,.pause
.raise: ld a,(LEVEL_HIGH)
.unit:  ld c,UNIT_LOOPS
.wait:  dec c
        jr nz,.wait
        djnz .unit
        ld a,(LEVEL_LOW)
        ld b,GAP_LOOPS
.gap:   djnz .gap
        pop bc
        ret

; Waits for the input to go low, then high, and times the high stretch.
; Out: carry set and A the length in 34 T-state steps, or carry clear when nothing
; came within WAIT_OUTER * 256 polls or the stretch never ended. Keeps BC, DE, HL.
tape_pulse_in:
        push bc
        push hl
        ld hl,TAPE_IN
        ld bc,WAIT_OUTER
.low:   ld a,(hl)
        rra
        jr nc,.high
        djnz .low
        dec c
        jr nz,.low
        jr .none
.high:  ld a,(hl)
        rra
        jr c,.rise
        djnz .high
        dec c
        jr nz,.high
        jr .none
.rise:  ld c,0
.count: inc c
        jr z,.none
        ld a,(hl)
        rra
        jr c,.count
        ld a,c
        pop hl
        pop bc
        scf
        ret
.none:  pop hl
        pop bc
        or a
        ret
