; The machine-code monitor at the prompt. A command is a word, of which any
; beginning will do (the table's order decides, so one letter is enough for
; each), followed by hexadecimal numbers or a quoted name, separated by spaces
; or commas. New commands go into cmd_table.
; Offers: monitor (RST 28, BASIC's MON), mem_move (BASIC's too), and for the tape
; commands error, err_param and the argument readers (need_hex, arg_name, arg_end,
; check_order, check_dest).
; Uses: getline, RST 08 and the print routines, any_key, wait_release, the tape
; commands (cmd_load, cmd_save), basic_warm, the messages.

DUMP_LINES:     equ 16              ; a bare dump shows 128 bytes

; RST 28 and the end of every command: a fresh stack and the prompt. Never
; returns.
monitor:
        ld sp,STACK_TOP
        ld a,(CURX)                 ; a program may have left the cursor mid-row
        or a
        call nz,print_cr
        ld hl,msg_prompt
        call getline
        call run_line
        jr monitor

; Runs the command on the line at HL (closed by 0), whose handler returns from
; here; PARSE_PTR follows the line as its words are read. An empty line does
; nothing, an unknown word goes to error. In: HL.
run_line:
        ld (PARSE_PTR),hl
        call skip_sep
        or a
        ret z
        ld de,cmd_table
.entry: ld a,(de)
        or a
        jr z,.unknown
        call match_word
        jr z,.found
.skip:  ld a,(de)                   ; past the name, the handler address and
        inc de                      ; the help text
        or a
        jr nz,.skip
        inc de
        inc de
.skip_help:
        ld a,(de)
        inc de
        or a
        jr nz,.skip_help
        jr .entry
.found: ld a,(de)
        inc de
        or a
        jr nz,.found
        ex de,hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        jp (hl)
.unknown:
        ld hl,msg_unknown
        jp error

; The commands: the name, the handler, and for "?" the arguments, HELP_COL and
; what it does.
HELP_COL:       equ 1               ; "?" goes on at column 20 there
cmd_table:
        db "LIST", CH_AA
        db "Z", 0
        dw cmd_dump
        db " [a [b]]", HELP_COL
        db "mem", CH_oo
        db "ria ki", CH_ii
        db "r", CH_aa
        db "sa", 0
        db "BE", CH_II
        db "R", 0
        dw cmd_enter
        db " a n ...", HELP_COL
        db "b", CH_aa
        db "jtok be", CH_ii
        db "r", CH_aa
        db "sa", 0
        db "KIT", CH_OE
        db "LT", 0
        dw cmd_fill
        db " a b n", HELP_COL
        db "kit", CH_oe
        db "lt", CH_ee
        db "s", 0
        db "M", CH_AA
        db "SOL", 0
        dw cmd_copy
        db " a b c", HELP_COL
        db "m", CH_aa
        db "sol", CH_aa
        db "s c-re", 0
        db "IND", CH_II
        db "T", 0
        dw cmd_run
        db " a", HELP_COL
        db "program ind", CH_ii
        db "t", CH_aa
        db "sa", 0
        db "T", CH_OE
        db "LT", 0
        dw cmd_load
        db " [", 0x22
        db "n", CH_ee
        db "v", 0x22
        db "]", HELP_COL
        db "bet", CH_oe
        db "lt", CH_ee
        db "s kazett", CH_aa
        db "r", CH_oo
        db "l", 0
        db "R", CH_OE
        db "GZ", CH_II
        db "T", 0
        dw cmd_save
        db " ", 0x22
        db "n", CH_ee
        db "v", 0x22
        db " a b", HELP_COL
        db "ment", CH_ee
        db "s kazett", CH_aa
        db "ra", 0
        db "VISSZA", 0
        dw cmd_basic
        db HELP_COL
        db "vissza a BASIC-be", 0
        db "?", 0
        dw cmd_help
        db HELP_COL
        db "s", CH_uu
        db "g", CH_oo
        db 0
        db 0

; Whether the word at PARSE_PTR is a beginning of the name at DE (one letter at
; least; "?" only as itself). In: DE, PARSE_PTR. Out: Z when it is, and PARSE_PTR
; past the word. Keeps DE.
match_word:
        push de
        ld hl,(PARSE_PTR)
        ld a,(hl)
        cp '?'
        jr z,.same                  ; "?" is a word of its own
        ld b,0                      ; characters matched
.char:  ld a,(hl)
        call to_upper
        call is_letter
        jr nc,.end
        ld c,a
        ld a,(de)
        cp c
        jr nz,.differ
        inc hl
        inc de
        inc b
        jr .char
.same:  ld a,(de)
        cp '?'
        jr nz,.differ
        inc hl
        jr .match
.end:   inc b
        dec b
        jr z,.differ
.match: ld (PARSE_PTR),hl
        pop de
        xor a
        ret
.differ:
        pop de
        or 1
        ret

; Capitals for small letters, the accented ones included (0xE0-0xFE). In: A.
; Out: A. Keeps BC, DE, HL.
to_upper:
        cp 'a'
        ret c
        cp 'z' + 1
        jr c,.up
        cp 0xE0
        ret c
        cp 0xFF
        ret z
.up:    sub 0x20
        ret

; Whether A is a capital letter (A-Z, 0xC0-0xDE). In: A. Out: carry when it is.
; Keeps every register but F.
is_letter:
        cp 'A'
        ccf
        ret nc
        cp 'Z' + 1
        ret c
        cp 0xC0
        ccf
        ret nc
        cp 0xDF
        ret

; Moves PARSE_PTR to the next character that is not a space or comma. In:
; PARSE_PTR. Out: A = that character, HL = PARSE_PTR. Keeps BC, DE.
skip_sep:
        ld hl,(PARSE_PTR)
.next:  ld a,(hl)
        cp ' '
        jr z,.over
        cp ','
        jr nz,.here
.over:  inc hl
        jr .next
.here:  ld (PARSE_PTR),hl
        ret

; A hexadecimal number of one to four digits at PARSE_PTR, which moves past it.
; In: PARSE_PTR. Out: HL = its value and carry clear, or carry set (A = 0) when
; the line has ended. Anything else goes to err_param. Keeps C.
arg_hex:
        call skip_sep
        or a
        scf
        ret z
        ex de,hl
        ld hl,0
        ld b,0
.digit: ld a,(de)
        call hex_value
        jr c,.last
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        or l
        ld l,a
        inc de
        inc b
        ld a,b
        cp 5
        jr c,.digit
        jr err_param
.last:   inc b
        dec b
        jr z,err_param
        ld a,(de)
        cp ' '
        jr z,.ok
        cp ','
        jr z,.ok
        or a
        jr nz,err_param
.ok:    ld (PARSE_PTR),de
        ret

; The value of a hexadecimal digit, small letters too. In: A. Out: A = 0-15 and
; carry clear, or carry for no digit. Keeps BC, DE, HL.
hex_value:
        call to_upper
        sub '0'
        ret c
        cp 10
        ccf
        ret nc
        sub 'A' - '0'
        ret c
        cp 6
        ccf
        ret c
        add a,10
        ret

; As arg_hex, but the number must be there: the end of the line is an error too.
; In: PARSE_PTR. Out: HL = its value. Keeps C.
need_hex:
        call arg_hex
        ret nc
; "Hibás paraméter" and the prompt. Never returns.
err_param:
        ld hl,msg_param
; Prints the message at HL and goes back to the prompt. In: HL. Never returns.
error:
        call print_msg
        jp monitor

; A number 0-FF that must be there, else err_param. In: PARSE_PTR. Out: A = L =
; its value, H = 0. Keeps C.
need_byte:
        call need_hex
        ld a,h
        or a
        jr nz,err_param
        ld a,l
        ret

; The end of the line: anything but spaces and commas goes to err_param. In:
; PARSE_PTR. Out: A = 0. Keeps BC, DE, HL.
arg_end:
        push hl
        call skip_sep
        pop hl
        or a
        ret z
        jr err_param

; A quoted name at PARSE_PTR into the buffer at DE, at most NAME_MAX characters
; and closed by a zero; PARSE_PTR moves past it. Anything else goes to err_param.
; In: DE, PARSE_PTR. Out: carry set when the line has ended (the buffer as it
; was), else carry clear. Keeps C.
arg_name:
        push de
        call skip_sep
        pop de
        or a
        scf
        ret z
        cp '"'
        jr nz,err_param
        inc hl
        ld b,NAME_MAX
.namech:  ld a,(hl)
        inc hl
        cp '"'
        jr z,.close
        or a
        jr z,err_param
        inc b
        dec b
        jr z,err_param
        ld (de),a
        inc de
        dec b
        jr .namech
.close: xor a
        ld (de),a
        ld (PARSE_PTR),hl
        ret

; err_param unless HL <= DE. In: HL, DE. Keeps BC, DE, HL.
check_order:
        ld a,e
        sub l
        ld a,d
        sbc a,h
        ret nc
        jr err_param

; "Hibás cím" through error when the range from HL up touches the ROM or the
; system's own RAM, which lie below USER_RAM (the callers see that it does not
; run past the top). Writes to the ROM would vanish without a word. In: HL.
; Keeps BC, DE, HL.
check_dest:
        ld a,h
        cp USER_RAM >> 8
        ret nc
        ld hl,msg_addr
        jr error

; LISTÁZ [a [b]]: bytes and characters, 8 to a line, from a to b, or 128 bytes
; from a, or the next 128. A key stops a long listing. In: PARSE_PTR at the
; arguments, DUMP_NEXT. Out: DUMP_NEXT after the last line shown (0 past the top).
cmd_dump:
        call arg_hex
        jr c,.cont
        push hl
        call arg_hex
        pop de
        jr c,.short
        ex de,hl
        call arg_end
        call check_order
        jr .line
.cont:  ld de,(DUMP_NEXT)
.short: ld hl,DUMP_LINES * 8 - 1
        add hl,de
        jr nc,.fits
        ld hl,0xFFFF
