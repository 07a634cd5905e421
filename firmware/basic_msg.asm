; The keywords, their tokens and handlers, and BASIC's texts.
; Offers: the TK_ tokens, stmt_table, kw_index, fn_table, BASIC's msg_ texts.

TK_FIRST:       equ 0x80
TK_PRINT:       equ 0x80
TK_GOTO:        equ 0x84
TK_GOSUB:       equ 0x85
TK_FOR:         equ 0x87
TK_NEXT:        equ 0x88
TK_LIST:        equ 0x96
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
TK_EDIT:        equ 0xC3
TK_AUTO:        equ 0xC4
TK_TIME:        equ 0xC5            ; functions among them, no statements
TK_USING:       equ 0xC6
TK_RENUM:       equ 0xC7            ; no keyword now: RENUM went for room
TK_LAST_STMT2:  equ 0xC7
TK_INT:         equ 0xC8            ; functions
TK_SQR:         equ 0xC9
TK_GET:         equ 0xCA            ; statements again
TK_FIX:         equ 0xCB            ; functions again
TK_CINT:        equ 0xCC
TK_LOG:         equ 0xCD
TK_EXP:         equ 0xCE
TK_LAST_FN2:    equ 0xCE

; The keywords by their first letter: kw_index points at each letter's list. An
; entry is the second letter, the count n of the bytes after it, the letters from
; the third on (n - 1 of them) and the token; 0xFF ends a list. A list is in the
; order of the keywords' letters (ASCII), which lets the search stop at the first
; one past the typed word; no keyword begins another.
kw_index:
        dw kw_a, kw_b, kw_c, kw_d, kw_e, kw_f, kw_g, kw_h
        dw kw_i, kw_none, kw_none, kw_l, kw_m, kw_n, kw_o, kw_p
        dw kw_none, kw_r, kw_s, kw_t, kw_u, kw_v, kw_none, kw_none
        dw kw_none, kw_none
kw_a:
        db 'B', 2, 'S', 0xA7                ; ABS
        db 'N', 2, 'D', 0xA1                ; AND
        db 'S', 2, 'C', 0xAC                ; ASC
        db 'T', 1, 0xBB                     ; AT
        db 'U', 3, 'T', 'O', 0xC4           ; AUTO
        db 0xFF
kw_b:
        db 'E', 3, 'E', 'P', 0x93           ; BEEP
        db 0xFF
kw_c:
        db 'A', 3, 'L', 'L', 0x8F           ; CALL
        db 'H', 3, 'R', '$', 0xAB           ; CHR$
        db 'I', 3, 'N', 'T', 0xCC           ; CINT
        db 'L', 4, 'E', 'A', 'R', 0x99      ; CLEAR
        db 'L', 2, 'S', 0x90                ; CLS
        db 'O', 3, 'N', 'T', 0x8B           ; CONT
        db 0xFF
kw_d:
        db 'A', 3, 'T', 'A', 0xBE           ; DATA
        db 'E', 2, 'F', 0xC2                ; DEF
        db 'I', 2, 'M', 0x8D                ; DIM
        db 0xFF
kw_e:
        db 'D', 3, 'I', 'T', 0xC3           ; EDIT
        db 'L', 3, 'S', 'E', 0xBA           ; ELSE
        db 'N', 2, 'D', 0x89                ; END
        db 'X', 2, 'P', 0xCE                ; EXP
        db 0xFF
kw_f:
        db 'I', 2, 'X', 0xCB                ; FIX
        db 'N', 1, 0xB8                     ; FN
        db 'O', 2, 'R', 0x87                ; FOR
        db 'R', 2, 'E', 0xB5                ; FRE
        db 0xFF
kw_g:
        db 'E', 2, 'T', 0xCA                ; GET
        db 'O', 5, ' ', 'S', 'U', 'B', 0xBD ; GO SUB
        db 'O', 4, ' ', 'T', 'O', 0xBC      ; GO TO
        db 'O', 4, 'S', 'U', 'B', 0x85      ; GOSUB
        db 'O', 3, 'T', 'O', 0x84           ; GOTO
        db 0xFF
kw_h:
        db 'E', 3, 'X', '$', 0xB3           ; HEX$
        db 0xFF
kw_i:
        db 'F', 1, 0x83                     ; IF
        db 'N', 4, 'K', 'E', 'Y', 0xA9      ; INKEY
        db 'N', 4, 'P', 'U', 'T', 0x82      ; INPUT
        db 'N', 4, 'S', 'T', 'R', 0xB2      ; INSTR
        db 'N', 2, 'T', 0xC8                ; INT
        db 0xFF
kw_l:
        db 'E', 4, 'F', 'T', '$', 0xAF      ; LEFT$
        db 'E', 2, 'N', 0xAA                ; LEN
        db 'E', 2, 'T', 0x81                ; LET
        db 'I', 3, 'S', 'T', 0x96           ; LIST
        db 'O', 3, 'A', 'D', 0x9A           ; LOAD
        db 'O', 2, 'G', 0xCD                ; LOG
        db 0xFF
