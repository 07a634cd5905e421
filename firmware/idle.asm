; Placeholder prompt until the monitor lands: shows the cursor and keeps polling
; the keyboard rows and the vertical blank.
monitor:
        ld sp,STACK_TOP
        ld hl,msg_prompt
        call print_str
        out (PORT_IO_MAP),a
        call cur_addr
        ld (hl),CH_CURSOR
.poll:  ld hl,KBD_ROWS
        ld b,16
.row:   ld a,(hl)
        inc hl
        djnz .row
        ld a,(KBD_MODS)
        jr .poll
getkey:
key_poll:
bell:
        ret
