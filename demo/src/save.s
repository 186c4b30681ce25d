; save.s - the save area in the cartridge's work RAM ($6000-$7FFF).
;
; The RAM keeps its contents across a reset (and, on a cartridge with a
; battery, across power-off).  A signature and a checksum tell a real save
; from whatever the RAM held at power-on; anything else is formatted.

.include "globals.inc"

.segment "SAVE"
save_magic:  .res 8             ; "KESTROVA"
save_hi:     .res 5             ; high score digits
save_plays:  .res 2             ; games started, 16 bits
save_check:  .res 1             ; $A5 + sum of save_hi and save_plays
SAVE_DATA_SIZE = 7              ; save_hi .. save_plays

.segment "RODATA"
magic:       .byte "KESTROVA"
default_hi:  .byte 0, 0, 5, 0, 0        ; 00500

.segment "CODE"

; Loads the high score from the save area, formatting it first if it is
; not valid.
.proc save_load
        ldx #7
@magic:
        lda save_magic,x
        cmp magic,x
        bne format
        dex
        bpl @magic
        jsr checksum
        cmp save_check
        bne format
        ldx #4
@digit:
        lda save_hi,x
        cmp #10
        bcs format
        sta hi_score,x
        dex
        bpl @digit
        rts
.endproc

.proc format
        ldx #4
@digit:
        lda default_hi,x
        sta save_hi,x
        sta hi_score,x
        dex
        bpl @digit
        lda #0
        sta save_plays
        sta save_plays+1
        ldx #7
@magic:
        lda magic,x
        sta save_magic,x
        dex
        bpl @magic
        jmp seal
.endproc

; Stores hi_score in the save area.
.proc save_store
        ldx #4
@digit:
        lda hi_score,x
        sta save_hi,x
        dex
        bpl @digit
        jmp seal
.endproc

; Counts one more game started.
.proc save_count_play
        inc save_plays
        bne seal
        inc save_plays+1
        ; fall through
.endproc

; Writes the checksum after a change.
.proc seal
        jsr checksum
        sta save_check
        rts
.endproc

; A = checksum of the save data.
.proc checksum
        lda #$A5
        ldx #0
@byte:
        clc
        adc save_hi,x
        inx
        cpx #SAVE_DATA_SIZE
        bne @byte
        rts
.endproc
