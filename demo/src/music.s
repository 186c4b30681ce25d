; music.s - the tune, the instruments, the sound effects and the samples.
;
; The tune ("Meadow Run", 8 bars in A minor: Am F C G, twice) loops on
; all five channels: lead on pulse 1, arpeggios on pulse 2, bass on the
; triangle, hi-hat and snare on the noise channel, bass drum samples on the
; delta-modulation channel.  One bar is 112 frames (a sixteenth = 7 frames).

.include "globals.inc"

; ---- Notes -----------------------------------------------------------------
; Note numbers index the period tables; N_A4 is 440 Hz on the pulses.
; The triangle sounds an octave lower than a pulse given the same period.
N_A1 = 0
N_AS1 = 1
N_B1 = 2
N_C2 = 3
N_CS2 = 4
N_D2 = 5
N_DS2 = 6
N_E2 = 7
N_F2 = 8
N_FS2 = 9
N_G2 = 10
N_GS2 = 11
N_A2 = 12
N_AS2 = 13
N_B2 = 14
N_C3 = 15
N_CS3 = 16
N_D3 = 17
N_DS3 = 18
N_E3 = 19
N_F3 = 20
N_FS3 = 21
N_G3 = 22
N_GS3 = 23
N_A3 = 24
N_AS3 = 25
N_B3 = 26
N_C4 = 27
N_CS4 = 28
N_D4 = 29
N_DS4 = 30
N_E4 = 31
N_F4 = 32
N_FS4 = 33
N_G4 = 34
N_GS4 = 35
N_A4 = 36
N_AS4 = 37
N_B4 = 38
N_C5 = 39
N_CS5 = 40
N_D5 = 41
N_DS5 = 42
N_E5 = 43
N_F5 = 44
N_FS5 = 45
N_G5 = 46
N_GS5 = 47
N_A5 = 48
N_AS5 = 49
N_B5 = 50
N_C6 = 51
N_CS6 = 52
N_D6 = 53
N_DS6 = 54
N_E6 = 55
N_F6 = 56
N_FS6 = 57
N_G6 = 58
N_GS6 = 59
N_A6 = 60
N_AS6 = 61
N_B6 = 62
N_C7 = 63
N_CS7 = 64
N_D7 = 65
N_DS7 = 66
N_E7 = 67
N_F7 = 68
N_FS7 = 69
N_G7 = 70
N_GS7 = 71

; Stream commands (see sound.s)
.define LEN(frames) ($80 | (frames))
INST = $C0
LOOP = $FF
REST = NOTE_REST

L16 = LEN(7)
L8  = LEN(14)
L4  = LEN(28)
L2  = LEN(56)

.segment "MUSIC"

; Timer periods for the pulses: 1789773 / (16 * frequency) - 1.
period_lo:
        .byte $F1,$7F,$13,$AD,$4D,$F3,$9D,$4C,$00,$B8,$74,$34
        .byte $F8,$BF,$89,$56,$26,$F9,$CE,$A6,$80,$5C,$3A,$1A
        .byte $FB,$DF,$C4,$AB,$93,$7C,$67,$52,$3F,$2D,$1C,$0C
        .byte $FD,$EF,$E1,$D5,$C9,$BD,$B3,$A9,$9F,$96,$8E,$86
        .byte $7E,$77,$70,$6A,$64,$5E,$59,$54,$4F,$4B,$46,$42
        .byte $3F,$3B,$38,$34,$31,$2F,$2C,$29,$27,$25,$23,$21
period_hi:
        .byte $07,$07,$07,$06,$06,$05,$05,$05,$05,$04,$04,$04
        .byte $03,$03,$03,$03,$03,$02,$02,$02,$02,$02,$02,$02
        .byte $01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$01
        .byte $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
        .byte $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
        .byte $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00

; ---- Instruments ---------------------------------------------------------------
; 0 lead, 1 pluck, 2 hi-hat, 3 snare.  Duty cycle bits for the pulses.
inst_duty:
        .byte $80, $40, $00, $00
