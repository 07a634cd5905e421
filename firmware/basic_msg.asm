; The keywords, their tokens and handlers, and BASIC's texts.

TK_FIRST:       equ 0x80
TK_PRINT:       equ 0x80
TK_GOTO:        equ 0x84
TK_GOSUB:       equ 0x85
TK_FOR:         equ 0x87
TK_NEXT:        equ 0x88
TK_RUN:         equ 0x97
TK_REM:         equ 0x8C
TK_LAST_STMT:   equ 0x9C
TK_THEN:        equ 0x9D
TK_TO:          equ 0x9E
TK_STEP:        equ 0x9F
TK_TAB:         equ 0xA0
TK_AND:         equ 0xA1
TK_OR:          equ 0xA2
TK_NOT:         equ 0xA3
TK_MOD:         equ 0xA4
TK_FIRST_FN:    equ 0xA5
TK_FN:          equ 0xB8
TK_LAST_FN:     equ 0xB8
TK_SPC:         equ 0xB9
TK_ELSE:        equ 0xBA
TK_AT:          equ 0xBB
TK_FIRST_STMT2: equ 0xBC            ; the statements that came later
TK_GO_TO:       equ 0xBC
TK_GO_SUB:      equ 0xBD
TK_DATA:        equ 0xBE
TK_RESTORE:     equ 0xC0
TK_TIME:        equ 0xC5            ; functions among them, no statements
TK_USING:       equ 0xC6
TK_RENUM:       equ 0xC7
TK_LAST_STMT2:  equ 0xC7

; The keywords by their first letter: kw_index points at each letter's list,
; whose entries are the letters after the first (the last with bit 7 set) and the
; token; a 0 ends a list. Within a list the order does not matter, as no keyword
; begins another.
kw_index:
        dw kw_a, kw_b, kw_c, kw_d, kw_e, kw_f, kw_g, kw_h
        dw kw_i, kw_none, kw_none, kw_l, kw_m, kw_n, kw_o, kw_p
        dw kw_none, kw_r, kw_s, kw_t, kw_u, kw_v, kw_none, kw_none
        dw kw_none, kw_none
kw_a:
        db "N", 'D' | 0x80, 0xA1    ; AND
        db "B", 'S' | 0x80, 0xA7    ; ABS
        db "S", 'C' | 0x80, 0xAC    ; ASC
        db 0x80 | 'T', 0xBB  ; AT
        db "UT", 'O' | 0x80, 0xC4    ; AUTO
        db 0
kw_b:
        db "EE", 'P' | 0x80, 0x93    ; BEEP
        db 0
kw_c:
        db "ON", 'T' | 0x80, 0x8B    ; CONT
        db "AL", 'L' | 0x80, 0x8F    ; CALL
        db "L", 'S' | 0x80, 0x90    ; CLS
        db "LEA", 'R' | 0x80, 0x99    ; CLEAR
        db "HR", '$' | 0x80, 0xAB    ; CHR$
        db 0
kw_d:
        db "I", 'M' | 0x80, 0x8D    ; DIM
        db "AT", 'A' | 0x80, 0xBE    ; DATA
        db "E", 'F' | 0x80, 0xC2    ; DEF
        db 0
kw_e:
        db "N", 'D' | 0x80, 0x89    ; END
        db "LS", 'E' | 0x80, 0xBA    ; ELSE
        db "DI", 'T' | 0x80, 0xC3    ; EDIT
        db 0
kw_f:
        db "O", 'R' | 0x80, 0x87    ; FOR
        db "R", 'E' | 0x80, 0xB5    ; FRE
        db 0x80 | 'N', 0xB8  ; FN
        db 0
kw_g:
        db "OT", 'O' | 0x80, 0x84    ; GOTO
        db "OSU", 'B' | 0x80, 0x85    ; GOSUB
        db "O T", 'O' | 0x80, 0xBC    ; GO TO
        db "O SU", 'B' | 0x80, 0xBD    ; GO SUB
        db 0
kw_h:
        db "EX", '$' | 0x80, 0xB3    ; HEX$
        db 0
