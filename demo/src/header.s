; header.s - cartridge header and the processor's interrupt vectors.

.include "globals.inc"

; NES 2.0 header: board 0 (no bank switching), 32 KB program ROM,
; 8 KB character ROM, 8 KB of battery-backed work RAM at $6000 (the best
; score is kept there), NTSC console.
.segment "HEADER"
        .byte "NES", $1A
        .byte 2                 ; program ROM: 2 x 16 KB
        .byte 1                 ; character ROM: 1 x 8 KB
        .byte %00000011         ; board 0 (low nibble), battery (bit 1),
                                ; vertical mirroring: the two nametables sit
                                ; side by side, which is what a horizontally
                                ; scrolling game wants
        .byte %00001000         ; board 0 (middle nibble), bits 2-3 = %10: NES 2.0
        .byte $00               ; board number bits 8-11, sub-board 0
        .byte $00               ; ROM size high bits
        .byte $70               ; work RAM: 64 << 7 = 8192 bytes, all battery-backed
        .byte $00               ; no character RAM
        .byte $00               ; timing: NTSC
        .byte $00               ; no arcade or extended console type
        .byte $00               ; no miscellaneous ROMs
        .byte $01               ; default input device: standard controllers

.segment "VECTORS"
        .addr nmi_handler       ; $FFFA: start of vertical blank
        .addr reset_handler     ; $FFFC: power-on and reset
        .addr irq_handler       ; $FFFE: IRQ (the sample-end interrupt) and BRK
