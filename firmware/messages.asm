; Texts shown by the ROM, in Hungarian. z80asm takes a quoted string only first
; on a db line, so accented letters (by their codes) start new lines.
msg_banner:
        db "Zilvart 4 - ", 0
msg_64k:
        db "64 KB RAM, ", 0
msg_16k:
        db "16 KB RAM, ", 0
msg_free:
        db " b", CH_aa
        db "jt szabad", CTL_CR, CTL_CR, 0
msg_warm:
        db "Melegind", CH_ii
        db "t", CH_aa
        db "s - a mem", CH_oo
        db "ria megmaradt", CTL_CR, 0
msg_prompt:
        db "> ", 0
