; Cassette routines. The emulator's tape traps overwrite parts of the first three
; with fixed byte strings, so their addresses and the instructions around the
; patched stretches are fixed:
;   0x067C read byte:  0x067C one-byte instruction, 0x067D OUT (0xFF),A,
;                      0x067F-0x069A the call of the decoder, 0x069B OUT
;                      (0x7F),A and RET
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
; whose length carries the meaning, then a low gap of about 520 T-states:
;   framing pulse  6 units high (1 538 T-states), after a gap of about
;                  1 300 T-states
;   bit 1          4 units high (1 028 T-states)
;   bit 0          2 units high (  518 T-states)
; A unit is 255 T-states. A byte of zeros takes about 11 000 T-states, of ones
; about 15 100, so the data rate lies between 1 600 and 2 200 bit/s. The reader
; times each pulse with a 35 T-state loop and decides against the length of the
; framing pulses it has heard (see tape_byte_in), so a tape running slow or fast
; loads too. Decks and sound cards may turn the signal over; the reader then
; takes the gaps for pulses and tells so by the framing, and times the other
; level from then on (bit 0 of TAPE_POL).
; Offers: tape_read_byte, tape_header, tape_write_byte and tape_end, to the tape
; commands.
; Uses: RST 08 and OUTVEC, the device page (TAPE_IN, LEVEL_HIGH, LEVEL_LOW),
; TAPE_POL, TAPE_NAME.

UNIT_LOOPS:     equ 15              ; 16 * 15 + 15 = 255 T-states per unit
GAP_LOOPS:      equ 32              ; low gap, with the call overhead about 500 T
BYTE_GAP_LOOPS: equ 40              ; 640 T more before a framing pulse
FRAME_UNITS:    equ 6
ONE_UNITS:      equ 4
ZERO_UNITS:     equ 2
FRAME_NOMINAL:  equ 44              ; reader counts: 0 about 15, 1 about 29, frame 44
FRAME_LEAST:    equ 28              ; a shorter longest pulse is noise (1.30x: 33)
FRAME_SEEK:     equ 12              ; pulses a byte may take to show its framing pulse
WAIT_OUTER:     equ 40              ; waiting for a pulse gives up after about 0.1 s

        ds 0x067C - $, 0xFF
; Reads one byte from the cassette. In: TAPE_POL. Out: carry set and A the byte (Z
; when it is 0), or carry clear when no pulse came in time; TAPE_POL as the reader
; heard the tape. Keeps BC, DE, HL.
tape_read_byte:
        di
        out (PORT_IO_MAP),a
        call tape_byte_in
        jr .done
        ds 0x069B - $, 0            ; what the trap stands on
        if $ != 0x069B
        ds -1                       ; the sampling code must end at 0x069B
        endif
.done:  out (PORT_RAM_MAP),a
        ret

        ds 0x06A9 - $, 0xFF
; Ends a recording. Out: carry set when it was not stored; the cassette takes
; every byte, so here carry is always clear (the tape traps answer for a file).
; Keeps every register but F.
tape_end:
        scf
        ccf
        ret

; Starts a recording: sends the leader, the sync byte and the name in TAPE_NAME
; through the output vector, which it points at the byte writer. In: TAPE_NAME.
; Out: OUTVEC = tape_write_byte, which the caller puts back to the screen
; afterwards. Destroys A, B, HL.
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
; Writes the byte in A to the cassette. In: A. Keeps every register.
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
; In: A = the units, the I/O map. Keeps BC, DE, HL.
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

