; SAVE and LOAD: the program area as one recording in the firmware's tape layout
; (leader, sync byte, name, start, length, data, checksum), so it goes through
; the emulator's traps and through WAV tapes alike.
; Offers: st_save, st_load, prog_walk, prog_adopt.
; Uses: tapecmd.asm's tape_seek, tape_block, tape_record, the evaluator.

; The name after SAVE or LOAD, any text expression, into the buffer at DE (cut to
; NAME_MAX characters). In: DE, TXT. Out: the name at DE with a closing 0. Destroys
; AF, BC, DE, HL, IX and the alternates.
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

; SAVE "name" In: TXT. Ends in print_cr; an error when the recording is not stored.
; Destroys AF, BC, DE, HL, IX and the alternates.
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

; LOAD ["name"]: the named program, or the first one on the tape. It is read into
; free memory first when it fits there, so that a failed load keeps the program in
; memory. In: TXT. Never returns: ends in bas_ready, or in bas_error when the load
; fails. Destroys AF, BC, DE, HL, IX and the alternates.
st_load:
        ld de,TAPE_WANT
        xor a
        ld (de),a
        rst 0x38
        jr z,.st_load_seek
        cp ':'
        jr z,.st_load_seek
        call tape_name_arg
.st_load_seek:  ld a,3
        ld (RUN_STATE),a
        ld hl,0                     ; nothing read over the program yet
        ld (W4),hl
        ld de,.st_load_fail
        call tape_seek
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
        jp c,err_memory             ; past the top of the address space
        call check_top
        ld hl,PROG_START
.st_load_dest:  ld (W4),hl
        call tape_block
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
        ld hl,msg_bad_sum
        jr .st_load_fail
.st_load_bad:   ld hl,msg_not_prog
; The error at HL; a program read over the old one is gone.
.st_load_fail:  push hl
        ld hl,(W4)
        ld de,PROG_START
        or a
        sbc hl,de
        call z,do_new
        pop hl
        jp bas_error

; Z when the TAPE_LEN bytes at W4 are program lines in rising order that end with
; the end mark. In: W4, TAPE_LEN. Out: Z.
prog_valid:
        ld hl,(W4)
        ld de,(TAPE_LEN)
        add hl,de
        ex de,hl                    ; DE = the first byte after them
        ld hl,(W4)
        push de
        call prog_walk
        pop de
        ret nz
        inc hl
        or a
        sbc hl,de
        ret

; The lines from HL on: Z and HL = their end mark (a length of 0) when each line
; before it has a length of 4 or more, ends with 0 and holds a number (1 to
; 32767) above the one before, and none starts at DE or above; NZ when not.
; Keeps DE.
prog_walk:
        ld bc,0                     ; the previous line number
.prog_walk_line:
        push hl
        or a
        sbc hl,de
        pop hl
        jr nc,.prog_walk_fail
        ld a,(hl)
        or a
        ret z
        cp 4
        jr c,.prog_walk_fail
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
        jr nz,.prog_walk_fail
        push hl
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        bit 7,h
        jr nz,.prog_walk_fail_pop
        push hl
        scf
        sbc hl,bc                   ; above the previous one?
        pop bc
        jr c,.prog_walk_fail_pop
        pop hl
        ld a,(hl)
        add a,l
        ld l,a
        jr nc,.prog_walk_line
        inc h
        jr .prog_walk_line
.prog_walk_fail_pop:
        pop hl
.prog_walk_fail:
        or 1
        ret

; The lines at PROG_START are the program, whoever put them there: the monitor's
; TÖLT may have loaded a recording of SAVE over the one PROG_END belongs to. When
; they end elsewhere, PROG_END follows them and the variables go. Lines that make
; no program are left to bas_check. Needs MEMTOP. In: MEMTOP, PROG_END. Out:
; PROG_END. Ends in clear_all when PROG_END moves.
prog_adopt:
        ld hl,(MEMTOP)
        ld de,-STR_HEADS
        add hl,de
        ex de,hl
        ld hl,PROG_START
        call prog_walk
        ret nz
        inc hl
        ld de,(PROG_END)
        or a
        sbc hl,de
        ret z
        add hl,de
        ld (PROG_END),hl
        xor a                       ; nothing of the old one to go on with
        ld (RUN_STATE),a
        jp clear_all
