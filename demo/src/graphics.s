; graphics.s - palettes, screen text, terrain table and the character ROM.
;
; Tiles are drawn as strings, one character per pixel:
;   '.' colour 0 (transparent / backdrop), '1' '2' '3' colours 1-3
; and turned into the two bit planes of the character ROM by the macros below.

.include "globals.inc"
.include "tiles.inc"

.linecont +                     ; lets tile art span several lines

; ---- Pixel-art macros ----------------------------------------------------

; One bit-plane byte: 8 pixels of `row` starting at character `first`.
.macro PLANE_BYTE row, first, plane
  .scope
    acc .set 0
    .repeat 8, i
      ch .set .strat(row, first + i)
      .if ch = '1'
        val .set 1
      .elseif ch = '2'
        val .set 2
      .elseif ch = '3'
        val .set 3
      .else
        val .set 0
      .endif
      acc .set acc | (((val >> plane) & 1) << (7 - i))
    .endrepeat
    .byte acc
  .endscope
.endmacro

; One 8x8 tile from 8 strings of 8 pixels (`first` picks a column of wider art).
.macro TILE_AT first, r0, r1, r2, r3, r4, r5, r6, r7
  .repeat 2, plane
    PLANE_BYTE r0, first, plane
    PLANE_BYTE r1, first, plane
    PLANE_BYTE r2, first, plane
    PLANE_BYTE r3, first, plane
    PLANE_BYTE r4, first, plane
    PLANE_BYTE r5, first, plane
    PLANE_BYTE r6, first, plane
    PLANE_BYTE r7, first, plane
  .endrepeat
.endmacro

.macro TILE r0, r1, r2, r3, r4, r5, r6, r7
  .assert .strlen(r0) = 8 && .strlen(r1) = 8 && .strlen(r2) = 8 && .strlen(r3) = 8 && .strlen(r4) = 8 && .strlen(r5) = 8 && .strlen(r6) = 8 && .strlen(r7) = 8, error, "tile rows must be 8 pixels wide"
  TILE_AT 0, r0, r1, r2, r3, r4, r5, r6, r7
.endmacro

; A 16x16 character from 16 strings of 16 pixels: four tiles, TL TR BL BR.
.macro META16 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15
  .assert .strlen(r0) = 16 && .strlen(r1) = 16 && .strlen(r2) = 16 && .strlen(r3) = 16, error, "rows must be 16 pixels wide"
  .assert .strlen(r4) = 16 && .strlen(r5) = 16 && .strlen(r6) = 16 && .strlen(r7) = 16, error, "rows must be 16 pixels wide"
  .assert .strlen(r8) = 16 && .strlen(r9) = 16 && .strlen(r10) = 16 && .strlen(r11) = 16, error, "rows must be 16 pixels wide"
  .assert .strlen(r12) = 16 && .strlen(r13) = 16 && .strlen(r14) = 16 && .strlen(r15) = 16, error, "rows must be 16 pixels wide"
  TILE_AT 0, r0, r1, r2, r3, r4, r5, r6, r7
  TILE_AT 8, r0, r1, r2, r3, r4, r5, r6, r7
  TILE_AT 0, r8, r9, r10, r11, r12, r13, r14, r15
  TILE_AT 8, r8, r9, r10, r11, r12, r13, r14, r15
.endmacro

; Font glyph: white (colour 3) on the black status background (colour 1).
; Rows are 5 pixels wide, given as the low 5 bits; row 8 is left blank.
.macro GLYPH r0, r1, r2, r3, r4, r5, r6
  .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
  .byte r0 << 2, r1 << 2, r2 << 2, r3 << 2, r4 << 2, r5 << 2, r6 << 2, 0
.endmacro

; Pads the pattern table up to tile number n.
.macro AT_TILE table, n
  .assert (* - table) <= (n) * 16, error, "tiles overlap"
  .res (n) * 16 - (* - table)
.endmacro

