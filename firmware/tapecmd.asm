; The tape commands. A recording is
;   256 x 0x00, 0xA5, the name, 0x00, start (2 bytes), length (2 bytes),
;   the data, the sum of the data bytes modulo 256, 0x00, 0x00
; with every number low byte first.
; Offers: the monitor's TÖLT and RÖGZÍT (cmd_load, cmd_save), and for BASIC's LOAD
; and SAVE tape_seek, tape_block, tape_record, print_named.
; Uses: the cassette routines in tape.asm, any_key, wait_release, RST 08 and the
; print routines, the monitor's argument readers, error and err_param.

LEADER:         equ 256
LEADER_SEEN:    equ 128             ; zeros the loader wants before the sync byte
SYNC:           equ 0xA5
PAUSE_LOOPS:    equ 90                  ; 90 * 256 * 13 T-states, 0.1 s

; TÖLT ["név"]: loads the named recording, or the first one, and shows where it
; went. In: PARSE_PTR at the arguments. A load that cannot go on ends in error.
cmd_load:
        ld de,TAPE_WANT
        xor a
        ld (de),a
        call arg_name
        call arg_end
        ld de,error
        call tape_seek
        call tape_range
        call check_dest
        call tape_block
        ld hl,msg_bad_sum
        jp nz,error
        ld hl,msg_loaded
        call print_str
        call tape_range
        jp print_range

; Finds the recording named in TAPE_WANT, or the first one when the name is
; empty: "Keresés...", "Átugorva" for each other one, whose data go by, and
; "Betöltés" for the one it takes; its header is then in TAPE_NAME, TAPE_ADDR
; and TAPE_LEN. Used by the monitor's TÖLT and BASIC's LOAD. In: TAPE_WANT, DE =
; where a load goes that cannot go on, with HL = the message (the caller's error
; routine), which tape_block goes on using. Out: TAPE_NAME, TAPE_ADDR, TAPE_LEN,
; TAPE_FAIL = DE.
tape_seek:
        ld (TAPE_FAIL),de
        ld hl,msg_seek
        call print_str
        xor a
        ld (TAPE_POLL),a
.next:  call find_header
        ld hl,TAPE_WANT
        ld a,(hl)
        or a
        jr z,.take
        ld de,TAPE_NAME
        call str_equal
        jr z,.take
        ld hl,msg_skipped
        call print_named
        call print_cr
        ld bc,(TAPE_LEN)            ; its data and checksum go by
        inc bc
.skip:  call tape_get_poll
        dec bc
        ld a,b
        or c
        jr nz,.skip
        jr .next
.take:  ld hl,msg_found
        call print_named
        jp print_cr

; The TAPE_LEN bytes of a recording from the tape to HL on, then their sum. Used
; by the monitor's TÖLT and BASIC's LOAD. In: HL, TAPE_LEN, TAPE_FAIL (as
; tape_seek set it). Out: Z when the sum is right, HL past the bytes. Destroys A,
; BC, E.
tape_block:
        ld bc,(TAPE_LEN)
        ld e,0
.block: ld a,b
        or c
        jr z,.sum
        call tape_get
        ld (hl),a
        add a,e
        ld e,a
        inc hl
        dec bc
        jr .block
.sum:   call tape_get
        cp e
        ret

; The bytes of the recording in TAPE_ADDR and TAPE_LEN; "Hibás cím" through
; error when they run past the top of memory. In: TAPE_ADDR, TAPE_LEN. Out: HL =
; the first, DE = the last (HL - 1 for an empty one). Keeps C.
tape_range:
        ld hl,(TAPE_ADDR)
        ld de,(TAPE_LEN)
        dec de
        ex de,hl
        add hl,de
        ex de,hl
        ret nc
        ld a,(TAPE_LEN)
        ld b,a
        ld a,(TAPE_LEN + 1)
        or b
        ret z                       ; an empty recording
        ld hl,msg_addr
        jp error

; "AAAA-BBBB" and a new line, for HL and DE. In: HL, DE. Out: HL and DE
; exchanged. Keeps BC.
print_range:
        call print_hex16
        ld a,'-'
        rst 8
        ex de,hl
        call print_hex16
        jp print_cr

; The message at HL, then TAPE_NAME in quotes and a space. In: HL. Keeps BC, DE.
print_named:
        call print_str
        ld a,'"'
        rst 8
        ld hl,TAPE_NAME
        call print_str
        ld a,'"'
        rst 8
        jp print_space

; Whether the texts at HL and DE, each closed by 0, are equal. In: HL, DE. Out: Z
; when they are. Keeps BC.
str_equal:
        ld a,(de)
        cp (hl)
        ret nz
        or a
        ret z
        inc hl
        inc de
        jr str_equal