inst_env_lo:
        .byte <env_lead, <env_pluck, <env_hat, <env_snare
inst_env_hi:
        .byte >env_lead, >env_pluck, >env_hat, >env_snare

; Volume per frame; $FF holds the previous level.
env_lead:  .byte 11, 12, 11, 10, 10, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, $FF
env_pluck: .byte 9, 7, 6, 5, 4, 4, 3, 3, 2, 2, 2, 1, $FF
env_hat:   .byte 6, 4, 2, 1, 0, $FF
env_snare: .byte 11, 9, 7, 5, 4, 3, 2, 1, 0, $FF

; Drums on the noise channel: instrument and period (bit 7: metallic mode).
drum_inst:   .byte 2, 3                 ; 0 hi-hat, 1 snare
drum_period: .byte $01, $07

; ---- The tune ------------------------------------------------------------------
song_lo: .byte <song_sq1, <song_sq2, <song_tri, <song_noise, <song_dmc
song_hi: .byte >song_sq1, >song_sq2, >song_tri, >song_noise, >song_dmc

song_sq1:
        .byte INST | 0
        .byte L8, N_E5, N_A4, N_C5, N_E5, N_D5, N_C5, L4, N_B4          ; Am
        .byte L4, N_A4, L8, N_C5, N_A4, L4, N_F4, N_A4                  ; F
        .byte L8, N_G4, N_C5, N_E5, N_G5, L4, N_E5, N_D5                ; C
        .byte L8, N_D5, N_B4, L4, N_G4, L8, N_B4, N_D5, L4, REST        ; G
        .byte L4, N_A5, L8, N_G5, N_E5, L4, N_C5, N_E5                  ; Am
        .byte L8, N_F5, N_E5, N_C5, N_A4, L2, N_C5                      ; F
        .byte L8, N_E5, N_G5, L4, N_C6, L8, N_B5, N_G5, L4, N_E5        ; C
        .byte L4, N_D5, N_B4, L8, N_G4, N_A4, L4, N_B4                  ; G
        .byte LOOP
        .addr song_sq1

; Broken chords, eighth notes: low, middle, high, middle.
.macro ARPEGGIO low, mid, high
        .byte low, mid, high, mid, low, mid, high, mid
.endmacro

song_sq2:
        .byte INST | 1, L8
.repeat 2
        ARPEGGIO N_A3, N_C4, N_E4       ; Am
        ARPEGGIO N_F3, N_A3, N_C4       ; F
        ARPEGGIO N_G3, N_C4, N_E4       ; C
        ARPEGGIO N_G3, N_B3, N_D4       ; G
.endrepeat
        .byte LOOP
        .addr song_sq2

; Root, root, octave, root ... (sounds an octave below the note names).
.macro BASS_BAR root, octave
        .byte root, root, octave, root, root, root, octave, root
.endmacro

song_tri:
        .byte L8
        BASS_BAR N_A3, N_A4             ; Am
        BASS_BAR N_F3, N_F4             ; F
        BASS_BAR N_C4, N_C5             ; C
        BASS_BAR N_G3, N_G4             ; G
        .byte LOOP
        .addr song_tri

HAT   = 0
SNARE = 1
song_noise:
        .byte L8, HAT, HAT, SNARE, HAT, HAT, HAT, SNARE, HAT
        .byte LOOP
        .addr song_noise

KICK = 0
song_dmc:
        .byte L4, KICK, REST, KICK, L8, REST, KICK
        .byte LOOP
        .addr song_dmc

; ---- Samples -----------------------------------------------------------------------
; Address register value = (address - $C000) / 64, length register value =
; (bytes - 1) / 16, rate index 0-15.
sample_addr: .byte <((kick_sample - $C000) / 64), <((crash_sample - $C000) / 64)
sample_len:  .byte (kick_end - kick_sample - 1) / 16, (crash_end - crash_sample - 1) / 16
sample_rate: .byte $08, $0F             ; 9.4 kHz, 33.1 kHz

