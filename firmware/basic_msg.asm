; The keywords, their tokens and handlers, and BASIC's texts.

TK_FIRST:       equ 0x80
TK_PRINT:       equ 0x80
TK_GOTO:        equ 0x84
TK_GOSUB:       equ 0x85
TK_FOR:         equ 0x87
TK_NEXT:        equ 0x88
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
TK_LAST_STMT2:  equ 0xC4
TK_TIME:        equ 0xC5            ; a function that came after them
TK_USING:       equ 0xC6

; One keyword after the other in token order, the last letter with bit 7 set.
kw_table:
        db "PRIN", 'T' | 0x80           ; 0x80
        db "LE", 'T' | 0x80
        db "INPU", 'T' | 0x80
        db "I", 'F' | 0x80
        db "GOT", 'O' | 0x80
        db "GOSU", 'B' | 0x80
        db "RETUR", 'N' | 0x80
        db "FO", 'R' | 0x80
        db "NEX", 'T' | 0x80            ; 0x88
        db "EN", 'D' | 0x80
        db "STO", 'P' | 0x80
        db "CON", 'T' | 0x80
        db "RE", 'M' | 0x80
        db "DI", 'M' | 0x80
        db "POK", 'E' | 0x80
        db "CAL", 'L' | 0x80
        db "CL", 'S' | 0x80             ; 0x90
        db "PLO", 'T' | 0x80
        db "UNPLO", 'T' | 0x80
        db "BEE", 'P' | 0x80
        db "PAUS", 'E' | 0x80
        db "RANDOMIZ", 'E' | 0x80
        db "LIS", 'T' | 0x80
        db "RU", 'N' | 0x80
        db "NE", 'W' | 0x80             ; 0x98
        db "CLEA", 'R' | 0x80
        db "LOA", 'D' | 0x80
        db "SAV", 'E' | 0x80
        db "MO", 'N' | 0x80
        db "THE", 'N' | 0x80
        db "T", 'O' | 0x80
        db "STE", 'P' | 0x80
        db "TA", 'B' | 0x80             ; 0xA0
        db "AN", 'D' | 0x80
        db "O", 'R' | 0x80
        db "NO", 'T' | 0x80
        db "MO", 'D' | 0x80
        db "PEE", 'K' | 0x80
        db "RN", 'D' | 0x80
        db "AB", 'S' | 0x80
        db "SG", 'N' | 0x80             ; 0xA8
        db "INKE", 'Y' | 0x80
        db "LE", 'N' | 0x80
        db "CHR", '$' | 0x80
        db "AS", 'C' | 0x80
        db "STR", '$' | 0x80
        db "VA", 'L' | 0x80             ; 0xAE
        db "LEFT", '$' | 0x80
        db "RIGHT", '$' | 0x80          ; 0xB0
        db "MID", '$' | 0x80
        db "INST", 'R' | 0x80
        db "HEX", '$' | 0x80
        db "STRING", '$' | 0x80
        db "FR", 'E' | 0x80
        db "POIN", 'T' | 0x80
        db "SCREEN", '$' | 0x80
        db "F", 'N' | 0x80              ; 0xB8
        db "SP", 'C' | 0x80
        db "ELS", 'E' | 0x80
        db "A", 'T' | 0x80
        db "GO T", 'O' | 0x80
        db "GO SU", 'B' | 0x80
        db "DAT", 'A' | 0x80
        db "REA", 'D' | 0x80
        db "RESTOR", 'E' | 0x80         ; 0xC0
        db "O", 'N' | 0x80
        db "DE", 'F' | 0x80             ; 0xC2
        db "EDI", 'T' | 0x80
        db "AUT", 'O' | 0x80
        db "TIM", 'E' | 0x80
        db "USIN", 'G' | 0x80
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
        dw st_auto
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