.fits:  ex de,hl
.line:  push de
        call dump_line
        pop de
        ld (DUMP_NEXT),hl
        ld a,h
        or l
        ret z                       ; past the top of memory
        push hl
        dec hl
        or a
        sbc hl,de
        pop hl
        ret nc
        call any_key
        jp nz,wait_release          ; the key that stopped it is not typed
        jr .line

; "AAAA  XX XX XX XX XX XX XX XX  cccccccc" for the 8 bytes at HL, codes below
; 0x20 and from CH_CURSOR up as dots. In: HL. Out: HL 8 bytes on. Keeps C, DE.
dump_line:
        call print_hex16
        call print_space
        push hl
        ld b,8
.hex:   call print_space
        ld a,(hl)
        call print_hex8
        inc hl
        djnz .hex
        pop hl
        call print_space
        call print_space
        ld b,8
.text:  ld a,(hl)
        cp 0x20
        jr c,.dot
        cp CH_CURSOR
        jr c,.put
.dot:   ld a,'.'
.put:   rst 8
        inc hl
        djnz .text
        jp print_cr

; BEÍR a n ...: the bytes from a on. All are checked before any is written. In:
; PARSE_PTR at the arguments.
cmd_enter:
        call need_hex
        push hl
        ld hl,(PARSE_PTR)
        push hl
        ld c,0
.check: call arg_hex
        jr c,.counted
        ld a,h
        or a
        jp nz,err_param
        inc c
        jr .check
.counted:
        ld a,c
        or a
        jp z,err_param
        pop hl
        ld (PARSE_PTR),hl
        pop hl
        push hl
        ld b,0
        dec c
        add hl,bc
        jp c,err_param              ; past the top of memory
        ex de,hl
        pop hl
        call check_dest
.write: push hl
        call arg_hex
        ld a,l
        pop hl
        ret c
        ld (hl),a
        inc hl
        jr .write

; KITÖLT a b n: a to b filled with n. In: PARSE_PTR at the arguments.
cmd_fill:
        call need_hex
        push hl
        call need_hex
        push hl
        call need_byte
        ld c,a
        call arg_end
        pop de
        pop hl
        call check_order
        call check_dest
.store: ld (hl),c
        ld a,l
        cp e
        jr nz,.on
        ld a,h
        cp d
        ret z
.on:    inc hl
        jr .store

; MÁSOL a b c: a to b copied to c; overlapping ranges come out right. In:
; PARSE_PTR at the arguments. Ends in mem_move.
cmd_copy:
        call need_hex
        push hl                     ; first source byte
        call need_hex
        push hl                     ; last source byte
        call need_hex               ; destination
        call arg_end
        pop de
        ex (sp),hl                  ; HL = first, the destination on the stack
        call check_order
        ex de,hl
        or a
        sbc hl,de
        ld b,h
        ld c,l                      ; BC = length - 1
        pop hl
        push hl
        add hl,bc
        jp c,err_param              ; the copy would run past the top
        ex de,hl                    ; DE = destination end, HL = first
        ex (sp),hl                  ; HL = destination, the first on the stack
        call check_dest
        inc bc
        ld a,b
        or c
        jp z,err_param              ; all 64 KB
        ex de,hl
        pop hl                      ; HL = source, DE = destination
        jp mem_move

; Moves BC bytes from HL to DE; the ranges may overlap. In: HL, DE, BC. Destroys
; AF, BC, DE, HL.
mem_move:
        ld a,b
        or c
        ret z
        push hl
        or a
        sbc hl,de
        pop hl
        ret z                       ; already in place
        jr c,.mem_move_down
        ldir
        ret
.mem_move_down:
        add hl,bc                   ; backwards from the ends
        dec hl
        ex de,hl
        add hl,bc
        dec hl
        ex de,hl
        lddr
        ret

; INDÍT a: calls a; a program that returns comes back to the prompt. In:
; PARSE_PTR at the arguments. The program starts with HL = a; never returns.
cmd_run:
        call need_hex
        call arg_end
        ld de,monitor
        push de
        jp (hl)

; VISSZA: back to BASIC. In: PARSE_PTR at the arguments. Never returns.
cmd_basic:
        call arg_end
        jp basic_warm

; ?: every command with its arguments and, from column 20, what it does; then
; the help's closing text. In: PARSE_PTR at the arguments.
cmd_help:
        call arg_end
        ld hl,cmd_table
.help_entry:
        ld a,(hl)
        or a
        jr z,.help_end
        call print_str              ; the name
        inc hl                      ; past the handler
        inc hl
.help_args:
        ld a,(hl)
        inc hl
        cp HELP_COL
        jr z,.help_col
        rst 8
        jr .help_args
.help_col:
        ld a,(CURX)
        cp 20
        jr nc,.help_text
        call print_space
        jr .help_col
.help_text:
        call print_str
        call print_cr
        jr .help_entry
.help_end:
        ld hl,msg_help
        jp print_str