kw_m:
        db 'I', 3, 'D', '$', 0xB1           ; MID$
        db 'O', 2, 'D', 0xA4                ; MOD
        db 'O', 2, 'N', 0x9C                ; MON
        db 0xFF
kw_n:
        db 'E', 2, 'W', 0x98                ; NEW
        db 'E', 3, 'X', 'T', 0x88           ; NEXT
        db 'O', 2, 'T', 0xA3                ; NOT
        db 0xFF
kw_o:
        db 'N', 1, 0xC1                     ; ON
        db 'R', 1, 0xA2                     ; OR
        db 0xFF
kw_p:
        db 'A', 4, 'U', 'S', 'E', 0x94      ; PAUSE
        db 'E', 3, 'E', 'K', 0xA5           ; PEEK
        db 'L', 3, 'O', 'T', 0x91           ; PLOT
        db 'O', 4, 'I', 'N', 'T', 0xB6      ; POINT
        db 'O', 3, 'K', 'E', 0x8E           ; POKE
        db 'R', 4, 'I', 'N', 'T', 0x80      ; PRINT
        db 0xFF
kw_r:
        db 'A', 8, 'N', 'D', 'O', 'M', 'I', 'Z', 'E', 0x95; RANDOMIZE
        db 'E', 3, 'A', 'D', 0xBF           ; READ
        db 'E', 2, 'M', 0x8C                ; REM
        db 'E', 6, 'S', 'T', 'O', 'R', 'E', 0xC0; RESTORE
        db 'E', 5, 'T', 'U', 'R', 'N', 0x86 ; RETURN
        db 'I', 5, 'G', 'H', 'T', '$', 0xB0 ; RIGHT$
        db 'N', 2, 'D', 0xA6                ; RND
        db 'U', 2, 'N', 0x97                ; RUN
        db 0xFF
kw_s:
        db 'A', 3, 'V', 'E', 0x9B           ; SAVE
        db 'C', 6, 'R', 'E', 'E', 'N', '$', 0xB7; SCREEN$
        db 'G', 2, 'N', 0xA8                ; SGN
        db 'P', 2, 'C', 0xB9                ; SPC
        db 'Q', 2, 'R', 0xC9                ; SQR
        db 'T', 3, 'E', 'P', 0x9F           ; STEP
        db 'T', 3, 'O', 'P', 0x8A           ; STOP
        db 'T', 3, 'R', '$', 0xAD           ; STR$
        db 'T', 6, 'R', 'I', 'N', 'G', '$', 0xB4; STRING$
        db 0xFF
kw_t:
        db 'A', 2, 'B', 0xA0                ; TAB
        db 'H', 3, 'E', 'N', 0x9D           ; THEN
        db 'I', 3, 'M', 'E', 0xC5           ; TIME
        db 'O', 1, 0x9E                     ; TO
        db 0xFF
kw_u:
        db 'N', 5, 'P', 'L', 'O', 'T', 0x92 ; UNPLOT
        db 'S', 4, 'I', 'N', 'G', 0xC6      ; USING
        db 0xFF
kw_v:
        db 'A', 2, 'L', 0xAE                ; VAL
        db 0xFF
kw_none:
        db 0xFF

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
        db "jt a ", TW_6
        db "oknak", CTL_CR, 0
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
        db TW_1
        db "ilyen sor", 0
msg_memory:
        db TW_1
        db "el", CH_ee
        db "g ", TW_5, 0
msg_type:
        db "T", CH_ii
        db "pushiba", 0
msg_value:
        db TW_0, CH_ee
        db "rt", CH_ee
        db "k", 0
msg_index:
        db TW_0
        db "index", 0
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
        db TW_0
        db "sorsz", CH_aa
        db "m", 0
msg_strlen:
        db TW_3
        db "z", CH_oe
        db "veg", 0
msg_return:
        db "RETURN GOSUB", TW_2, 0
msg_next:
        db "NEXT FOR", TW_2, 0
msg_for:
        db "FOR NEXT", TW_2, 0
msg_cont:
        db "Nem folytathat", CH_oo, 0
msg_redim:
        db "M", CH_aa
        db "r van ilyen t", CH_oe
        db "mb", 0
msg_not_prog:
        db "Nem BASIC ", TW_6, 0
msg_nodata:
        db TW_1
        db "t", CH_oe
        db "bb adat", 0
msg_longline:
        db TW_3
        db "or", 0

; The statements' handlers in token order, within a page (placed last for that).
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
        dw st_auto, err_syntax, err_syntax, err_syntax  ; TIME, USING; RENUM went for room
        if ($ - stmt2_table) / 2 != TK_LAST_STMT2 - TK_FIRST_STMT2 + 1
        ds -1
        endif
        if stmt2_table - stmt_table != (TK_LAST_STMT - TK_FIRST + 1) * 2
        ds -1                           ; the later statements follow the first ones
        endif
        if TK_FIRST != 0x80
        ds -1                           ; exec_stmt doubles a token as it is
        endif
        if (stmt_table & 0xFF) + ($ - stmt_table) > 0x100
        ds -1                           ; exec_stmt adds to the low byte only
        endif
