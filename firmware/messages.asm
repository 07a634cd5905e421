; Texts shown by the ROM, in Hungarian. BASIC shares the texts of the errors
; both have; the monitor's prompt starts a new row after them. z80asm takes a
; quoted string only first on a db line, so accented letters (by their codes)
; start new lines.
; Offers: the msg_ texts of the start, the monitor and the tape commands.
msg_banner:
        db "Zilvart 4 - ", 0
msg_64k:
        db "64", TW_7, 0
msg_16k:
        db "16", TW_7, 0
msg_free:
        db " b", CH_aa
        db "jt szabad", 0
msg_help_hint:                      ; after the banner when the monitor starts
        db " ", TW_4, 0
msg_warm:
        db "Melegind", CH_ii
        db "t", CH_aa
        db "s - a ", TW_5
        db " megmaradt", CTL_CR, 0
msg_prompt:
        db "> ", 0
msg_unknown:
        db "Ismeretlen parancs", TW_4, 0
msg_param:
        db TW_0
        db "param", CH_ee
        db "ter", 0
msg_addr:
        db TW_0
        db "c", CH_ii
        db "m", 0
msg_seek:
        db "Keres", CH_ee
        db "s...", CTL_CR, 0
msg_skipped:
        db CH_AA
        db "tugorva: ", 0
msg_found:
        db "Bet", CH_oe
        db "lt", CH_ee
        db "s: ", 0
msg_loaded:
        db "Bet", CH_oe
        db "ltve: ", 0
msg_bad_sum:
        db TW_0
        db "ellen", CH_oee
        db "rz", CH_oee
        db " ", CH_oe
        db "sszeg", 0
msg_stopped:
        db "Megszak", CH_ii
        db "tva", 0
msg_tape_end:
        db "V", CH_ee
        db "ge a kazett", CH_aa
        db "nak", 0
msg_saved:
        db "R", CH_oe
        db "gz", CH_ii
        db "tve: ", 0
msg_not_saved:
        db TW_1
        db "r", CH_oe
        db "gz", CH_ii
        db "tve", 0
; After the command list of "?".
msg_help:
        db "A sz", CH_aa
        db "mok hexadecim", CH_aa
        db "lisak, a parancsb", CH_oo
        db "l el", CH_ee
        db "g az els", CH_oee
        db " bet", CH_uee
        db ".", CTL_CR, 0

; Words that several texts share, each one byte in them (TW_0 onwards, the
; codes from 0x10 that print nothing): print_msg prints the word instead.
TEXT_WORDS:     equ 0x10
TW_0:           equ TEXT_WORDS + 0          ; Hibás
TW_1:           equ TEXT_WORDS + 1          ; Nincs
TW_2:           equ TEXT_WORDS + 2          ; nélkül
TW_3:           equ TEXT_WORDS + 3          ; Túl hosszú s
TW_4:           equ TEXT_WORDS + 4          ; (? = súgó)
TW_5:           equ TEXT_WORDS + 5          ; memória
TW_6:           equ TEXT_WORDS + 6          ; program
TW_7:           equ TEXT_WORDS + 7          ; KB RAM,
TEXT_WORD_END:  equ TEXT_WORDS + 8
        if TEXT_WORD_END > CTL_RIGHT
        ds -1                           ; no word code may be an output code
        endif
; Prints the text at HL up to its zero as print_str does, a word of text_words
; for each of their codes: for the texts that hold them. In: HL. Out: HL after
; the zero, A = 0. Keeps BC, DE.
print_msg:
        ld a,(hl)
        inc hl
        or a
        ret z
        cp TEXT_WORDS
        jr c,.print_msg_put
        cp TEXT_WORD_END
        jr nc,.print_msg_put
        push hl
        push bc
        sub TEXT_WORDS - 1
        ld b,a
        ld hl,text_words
        jr .print_msg_find
.print_msg_pass:
        ld a,(hl)
        inc hl
        or a
        jr nz,.print_msg_pass
.print_msg_find:
        djnz .print_msg_pass
        call print_str
        pop bc
        pop hl
        jr print_msg
.print_msg_put:
        rst 8
        jr print_msg

text_words:
        db "Hib", CH_aa
        db "s ", 0
        db "Nincs ", 0
        db " n", CH_ee
        db "lk", CH_ue
        db "l", 0
        db "T", CH_uu
        db "l hossz", CH_uu
        db " s", 0
        db " (? = s", CH_uu
        db "g", CH_oo
        db ")", 0
        db "mem", CH_oo
        db "ria", 0
        db "program", 0
        db " KB RAM, ", 0