; Skips to 128 zeros in a row and the sync byte after them, then reads the name
; (a long one is cut to NAME_MAX), the start and the length. A name that does
; not end within 255 characters was no header: the search goes on. Out:
; TAPE_NAME, TAPE_ADDR, TAPE_LEN. Keeps DE; a key or the tape's end goes to
; TAPE_FAIL.
find_header:
        ld hl,0
        ld (TAPE_RUN),hl
.lead:  ld b,LEADER_SEEN
.zero:  call .get
        jr nz,.lead
        djnz .zero
.sync:  call .get
        cp SYNC
        jr nz,.sync
        ld hl,TAPE_NAME
        ld bc,NAME_MAX << 8         ; B = room left, C = characters read
.name:  call tape_get_poll
        or a
        jr z,.named
        inc c
        jr z,.lead
        inc b
        dec b
        jr z,.name
        ld (hl),a
        inc hl
        dec b
        jr .name
.named: ld (hl),a
        call tape_get
        ld l,a
        call tape_get
        ld h,a
        ld (TAPE_ADDR),hl
        call tape_get
        ld l,a
        call tape_get
        ld h,a
        ld (TAPE_LEN),hl
        ret
; A byte of the search, Z when it is 0. An image gives 0xFF past its end, so a
; long run of them means the tape has run out.
.get:   call tape_get_poll
        push hl
        ld hl,(TAPE_RUN)
        inc hl
        cp 0xFF
        jr z,.run
        ld hl,0
.run:   ld (TAPE_RUN),hl
        bit 4,h                     ; 4096 in a row
        pop hl
        jr nz,tape_ended
        or a
        ret

; The next byte from the tape. While no signal comes, a key press abandons the
; load (TAPE_FAIL). Out: A = the byte, Z when it is 0. Keeps BC, DE, HL.
tape_get:
        call tape_read_byte
        ret c
        call any_key
        jr z,tape_get
; A key stopped the load: "Megszakítva" once the key is up. Never returns (falls
; through into tape_fail).
tape_stopped:
        call wait_release
        ld hl,msg_stopped
; Abandons the load: the routine in TAPE_FAIL gets the message at HL. In: HL.
; Never returns.
tape_fail:
        push hl
        ld hl,(TAPE_FAIL)
        ex (sp),hl
        ret

; The tape has run out: "Vége a kazettának" through tape_fail. Never returns.
tape_ended:
        ld hl,msg_tape_end
        jr tape_fail

; As tape_get, and every 256 bytes a look at the keys, for a search through a
; tape that never ends (the traps deliver bytes without pause). In: TAPE_POLL.
; Out: A = the byte, Z when it is 0. Keeps BC, DE, HL.
tape_get_poll:
        call tape_get
        push af
        ld a,(TAPE_POLL)
        inc a
        ld (TAPE_POLL),a
        jr z,.look
        pop af
        ret
.look:  call any_key
        jr nz,tape_stopped
        pop af
        ret

; 0.1 s of silence between a recording's length and its data, in which the
; loader prints the name it found. Keeps every register but F.
tape_pause:
        push bc
        ld c,PAUSE_LOOPS
.outer: ld b,0
.inner: djnz .inner
        dec c
        jr nz,.outer
        pop bc
        ret

; Records TAPE_LEN bytes from TAPE_ADDR under the name at TAPE_NAME: the header,
; the address, the length, a pause, the data, their sum and two zeros; then output
; goes back to the screen. Used by the monitor's RÖGZÍT and BASIC's SAVE. In:
; TAPE_NAME, TAPE_ADDR, TAPE_LEN (1 at least: 0 would send 64 KB). Out: carry set
; when the recording was not stored. Ends in tape_end.
tape_record:
        call tape_header
        ld hl,(TAPE_ADDR)
        ld a,l
        rst 8
        ld a,h
        rst 8
        ld bc,(TAPE_LEN)
        ld a,c
        rst 8
        ld a,b
        rst 8
        call tape_pause
        ld e,0
.send:  ld d,(hl)
        ld a,(LEVEL_LOW)            ; a byte of the device page may have raised the level
        ld a,d
        rst 8
        add a,e
        ld e,a
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,.send
        ld a,e
        rst 8
        xor a
        rst 8
        rst 8
        ld hl,scr_out
        ld (OUTVEC),hl
        jp tape_end

; RÖGZÍT "név" a b: records a to b under the name and shows what went. In:
; PARSE_PTR at the arguments. A recording not stored ends in error.
cmd_save:
        ld de,TAPE_NAME
        call arg_name
        jp c,err_param
        call need_hex
        push hl
        call need_hex
        ex de,hl
        call arg_end
        pop hl
        call check_order
        ld (TAPE_ADDR),hl
        ex de,hl
        or a
        sbc hl,de
        inc hl
        ld a,h
        or l
        jp z,err_param              ; 64 KB do not fit the length field
        ld (TAPE_LEN),hl
        call tape_record
        ld hl,msg_not_saved
        jp c,error
        ld hl,msg_saved
        call print_named
        call tape_range
        jp print_range
