; BASIC's prompt line: up to BAS_LINE_MAX characters over several rows, a line
; brought back by EDIT, the numbers AUTO offers; and TIME.
; Offers: bas_getline, prompt_plain, auto_step, st_edit, st_auto,
; primary_late (TIME, INT, SQR).
; Uses: ed_edit, ed_collect, list_line, list_text, the evaluator.

; The line typed at BASIC's prompt, in BAS_LINE. It starts as the line EDIT asked
; for (the cursor at its start) or with the number AUTO offers (the cursor after
; it); the up arrow fetches the last line BASIC took or refused. Out: A = the length, Z
; when there is nothing to take: an empty line, or under AUTO a line number
; alone, which ends AUTO as a line without a number does. ED_LOST as getline.
bas_getline:
        ld hl,BAS_LINE
        ld (ED_BUF),hl
        ld (hl),0
        ld hl,bas_recall
        ld (ED_RECALL),hl
        ld a,BAS_LINE_MAX
        ld (ED_MAX),a
        xor a
        ld (ED_LEN),a
        ld (ED_LOST),a
        ld hl,ed_collect            ; what is printed now goes into the line
        ld (OUTVEC),hl
        ld hl,(EDIT_AT)
        ld a,h
        or l
        jr z,.auto
        call list_line
        ld hl,0
        ld (EDIT_AT),hl
        xor a                       ; the cursor at the start
        jr .edit
.auto:  ld hl,(AUTO_NEXT)
        ld a,h
        or l
        jr z,.plain
        call print_dec
        call print_space
.plain: ld a,1                      ; the cursor at the end
.edit:  push af
        ld hl,scr_out
        ld (OUTVEC),hl
        ld hl,msg_bas_prompt
        ld (ED_PROMPT),hl
        call print_str
        pop af
        call ed_edit
        ld c,a
        ld de,(AUTO_NEXT)
        ld a,d
        or e
        jr z,.taken
        call skip_spaces
        call is_digit
        jr nc,.auto_off
.digits:
        inc hl
        ld a,(hl)
        call is_digit
        jr c,.digits
        call skip_spaces
        or a
        jr nz,.taken
        ld c,a                      ; a number alone: nothing is deleted
.auto_off:
        ld hl,0
        ld (AUTO_NEXT),hl
.taken: ld a,c
        or a
        ret

; Recall for BASIC's prompt: the last line BASIC took (TOKBUF), as LIST shows it,
; or the one it refused, as typed, into the empty BAS_LINE. Out: the line in
; BAS_LINE through ed_collect; OUTVEC back to scr_out.
bas_recall:
        ld hl,ed_collect
        ld (OUTVEC),hl
        ld hl,TOKBUF + 1
        ld a,(TOKBUF)
        cp 1
        jr z,.typed
        cp 4
        jr c,.done                  ; none
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,d
        or e
        jr z,.direct
        ld hl,TOKBUF
        call list_line
        jr .done
.typed: call print_str
        jr .done
.direct:
        call list_text
.done:  ld hl,scr_out
        ld (OUTVEC),hl
        ret

; No AUTO, no line waiting for EDIT: after a start and a Reset. Out: AUTO_NEXT,
; EDIT_AT 0. Destroys HL.
prompt_plain:
        ld hl,0
        ld (AUTO_NEXT),hl
        ld (EDIT_AT),hl
        ret

; After a line is stored: AUTO, when on, offers the number a step past it, and
; ends past 32767. In: LINE_NUM, AUTO_NEXT, AUTO_STEP. Out: AUTO_NEXT. Destroys AF,
; DE, HL.
auto_step:
        ld hl,(AUTO_NEXT)
        ld a,h
        or l
        ret z
        ld hl,(LINE_NUM)
        ld de,(AUTO_STEP)
        add hl,de
        bit 7,h
        jr z,.next
        ld hl,0
.next:  ld (AUTO_NEXT),hl
        ret

; EDIT n: line n at the prompt, to be changed and entered again. In: TXT. Out:
; EDIT_AT. Never returns: ends in bas_ready. Destroys AF, BC, DE, HL, IX and the
; alternates.
st_edit:
        call line_value
        ex de,hl
        call find_line
        jp nz,err_noline
        ld (EDIT_AT),hl
        jp bas_ready

; AUTO [start[,step]]: each prompt offers a line number, from start (10) a step
; (10) past the line stored last, until an empty line, a number alone, a line
; without a number or a Reset. In: TXT. Out: AUTO_STEP, AUTO_NEXT. Never returns:
; ends in bas_ready.
st_auto:
        ld hl,10
        ld (AUTO_STEP),hl
        push hl
        call end_of_stmt
        jr z,.on
        pop hl
        call line_value
        push hl
        rst 0x38
        cp ','
        jr nz,.on
        call advance
        call line_value
        ld (AUTO_STEP),hl
.on:    pop hl
        ld (AUTO_NEXT),hl
        jp bas_ready

; HL = the expression at TXT as a line number, 1 to 32767; else "Hibás sorszám".
; In: TXT. Out: HL. Destroys AF, BC, DE, HL, IX and the alternates.
line_value:
        call eval_num
        ld a,h
        or l
        jp z,err_linenum
        bit 7,h
        jp nz,err_linenum
        ret

; Functions whose tokens follow the later statements: TIME, INT, SQR and those
; of fractions. Any other token here is a syntax error. In: A = the token at TXT.
primary_late:
        call advance
        cp TK_TIME
        jr z,.primary_late_time
        cp TK_INT
        jp c,err_syntax
        cp TK_GET
        jp z,err_syntax
        cp TK_LAST_FN2 + 1
        jp nc,err_syntax
        push af
        call fn_arg_value
        pop af
        cp TK_CINT
        jp z,need_num               ; rounded half away from 0
        push af
        call need_fac
        pop af
        cp TK_INT
        jr z,.primary_late_int
        cp TK_FIX
        jr z,.primary_late_fix
        cp TK_SQR
        jp z,fac_sqr
        cp TK_LOG
        jp z,fac_log
        jp fac_exp_e
.primary_late_int:
        call fac_floor
        jp fac_value
.primary_late_fix:
        call fac_trunc
        jp fac_value
.primary_late_time:
        ld hl,(FRAMES)
        res 7,h                     ; 0 to 32767, then from 0 again
        ret
