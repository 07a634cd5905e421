; Memory of BASIC. The firmware keeps 0x4000-0x41FF; BASIC's block follows from
; USER_RAM, then the program. Everything BASIC keeps lies below 0x8000, so it is
; seen in both memory maps. Offers BASIC's addresses; holds no code.
;
;   PROG_START .. PROG_END    program lines: length, number (2 bytes), text, 0;
;                             a length of 0 ends the program
;   PROG_END .. STR_END       the texts: A$ to Z$, then those of longer names and
;                             of text arrays, a length byte and the characters each
;   STR_END .. ARR_END        arrays: number, size (2), dimensions, their sizes (2
;                             each), then the elements, or a text array's first text
;   ARR_END .. MEMTOP         free
;   MEMTOP .. RAM_LIMIT       longer names: kind, 8 characters, value (4): the
;                             number's cell, the text's number or the array's

FAC:            equ USER_RAM            ; the floating accumulator (basic_float.asm)
FAC_E:          equ FAC + 3
FAC_S:          equ FAC + 4
ARG:            equ FAC + 5             ; its operand, alike
ARG_E:          equ ARG + 3
ARG_S:          equ ARG + 4
FOUT_BUF:       equ ARG + 5                 ; 7 digits being printed
BAS_STACK_LOW:  equ USER_RAM + 18       ; the stack ends above them
BAS_STACK:      equ USER_RAM + 0x198    ; BASIC's own stack grows down from here
STACK_SPARE:    equ 0x60                ; kept free for the firmware's routines

BV:             equ BAS_STACK
IVARS:          equ BV                  ; A to Z, a number cell each
CELL:           equ 4                   ; a number's bytes (basic_float.asm)
        if (IVARS & 0xFF) > 256 - 26 * CELL
        ds -1                           ; in one page: simple_value goes by L alone
        endif
TXT:            equ BV + 104            ; word: the text being interpreted
CUR_LINE:       equ BV + 106            ; word: line being run, 0 for a typed line
STMT_TXT:       equ BV + 108            ; word: start of the statement running
ARITH_CH:       equ BV + 110            ; the character arith_kept gives back
CONT_LINE:      equ BV + 112            ; word: where CONT goes on, 0 when it cannot
CONT_TXT:       equ BV + 114
PROG_END:       equ BV + 116            ; words: the area pointers
STR_END:        equ BV + 118
ARR_END:        equ BV + 120
MEMTOP:         equ BV + 122
TMP_PTR:        equ BV + 124            ; word: next free byte of the temporary texts
FOR_SP:         equ BV + 126
GOSUB_SP:       equ BV + 128
SEED:           equ BV + 130
RUN_STATE:      equ BV + 132            ; bit 0 statements run, bit 1 they wait outside
BRK_FLAG:       equ BV + 133            ; set by a Reset while statements run
VTYPE:          equ BV + 134            ; the last value: 0 a whole number in HL,
                                        ; 1 a text, 2 a float in FAC
LINE_NUM:       equ BV + 136            ; word: number of the line typed, 0 for none
W1:             equ BV + 138            ; scratch words
W2:             equ BV + 140
W3:             equ BV + 142
W4:             equ BV + 144
USING_FMT:      equ BV + 146            ; word: the text PRINT USING follows
IN_PTR:         equ BV + 148            ; word: INPUT's place in the answer
DATA_PTR:       equ BV + 150            ; word: where READ looks on, 0 for the start
DATA_LINE:      equ BV + 152            ; word: the line DATA_PTR is in
DATA_IN:        equ BV + 154            ; 1 inside a DATA list, after a comma
FN_DEFS:        equ BV + 156            ; FN A to FN Z: where its DEF names x, 0 for none
FN_DEFS_END:    equ BV + 208            ; free up to RAM_LIMIT
RAM_LIMIT:      equ BV + 234            ; word: the top of BASIC's memory
STR_COUNT:      equ BV + 236            ; word: texts in the list after the program
NEXT_ID:        equ BV + 238            ; the number the next long array name gets
VAR_MAKE:       equ BV + 239            ; 1 when the variable looked up is to be set
NAME_LEN:       equ BV + 240            ; characters of the name read
NAME_KIND:      equ BV + 241            ; bit 0 text, bit 1 array; NAME_BUF follows
NAME_BUF:       equ BV + 242            ; the name's first NAME_SIG characters
NAME_SIG:       equ 8
NAME_ENTRY:     equ NAME_SIG + 1 + CELL ; a long name: kind, name, value
SUB_N:          equ BV + 250            ; subscripts read
MAX_DIMS:       equ 3
SUBS:           equ BV + 251            ; their values
DIMS:           equ BV + 257            ; the sizes of an array being made
ELEM_IDX:       equ BV + 263            ; word
AUTO_NEXT:      equ BV + 265            ; word: the number AUTO offers next, 0 for none
AUTO_STEP:      equ BV + 267            ; word
EDIT_AT:        equ BV + 269            ; word: the line EDIT brings to the prompt, 0 for none
USING_POS:      equ BV + 271            ; PRINT USING's place in its text
USING_CNT:      equ BV + 272            ; the characters of a number it measures
TOK_ROOM:       equ BV + 273            ; word: how far tokenize's output may run ahead
CELL_TMP:       equ BV + 275            ; a value as a number cell
FOR_LIM:        equ BV + 279            ; the cells of a FOR being begun: its end
FOR_STP:        equ BV + 283            ; and its step
ARITH_OP:       equ BV + 287            ; the operator arith works

FOR_DEPTH:      equ 12                  ; frames: variable, limit (a cell), step
FOR_STACK:      equ BV + 288            ; (a cell), line, text
FOR_FRAME:      equ 2 + 2 * CELL + 4
FOR_LINE:       equ 2 + 2 * CELL        ; where a frame keeps its line
        if FOR_DEPTH * FOR_FRAME > 255
        ds -1                           ; NEXT tells an empty stack by the low byte
        endif
GOSUB_DEPTH:    equ 24                  ; frames: line, text
GOSUB_STACK:    equ FOR_STACK + FOR_DEPTH * FOR_FRAME
BAS_LINE_MAX:   equ 250                 ; characters of a typed line
TOKBUF:         equ GOSUB_STACK + GOSUB_DEPTH * 4   ; the typed line, tokenized,
TOKBUF_SIZE:    equ BAS_LINE_MAX + 6                ; with a program line's header
        if TOKBUF_SIZE < 256
TOK_LIMIT:      equ TOKBUF_SIZE                     ; a stored line's length is a byte
        else
TOK_LIMIT:      equ 255
        endif
NUM_SIZE:       equ 5                               ; a value before a number's digits
TMP_AREA:       equ TOKBUF + TOKBUF_SIZE            ; texts made by one statement
BAS_LINE:       equ TMP_AREA            ; the line typed at the prompt, until it runs
PROG_START:     equ 0x4900              ; recordings on tape start there
TMP_END:        equ PROG_START
        if TMP_END - TMP_AREA < 2 * 256 + 64
        ds -1                           ; room for two whole texts and more
        endif

STR_HEADS:      equ 26                  ; empty A$ to Z$
MEM_TOP_64K:    equ 0xE000              ; the device page is not program memory
