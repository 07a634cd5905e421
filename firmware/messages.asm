; Texts shown by the ROM, in Hungarian. BASIC shares the texts of the errors
; both have; the monitor's prompt starts a new row after them. z80asm takes a
; quoted string only first on a db line, so accented letters (by their codes)
; start new lines.
; Offers: the msg_ texts of the start, the monitor and the tape commands.
msg_banner:
        db "Zilvart 4 - ", 0
msg_64k:
        db "64 KB RAM, ", 0
msg_16k:
        db "16 KB RAM, ", 0
msg_free:
        db " b", CH_aa
        db "jt szabad", 0
msg_help_hint:                      ; after the banner when the monitor starts
        db "  (? = s", CH_uu
        db "g", CH_oo
        db ")", 0
msg_warm:
        db "Melegind", CH_ii
        db "t", CH_aa
        db "s - a mem", CH_oo
        db "ria megmaradt", CTL_CR, 0
msg_prompt:
        db "> ", 0
msg_unknown:
        db "Ismeretlen parancs (? = s", CH_uu
        db "g", CH_oo
        db ")", 0
msg_param:
        db "Hib", CH_aa
        db "s param", CH_ee
        db "ter", 0
msg_addr:
        db "Hib", CH_aa
        db "s c", CH_ii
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
        db "Hib", CH_aa
        db "s ellen", CH_oee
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
        db "Nincs r", CH_oe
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
