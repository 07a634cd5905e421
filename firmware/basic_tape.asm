; SAVE and LOAD: the program area as one recording in the firmware's tape layout
; (leader, sync byte, name, start, length, data, checksum), so it goes through
; the emulator's traps and through WAV tapes alike.

; The name after SAVE or LOAD, any text expression, into the buffer at DE (cut
; to NAME_MAX characters).
tape_name_arg:
        push de
        call eval
        call need_str
        pop de
        ld b,(hl)
        ld a,b
        cp NAME_MAX + 1
        jr c,.tape_name_arg_copy
        ld b,NAME_MAX
.tape_name_arg_copy:  inc b
.tape_name_arg_ch:    dec b
        jr z,.tape_name_arg_end
        inc hl
        ld a,(hl)
        ld (de),a
        inc de
        jr .tape_name_arg_ch
.tape_name_arg_end:   xor a
        ld (de),a
        ret

; SAVE "name"
st_save:
        ld de,TAPE_NAME
        call tape_name_arg
        ld a,3
        ld (RUN_STATE),a
        ld hl,PROG_START
        ld (TAPE_ADDR),hl
        ex de,hl
        ld hl,(PROG_END)
        or a
        sbc hl,de
        ld (TAPE_LEN),hl
        call tape_record
        ld a,1
        ld (RUN_STATE),a
        jp c,err_not_saved
        ld hl,msg_saved
        call print_named
        jp print_cr

; LOAD ["name"]: the named program, or the first one on the tape. It is read
; into free memory first when it fits there, so that a failed load keeps the
; program in memory.
st_load:
        ld de,TAPE_WANT
        xor a
        ld (de),a
        call peekc
        jr z,.st_load_seek
        cp ':'
        jr z,.st_load_seek
        call tape_name_arg
.st_load_seek:  ld a,3
        ld (RUN_STATE),a
        ld hl,msg_seek
        call print_str
        xor a
        ld (TAPE_POLL),a
.st_load_next:  call tape_find
        ld hl,TAPE_WANT
        ld a,(hl)
        or a
        jr z,.st_load_take
        ld de,TAPE_NAME
        call str_equal
        jr z,.st_load_take
        ld hl,msg_skipped
        call print_named
        call print_cr
        ld bc,(TAPE_LEN)
        inc bc
.st_load_skip:  call tape_byte
        dec bc
        ld a,b
        or c
        jr nz,.st_load_skip
        jr .st_load_next
.st_load_take:  ld hl,msg_found
        call print_named
        call print_cr
        ld hl,(TAPE_ADDR)
        ld de,PROG_START
        or a
        sbc hl,de
        jp nz,err_not_prog
        ld hl,(TAPE_LEN)
        ld a,h
        or l
        jp z,err_not_prog
        ld de,(ARR_END)             ; into free memory when it fits
        add hl,de
        jr c,.st_load_in_place
        ld bc,STR_HEADS
        add hl,bc
        jr c,.st_load_in_place
        ex de,hl
        ld hl,(MEMTOP)
        or a
        sbc hl,de
        ld hl,(ARR_END)
        jr nc,.st_load_dest
.st_load_in_place:
        ld hl,(TAPE_LEN)            ; else over the program
        ld de,PROG_START + STR_HEADS
        add hl,de
        call check_top
        ld hl,PROG_START
.st_load_dest:  ld (W4),hl
        ld bc,(TAPE_LEN)
        ld e,0
.st_load_data:  call tape_byte
        ld (hl),a
        add a,e
        ld e,a
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,.st_load_data
        call tape_byte
        cp e
        jr nz,.st_load_bad_sum
        call prog_valid
        jr nz,.st_load_bad
        ld hl,(W4)
        ld de,PROG_START
        ld bc,(TAPE_LEN)
        ldir
        ex de,hl
        ld (PROG_END),hl
        call clear_all
        jp bas_ready
.st_load_bad_sum:
        call .st_load_lost
        jp err_tape_sum
.st_load_bad:   call .st_load_lost
        jp err_not_prog
.st_load_lost:  ld hl,(W4)                  ; a program read over the old one is gone
        ld de,PROG_START
        or a
        sbc hl,de
        ret nz
        jp do_new

; Z when the TAPE_LEN bytes at W4 are program lines in rising order that end
; with the end mark.
prog_valid:
        ld hl,(W4)
        ld bc,(TAPE_LEN)
        add hl,bc
        dec hl
        ex de,hl                    ; DE = where the end mark must be
        ld hl,(W4)
        ld bc,0                     ; the previous line number
.prog_valid_line:  push hl
        or a
        sbc hl,de
        pop hl
        jr z,.prog_valid_mark
        ret nc
        ld a,(hl)
        cp 4
        jr c,.prog_valid_fail
        push hl
        push de
        ld e,a
        ld d,0
        add hl,de
        dec hl
        ld a,(hl)                   ; the line's closing 0
        pop de
        pop hl
        or a
        ret nz
        push hl
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        bit 7,h
        jr nz,.prog_valid_fail_pop
        push hl
        scf
        sbc hl,bc                   ; above the previous one?
        pop bc
        jr c,.prog_valid_fail_pop
        pop hl
        ld a,(hl)
        add a,l
        ld l,a
        jr nc,.prog_valid_line
        inc h
        jr .prog_valid_line
.prog_valid_mark:  ld a,(hl)
        or a
        ret
.prog_valid_fail_pop:
        pop hl
.prog_valid_fail:  or 1
        ret

; The next recording's header: 128 zeros, the sync byte, the name, the start
; and the length.
tape_find:
.tape_find_lead:  ld b,LEADER_SEEN
.tape_find_zero:  call tape_byte_poll
        jr nz,.tape_find_lead
        djnz .tape_find_zero
.tape_find_sync:  call tape_byte_poll
        cp SYNC
        jr nz,.tape_find_sync
        ld hl,TAPE_NAME
        ld b,NAME_MAX
.tape_find_name:  call tape_byte
        or a
        jr z,.tape_find_named
        inc b
        dec b
        jr z,.tape_find_name
        ld (hl),a
        inc hl
        dec b
        jr .tape_find_name
.tape_find_named: ld (hl),a
        call tape_byte
        ld l,a
        call tape_byte
        ld h,a
        ld (TAPE_ADDR),hl
        call tape_byte
        ld l,a
        call tape_byte
        ld h,a
        ld (TAPE_LEN),hl
        ret

; A = the next byte from the tape, Z when it is 0. While no signal comes a key
; stops the load. Quick between two bytes of a WAV signal.
tape_byte:
        call tape_read_byte
        ret c
        call any_key
        jr z,tape_byte
        jp err_stopped

; The same, and a look at the keys every 256 bytes, for the search through a
; tape that never ends (the traps deliver bytes without pause).
tape_byte_poll:
        call tape_byte
        push af
        ld a,(TAPE_POLL)
        inc a
        ld (TAPE_POLL),a
        jr nz,.tape_byte_poll_on
        call any_key
        jp nz,err_stopped
.tape_byte_poll_on:
        pop af
        ret