kw_i:
        db "NPU", 'T' | 0x80, 0x82    ; INPUT
        db 0x80 | 'F', 0x83  ; IF
        db "NKE", 'Y' | 0x80, 0xA9    ; INKEY
        db "NST", 'R' | 0x80, 0xB2    ; INSTR
        db 0
kw_l:
        db "E", 'T' | 0x80, 0x81    ; LET
        db "IS", 'T' | 0x80, 0x96    ; LIST
        db "OA", 'D' | 0x80, 0x9A    ; LOAD
        db "E", 'N' | 0x80, 0xAA    ; LEN
        db "EFT", '$' | 0x80, 0xAF    ; LEFT$
        db 0
kw_m:
        db "O", 'N' | 0x80, 0x9C    ; MON
        db "O", 'D' | 0x80, 0xA4    ; MOD
        db "ID", '$' | 0x80, 0xB1    ; MID$
        db 0
kw_n:
        db "EX", 'T' | 0x80, 0x88    ; NEXT
        db "E", 'W' | 0x80, 0x98    ; NEW
        db "O", 'T' | 0x80, 0xA3    ; NOT
        db 0
kw_o:
        db 0x80 | 'R', 0xA2  ; OR
        db 0x80 | 'N', 0xC1  ; ON
        db 0
kw_p:
        db "RIN", 'T' | 0x80, 0x80    ; PRINT
        db "OK", 'E' | 0x80, 0x8E    ; POKE
        db "LO", 'T' | 0x80, 0x91    ; PLOT
        db "AUS", 'E' | 0x80, 0x94    ; PAUSE
        db "EE", 'K' | 0x80, 0xA5    ; PEEK
        db "OIN", 'T' | 0x80, 0xB6    ; POINT
        db 0
kw_r:
        db "ETUR", 'N' | 0x80, 0x86    ; RETURN
        db "E", 'M' | 0x80, 0x8C    ; REM
        db "ANDOMIZ", 'E' | 0x80, 0x95    ; RANDOMIZE
        db "U", 'N' | 0x80, 0x97    ; RUN
        db "N", 'D' | 0x80, 0xA6    ; RND
        db "IGHT", '$' | 0x80, 0xB0    ; RIGHT$
        db "EA", 'D' | 0x80, 0xBF    ; READ
        db "ESTOR", 'E' | 0x80, 0xC0    ; RESTORE
        db "ENU", 'M' | 0x80, 0xC7    ; RENUM
        db 0
kw_s:
        db "TO", 'P' | 0x80, 0x8A    ; STOP
        db "AV", 'E' | 0x80, 0x9B    ; SAVE
        db "TE", 'P' | 0x80, 0x9F    ; STEP
        db "G", 'N' | 0x80, 0xA8    ; SGN
        db "TR", '$' | 0x80, 0xAD    ; STR$
        db "TRING", '$' | 0x80, 0xB4    ; STRING$
        db "CREEN", '$' | 0x80, 0xB7    ; SCREEN$
        db "P", 'C' | 0x80, 0xB9    ; SPC
        db 0
kw_t:
        db "HE", 'N' | 0x80, 0x9D    ; THEN
        db 0x80 | 'O', 0x9E  ; TO
        db "A", 'B' | 0x80, 0xA0    ; TAB
        db "IM", 'E' | 0x80, 0xC5    ; TIME
        db 0
kw_u:
        db "NPLO", 'T' | 0x80, 0x92    ; UNPLOT
        db "SIN", 'G' | 0x80, 0xC6    ; USING
        db 0
kw_v:
        db "A", 'L' | 0x80, 0xAE    ; VAL
        db 0
kw_none:
        db 0

stmt_table:
        dw st_print, st_let, st_input, st_if, st_goto, st_gosub, st_return, st_for
        dw st_next, st_end, st_stop, st_cont, st_rem, st_dim, st_poke, st_call
        dw st_cls, st_plot, st_unplot, st_beep, st_pause, st_randomize, st_list, st_run
        dw st_new, st_clear, st_load, st_save, st_mon
        if ($ - stmt_table) / 2 != TK_LAST_STMT - TK_FIRST + 1
        ds -1                           ; one handler per statement token
        endif