; Decodes one byte of the signal: a framing pulse and eight data pulses, timed
; against the framing pulses heard before, so that a tape running slow or fast
; reads as well as one at the right speed. Their length R, in reader steps, is
; kept in the upper seven bits of TAPE_POL as R - FRAME_NOMINAL (so 0 after a
; cold start is the nominal speed). A one is longer than R/2, a framing pulse
; longer than 7/8 R. The framing pulse of each byte read as 0 or 0xFF moves R
; half way to itself: the leader's bytes, which read as 0xFF while R is far too
; short. Only those: the search looks at the keys after other bytes, and on a
; fast tape the time between two bytes has no room for both.
; When FRAME_SEEK pulses come without a framing pulse, R is too long for this
; tape or the signal is turned over: R becomes the longest of them, and the
; reader turns to the other level. A signal turned over shows itself in the
; framing too: its byte gaps pass for framing pulses, and the gap after them is
; a framing pulse, longer than R/2.
; In: TAPE_POL, the I/O map. Out: carry set, A = the byte and Z when it is 0; or
; carry clear when no pulse came in time; TAPE_POL as the reader heard the tape.
; Keeps BC, DE, HL.
tape_byte_in:
        push bc
        push de
        push hl
.frame: ld a,(TAPE_POL)
        and 0xFE
        add a,FRAME_NOMINAL
        srl a
        ld l,a                      ; R/2: a one is longer
        srl a
        ld d,a
        srl a
        add a,d
        add a,l
        ld h,a                      ; 7/8 R: a framing pulse is longer
        ld bc,FRAME_SEEK * 256      ; C: the longest pulse of the search
.seek:  call tape_pulse_in
        jr nc,.out
        cp h
        jr nc,.framed
        cp c
        jr c,.shorter
        ld c,a
.shorter:
        djnz .seek
        ld a,c
        cp FRAME_LEAST              ; noise, not a framing pulse
        jr nc,.longest
        ld a,FRAME_NOMINAL
.longest:
        call .keep
.turn:  ld a,(TAPE_POL)
        xor 1
        ld (TAPE_POL),a
        jr .frame
.framed:
        ld h,a                      ; the framing pulse, for R after the byte
        call tape_pulse_in          ; bit 7, and the gap before it
        jr nc,.out
        ld c,a
        ld a,e
        cp l
        jr nc,.turn
        ld a,c
        ld b,8
        jr .first
.bit:   call tape_pulse_in
        jr nc,.out
.first: cp l                        ; carry for a short pulse, a zero
        ccf
        rl c
        djnz .bit
        ld a,c
        inc a
        cp 2
        jr nc,.got
        ld a,h                      ; 0 or 0xFF: R half way to its framing pulse
        srl a
        add a,l
        call .keep
.got:   ld a,c
        or a
        scf
.out:   pop hl
        pop de
        pop bc
        ret
; R := A, the polarity kept. Destroys B.
.keep:  sub FRAME_NOMINAL
        ld b,a
        ld a,(TAPE_POL)
        xor b
        and 1
        xor b
        ld (TAPE_POL),a
        ret

; Waits for the gap, times it, then times the pulse after it; TAPE_POL is the
; input level of the gaps. A pulse under way when it starts goes by first.
; In: TAPE_POL, the I/O map. Out: carry set, A = the pulse and E = the gap before
; it (255 for a longer one), both in 35 T-state steps; or carry clear when nothing
; came within WAIT_OUTER * 256 polls or the pulse never ended. Keeps BC, HL;
; destroys D.
tape_pulse_in:
        push bc
        push hl
        ld hl,TAPE_POL
        ld d,(hl)
        ld hl,TAPE_IN
        ld bc,WAIT_OUTER
.low:   ld a,(hl)
        xor d
        rra
        jr nc,.lull
        djnz .low
        dec c
        jr nz,.low
        jr .none
.lull:  ld bc,WAIT_OUTER
.listen:  ld a,(hl)
        xor d
        rra
        jr c,.rise
        djnz .listen
        dec c
        jr nz,.listen
        jr .none
.rise:  ld a,c
        sub WAIT_OUTER              ; 0 when the gap took fewer than 256 polls
        ld a,b                      ; B counted down from 256
        jr z,.polls
        ld a,1
.polls: neg
        ld e,a
        ld b,0
.count: ld a,(hl)
        xor d
        rra
        jr nc,.end
        djnz .count
        jr .none                    ; the pulse never ended
.end:   ld a,b
        neg
        pop hl
        pop bc
        scf
        ret
.none:  pop hl
        pop bc
        or a
        ret
