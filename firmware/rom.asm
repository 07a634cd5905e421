; Placeholder boot ROM (replaced by the real boot ROM).
        org 0x0000
        di
        ld sp,0x8000
        jp boot
        ds 0x0066 - $, 0
        retn
boot:   halt
        jr boot
        ds 0x4000 - $, 0xFF