stmt2_table:
        dw st_goto, st_gosub, skip_stmt, st_read, st_restore, st_on, st_def, st_edit
        dw st_auto, err_syntax, err_syntax, st_renum    ; TIME and USING are functions
        if ($ - stmt2_table) / 2 != TK_LAST_STMT2 - TK_FIRST_STMT2 + 1
        ds -1
        endif

fn_table:
        dw fn_peek, fn_rnd, fn_abs, fn_sgn, fn_inkey, fn_len, fn_chr, fn_asc
        dw fn_str, fn_val, fn_left, fn_right, fn_mid, fn_instr, fn_hex, fn_string
        dw fn_fre, fn_point, fn_screen, fn_fn
        if ($ - fn_table) / 2 != TK_LAST_FN - TK_FIRST_FN + 1
        ds -1                           ; one handler per function token
        endif

; Texts. z80asm takes a quoted string only first on a db line, so accented
; letters (by their codes) start new lines.
msg_bas_banner:
        db "BASIC - ", 0
msg_bas_free:
        db " b", CH_aa
        db "jt a programoknak", CTL_CR, 0
msg_bas_prompt:
        db "] ", 0
msg_mon:
        db "VISSZA: vissza a BASIC-be", CTL_CR, 0
msg_ask:
        db "? ", 0
msg_ask_more:
        db "?? ", 0
msg_redo:
        db "Nem sz", CH_aa
        db "m, ", CH_uu
        db "jra", CTL_CR, 0
msg_line_sep:
        db ", ", 0
msg_line_word:
        db ". sor", 0
msg_break:
        db "Megszak", CH_ii
        db "tva", 0
msg_stop:
        db "Meg", CH_aa
        db "ll", CH_ii
        db "tva", 0
msg_syntax:
        db "Szintaktikai hiba", 0
msg_overflow:
        db "T", CH_uu
        db "lcsordul", CH_aa
        db "s", 0
msg_div0:
        db "Oszt", CH_aa
        db "s null", CH_aa
        db "val", 0
msg_noline:
        db "Nincs ilyen sor", 0
msg_memory:
        db "Nincs el", CH_ee
        db "g mem", CH_oo
        db "ria", 0
msg_type:
        db "T", CH_ii
        db "pushiba", 0
msg_value:
        db "Hib", CH_aa
        db "s ", CH_ee
        db "rt", CH_ee
        db "k", 0
msg_index:
        db "Hib", CH_aa
        db "s index", 0
msg_complex:
        db "T", CH_uu
        db "l bonyolult kifejez", CH_ee
        db "s", 0
msg_nesting:
        db "T", CH_uu
        db "l sok egym", CH_aa
        db "sba ", CH_aa
        db "gyazott FOR vagy GOSUB", 0
msg_linenum:
        db "Hib", CH_aa
        db "s sorsz", CH_aa
        db "m", 0
msg_strlen:
        db "T", CH_uu
        db "l hossz", CH_uu
        db " sz", CH_oe
        db "veg", 0
msg_return:
        db "RETURN GOSUB n", CH_ee
        db "lk", CH_ue
        db "l", 0
msg_next:
        db "NEXT FOR n", CH_ee
        db "lk", CH_ue
        db "l", 0
msg_for:
        db "FOR NEXT n", CH_ee
        db "lk", CH_ue
        db "l", 0
msg_cont:
        db "Nem folytathat", CH_oo
        db 0
msg_redim:
        db "M", CH_aa
        db "r van ilyen t", CH_oe
        db "mb", 0
msg_tape_sum:
        db "Hib", CH_aa
        db "s ellen", CH_oee
        db "rz", CH_oee
        db " ", CH_oe
        db "sszeg", 0
msg_not_prog:
        db "Nem BASIC program", 0
msg_nodata:
        db "Nincs t", CH_oe
        db "bb adat", 0
msg_longline:
        db "T", CH_uu
        db "l hossz", CH_uu
        db " sor", 0
msg_unsaved:
        db "Nincs r", CH_oe
        db "gz", CH_ii
        db "tve", 0