; A status-bar line: exactly 32 characters.
.macro LINE32 text
  .assert .strlen(text) = 32, error, "status lines are 32 characters"
  .byte text
.endmacro

; =========================================================================
.segment "RODATA"

palette_data:
        ; background
        .byte $21, $30, $10, $1A        ; 0 sky: white, grey, leaf green
        .byte $21, $17, $07, $2A        ; 1 ground: brown, dark brown, grass green
        .byte $21, $30, $10, $1A        ; 2 (same as 0)
        .byte $21, $0F, $16, $30        ; 3 status bar: black, red, white
        ; sprites
        .byte $21, $27, $30, $0F        ; 0 Kes: orange, white, black
        .byte $21, $14, $24, $0F        ; 1 thorn ball: purple, pink, black
        .byte $21, $2C, $30, $1C        ; 2 gem: cyan, white, deep cyan
        .byte $21, $0F, $00, $30        ; 3 birds: black, grey, white

; Rows 0-3 of the left nametable.  Digits are filled in every frame.
status_rows:
        .res 32, TILE_FILL
        LINE32 " SCORE 00000  HI 00000  LIVES 3 "
        LINE32 "                                "
        .res 32, TILE_BORDER

msg_title:    LINE32 "    KESTROVA       PUSH START   "
msg_play:     LINE32 "  A JUMP  B RUN  SELECT SHAKE   "
msg_paused:   LINE32 "             PAUSED             "
msg_over:     LINE32 "    GAME OVER      PUSH START   "
msg_new_high: LINE32 "  NEW HIGH SCORE   PUSH START   "

; Attributes: rows 0-3 status palette, 4-23 sky, 24-29 ground.
attribute_data:
        .res 8, %11111111
        .res 40, %00000000
        .res 16, %01010101

; One byte per group of 8 columns (see build_column in main.s):
;   bit 7 cloud, bits 5-6 cloud height, bits 3-4 ground feature.
terrain_segments:
        .byte $00, $88, $B0, $08, $C0, $18, $00, $F0
        .byte $10, $A8, $08, $D8, $00, $90, $E8, $00
        .byte $98, $10, $C8, $08, $00, $B8, $18, $80
        .byte $08, $E0, $10, $00, $D0, $18, $A8, $08

; =========================================================================
.segment "CHARS"

; ---- Background pattern table ($0000) -----------------------------------
bg_table:
        TILE "........", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........"                 ; $00 sky
        TILE "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111"                 ; $01 solid black
        TILE "33333333", \
             "22222222", \
             "22222222", \
             "22222222", \
             "22222222", \
             "22222222", \
             "22222222", \
             "11111111"                 ; $02 status border

        AT_TILE bg_table, ' '
        GLYPH $00, $00, $00, $00, $00, $00, $00     ; space
        GLYPH $04, $04, $04, $04, $04, $00, $04     ; !
        AT_TILE bg_table, '-'
        GLYPH $00, $00, $00, $1F, $00, $00, $00     ; -
        AT_TILE bg_table, '0'
        GLYPH $0E, $11, $13, $15, $19, $11, $0E     ; 0
        GLYPH $04, $0C, $04, $04, $04, $04, $0E     ; 1
        GLYPH $0E, $11, $01, $02, $04, $08, $1F     ; 2
        GLYPH $1F, $02, $04, $02, $01, $11, $0E     ; 3
        GLYPH $02, $06, $0A, $12, $1F, $02, $02     ; 4
        GLYPH $1F, $10, $1E, $01, $01, $11, $0E     ; 5
        GLYPH $06, $08, $10, $1E, $11, $11, $0E     ; 6
        GLYPH $1F, $01, $02, $04, $08, $08, $08     ; 7
        GLYPH $0E, $11, $11, $0E, $11, $11, $0E     ; 8
        GLYPH $0E, $11, $11, $0F, $01, $02, $0C     ; 9
        AT_TILE bg_table, 'A'
        GLYPH $0E, $11, $11, $1F, $11, $11, $11     ; A
        GLYPH $1E, $11, $11, $1E, $11, $11, $1E     ; B
        GLYPH $0E, $11, $10, $10, $10, $11, $0E     ; C
        GLYPH $1C, $12, $11, $11, $11, $12, $1C     ; D
        GLYPH $1F, $10, $10, $1E, $10, $10, $1F     ; E
        GLYPH $1F, $10, $10, $1E, $10, $10, $10     ; F
        GLYPH $0E, $11, $10, $17, $11, $11, $0F     ; G
        GLYPH $11, $11, $11, $1F, $11, $11, $11     ; H
        GLYPH $0E, $04, $04, $04, $04, $04, $0E     ; I
        GLYPH $07, $02, $02, $02, $02, $12, $0C     ; J
        GLYPH $11, $12, $14, $18, $14, $12, $11     ; K
        GLYPH $10, $10, $10, $10, $10, $10, $1F     ; L
        GLYPH $11, $1B, $15, $15, $11, $11, $11     ; M
        GLYPH $11, $11, $19, $15, $13, $11, $11     ; N
        GLYPH $0E, $11, $11, $11, $11, $11, $0E     ; O
        GLYPH $1E, $11, $11, $1E, $10, $10, $10     ; P
        GLYPH $0E, $11, $11, $11, $15, $12, $0D     ; Q
        GLYPH $1E, $11, $11, $1E, $14, $12, $11     ; R
        GLYPH $0F, $10, $10, $0E, $01, $01, $1E     ; S
        GLYPH $1F, $04, $04, $04, $04, $04, $04     ; T
        GLYPH $11, $11, $11, $11, $11, $11, $0E     ; U
        GLYPH $11, $11, $11, $11, $11, $0A, $04     ; V
        GLYPH $11, $11, $11, $15, $15, $15, $0A     ; W
        GLYPH $11, $11, $0A, $04, $0A, $11, $11     ; X
        GLYPH $11, $11, $11, $0A, $04, $04, $04     ; Y
        GLYPH $1F, $01, $02, $04, $08, $10, $1F     ; Z

        AT_TILE bg_table, TILE_CLOUD_TL
        ; Cloud, 3x2 tiles (palette 0: 1 white, 2 grey)
        TILE "........", \
             "........", \
             ".....111", \
             "...11111", \
             "..111111", \
             ".1111111", \
             ".1111111", \
             "11111111"                 ; $80 top left
        TILE "..1111..", \
             ".111111.", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111", \
             "11111111"                 ; $81 top middle
        TILE "........", \
             "........", \
             "11......", \
             "1111....", \
             "11111...", \
             "111111..", \
             "1111111.", \
             "11111111"                 ; $82 top right
        TILE "11111111", \
             "11111111", \
             ".1111111", \
             ".1112222", \
             "..222222", \
             "........", \
             "........", \
             "........"                 ; $83 bottom left
        TILE "11111111", \
             "11111111", \
             "11111111", \
             "22211122", \
             "22222222", \
             "........", \
             "........", \
             "........"                 ; $84 bottom middle
        TILE "11111111", \
             "11111111", \
             "1111111.", \
             "2221111.", \
             "222222..", \
             "........", \
             "........", \
             "........"                 ; $85 bottom right
        ; Bush, 2 tiles (palette 0: 3 green, 1 white flowers)
        TILE "........", \
             "....33..", \
             "..3333.3", \
             ".3331333", \
             ".3333333", \
             "33333333", \
             "33333133", \
             "33333333"                 ; $86 bush left
        TILE "........", \
             "..33....", \
             "33333...", \
             "3313333.", \
             "33333333", \
             "33333333", \
             "31333333", \
             "33333333"                 ; $87 bush right
        ; Stone pillar (palette 0: 1 white, 2 grey)
        TILE "22222222", \
             "21111112", \
             "22222222", \
             ".211112.", \
             ".211112.", \
             ".211112.", \
             ".211112.", \
             ".211112."                 ; $88 pillar top
        TILE ".211112.", \
             ".211112.", \
             ".211122.", \
             ".211112.", \
             ".211112.", \
             ".221112.", \
             ".211112.", \
             ".211112."                 ; $89 pillar
        ; Ground (palette 1: 1 brown, 2 dark brown, 3 green)
        TILE "33333333", \
             "33333333", \
             "13331333", \
             "11311131", \
             "11111111", \
             "12111121", \
             "11111111", \
             "11121111"                 ; $8A grass
        TILE "11111111", \
             "11211111", \
             "11111121", \
             "11111111", \
             "12111111", \
             "11111211", \
             "11111111", \
             "21111111"                 ; $8B dirt
        TILE "11111111", \
             "11111211", \
             "12111111", \
             "11111111", \
             "11112111", \
             "11111111", \
             "21111121", \
             "11111111"                 ; $8C dirt, other stones
        AT_TILE bg_table, 256

; ---- Sprite pattern table ($1000) ---------------------------------------
spr_table:
        TILE "11111111", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........", \
             "........"                 ; $00 sprite 0: one opaque line

        ; Kes (palette 0: 1 orange, 2 white, 3 black), facing right
        META16 "................", \
               ".....33333......", \
               "....3111113.....", \
               "...311111113....", \
               "..311111123133..", \
               "..311111122133..", \
               ".311111111111333", \
               ".311221111113...", \
               ".312222111113...", \
               ".312222112223...", \
               ".311221122223...", \
               "..3111122223....", \
               "...311111113....", \
               "....3333333.....", \
               ".....3...3......", \
               "....33..33......"       ; $01 standing
        META16 "................", \
               ".....33333......", \
               "....3111113.....", \
               "...311111113....", \
               "..311111123133..", \
               "..311111122133..", \
               ".311111111111333", \
               ".311221111113...", \
               ".312222111113...", \
               ".312222112223...", \
               ".311221122223...", \
               "..3111122223....", \
               "...311111113....", \
               "....3333333.....", \
               "....3.....3.....", \
               "...33......33..."       ; $05 running
        META16 "................", \
               ".....33333......", \
               "..3.3111113.....", \
               ".323311111113...", \
               ".3223111123133..", \
               ".32223111122133.", \
               ".322221111111333", \
               ".322221111113...", \
               "..32221111113...", \
               "...3311112223...", \
               "....3111122223..", \
               "....3111122223..", \
               "....311111113...", \
               ".....3333333....", \
               "......3.3.......", \
               "......3.3......."       ; $09 jumping, wings up

        ; Thorn ball (palette 1: 1 purple, 2 pink, 3 black)
        META16 ".......3........", \
               "..3....3....3...", \
               "...3..333..3....", \
               "....33111333....", \
               "...3111111113...", \
               "..312211111113..", \
               ".3122111111113..", \
               "3311111111111333", \
               "..311111111113..", \
               "..311111111113..", \
               "...31111111113..", \
               "....311111113...", \
               "...3.3311133.3..", \
               "..3....333...3..", \
               ".......3........", \
               "................"       ; $0D

        ; Gem (palette 2: 1 cyan, 2 white, 3 deep cyan)
        TILE "...3....", \
             "..323...", \
             ".32113..", \
             "3211113.", \
             ".31113..", \
             "..313...", \
             "...3....", \
             "........"                 ; $11

        ; Bird (palette 3: 1 black)
        TILE "1......1", \
             "11....11", \
             ".11..11.", \
             "..1111..", \
             "...11...", \
             "........", \
             "........", \
             "........"                 ; $12 wings up
        TILE "........", \
             "........", \
             "...11...", \
             "..1111..", \
             ".11..11.", \
             "11....11", \
             "1......1", \
             "........"                 ; $13 wings down
        AT_TILE spr_table, 256