; ---- Sound effects -------------------------------------------------------------------
; Channel of each effect: 0/1 pulses, 2 triangle, 3 noise, 4 samples.
sfx_channel: .byte 1, 0, 2, 3, 4, 0
sfx_data_lo: .byte <sfx_jump, <sfx_gem, <sfx_land, <sfx_hit, <sfx_crash, <sfx_start
sfx_data_hi: .byte >sfx_jump, >sfx_gem, >sfx_land, >sfx_hit, >sfx_crash, >sfx_start

KEEP = $FF                      ; period high byte: leave the period alone

; Jump: C4, then the sweep unit raises the pitch (period - period/16 every
; third half-frame) while the volume falls.
sfx_jump:
        .byte %10101100                 ; sweep on, period 2, negate, shift 4
        .byte 12
        .byte $BC, $AA, $01             ; 50% duty, volume 12, C4
        .byte $BC, $00, KEEP
        .byte $BB, $00, KEEP
        .byte $BA, $00, KEEP
        .byte $B9, $00, KEEP
        .byte $B8, $00, KEEP
        .byte $B7, $00, KEEP
        .byte $B6, $00, KEEP
        .byte $B5, $00, KEEP
        .byte $B4, $00, KEEP
        .byte $B2, $00, KEEP
        .byte $B0, $00, KEEP

; Gem: E5 G#5 B5 E6, quick and bright (25% duty).
sfx_gem:
        .byte $08, 14
        .byte $7C, $A9, $00, $7B, $A9, $00, $7A, $A9, $00      ; E5
        .byte $7C, $86, $00, $7B, $86, $00, $7A, $86, $00      ; G#5
        .byte $7C, $70, $00, $7B, $70, $00                     ; B5
        .byte $7C, $54, $00, $7A, $54, $00, $78, $54, $00      ; E6
        .byte $76, $54, $00, $73, $54, $00, $70, $54, $00

; Landing: a short falling thump on the triangle.
sfx_land:
        .byte $00, 6
        .byte $FF, $00, $02
        .byte $FF, $80, $02
        .byte $FF, $00, $03
        .byte $FF, $80, $03
        .byte $FF, $00, $04
        .byte $80, $00, $00             ; silence

; Hit: a loud noise burst falling in pitch.
sfx_hit:
        .byte $00, 20
        .byte $3F, $04, $08, $3F, $05, $08, $3E, $06, $08, $3D, $07, $08
        .byte $3C, $08, $08, $3B, $09, $08, $3A, $0A, $08, $39, $0A, $08
        .byte $38, $0B, $08, $37, $0B, $08, $36, $0C, $08, $35, $0C, $08
        .byte $34, $0D, $08, $33, $0D, $08, $32, $0E, $08, $32, $0E, $08
        .byte $31, $0F, $08, $31, $0F, $08, $31, $0F, $08, $30, $0F, $08

; Crash: sample 1.
sfx_crash:
        .byte 1

; Start: C5 E5 G5 C6 fanfare.
sfx_start:
        .byte $08, 16
        .byte $BC, $D5, $00, $BA, $D5, $00, $B8, $D5, $00      ; C5
        .byte $BC, $A9, $00, $BA, $A9, $00, $B8, $A9, $00      ; E5
        .byte $BC, $8E, $00, $BA, $8E, $00, $B8, $8E, $00      ; G5
        .byte $BC, $6A, $00, $BB, $6A, $00, $BA, $6A, $00      ; C6
        .byte $B8, $6A, $00, $B6, $6A, $00, $B3, $6A, $00
        .byte $B0, $6A, $00

; ---- Delta-modulation samples (at $C000 and up, on 64-byte steps) --------------------
; One bit per step: 1 raises the output by 2, 0 lowers it; least significant
; bit first.  Both start and end near the middle level (64).
.segment "SAMPLES"

; Bass drum: a sine falling from 150 Hz to 50 Hz, dying away (129 bytes).
kick_sample:
        .byte $FF,$FF,$07,$00,$00,$00,$40,$FF,$FF,$FF,$FF,$01
        .byte $00,$00,$00,$54,$EF,$FF,$FF,$FF,$56,$09,$02,$00
        .byte $20,$24,$B5,$EE,$FB,$DF,$EF,$AD,$95,$24,$82,$40
        .byte $08,$91,$4A,$6B,$DB,$BB,$F7,$6E,$D7,$AA,$2A,$49
        .byte $22,$22,$12,$49,$A9,$AA,$DA,$DA,$6D,$B7,$6D,$5B
        .byte $AB,$AA,$4A,$49,$49,$92,$24,$29,$A5,$AA,$AA,$56
        .byte $5B,$5B,$DB,$DA,$5A,$AB,$AA,$AA,$4A,$A5,$94,$94
        .byte $52,$4A,$A9,$4A,$55,$AB,$5A,$AD,$D6,$5A,$AB,$B5
        .byte $AA,$55,$55,$95,$AA,$54,$2A,$A5,$52,$A9,$52,$55
        .byte $55,$55,$D5,$AA,$55,$AB,$55,$AB,$56,$D5,$AA,$AA
        .byte $4A,$55,$A5,$4A,$95,$AA,$54,$A5,$AA
kick_end:

.align 64
; Crash: decaying noise (257 bytes).
crash_sample:
        .byte $29,$07,$55,$0C,$DB,$4C,$4F,$A9,$AA,$B4,$E5,$35
        .byte $DC,$97,$06,$8E,$77,$EB,$64,$86,$AA,$5C,$4D,$D1
        .byte $55,$0D,$68,$DB,$EA,$7A,$30,$EA,$99,$D1,$1C,$EE
        .byte $49,$22,$CA,$98,$63,$E1,$57,$2A,$D2,$6F,$60,$AD
        .byte $D5,$6A,$0A,$C2,$6D,$DB,$59,$6E,$61,$F4,$58,$A7
        .byte $3C,$42,$B2,$CA,$71,$19,$A9,$75,$CF,$6C,$52,$F3
        .byte $23,$6B,$A2,$79,$5C,$1A,$8A,$C1,$C6,$37,$33,$5F
        .byte $02,$B8,$6A,$81,$9B,$18,$EE,$1E,$43,$F2,$DA,$47
        .byte $27,$18,$7D,$5F,$B4,$DA,$C5,$7A,$10,$0E,$93,$17
        .byte $8F,$13,$D4,$70,$BC,$FE,$04,$61,$75,$EF,$C0,$05
        .byte $6D,$11,$79,$BA,$3D,$A3,$B9,$5A,$94,$74,$24,$B6
        .byte $E2,$88,$FC,$D0,$4E,$E6,$2E,$81,$51,$5A,$FA,$DB
        .byte $0D,$D2,$8E,$8A,$F6,$A7,$06,$F8,$83,$CC,$68,$DB
        .byte $AB,$05,$2D,$64,$99,$BA,$02,$F7,$61,$5D,$33,$A7
        .byte $7E,$52,$46,$D6,$58,$4C,$C3,$99,$D3,$27,$CE,$28
        .byte $91,$B2,$CD,$98,$26,$B3,$0F,$D9,$D5,$51,$CD,$41
        .byte $CB,$27,$D9,$33,$68,$33,$76,$D1,$B0,$4C,$2E,$BA
        .byte $DC,$EA,$4C,$A0,$F4,$D1,$A4,$E6,$9D,$50,$3A,$95
        .byte $2A,$87,$DD,$4F,$58,$2B,$E7,$66,$71,$43,$8C,$34
        .byte $DB,$92,$5A,$D3,$71,$46,$46,$96,$55,$75,$E2,$F8
        .byte $D0,$54,$75,$B5,$8C,$71,$88,$A7,$2D,$ED,$C8,$A5
        .byte $8B,$72,$3E,$E0,$27
crash_end:
