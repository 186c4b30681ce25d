; main.s - start-up, the frame interrupt and the game itself.
;
; Kestrova demo: Kes runs right over an endless meadow.  Jump (A) over the
; rolling thorn balls, collect the blinking gems, run faster with B.
; Select toggles the earthquake (screen shake), Start pauses.
;
; Screen layout
;   scanlines  0-31   status bar (nametable $2000 rows 0-3, never scrolls)
;   scanline  28      sprite 0 meets the bar: the playfield scroll is set here
;   scanlines 32-239  playfield (rows 4-29 of both nametables, scrolls sideways)
;
; Frame sequence
;   NMI:  sprite DMA, one new playfield column, status digits, message line,
;         scroll for the status bar, wait for the sprite-0 hit, playfield
;         scroll, then the sound engine.
;   main: read the pad, run the game for one frame, build the next sprite
;         page and tell the NMI it may upload (nmi_ready).

.include "hw.inc"
.include "globals.inc"
.include "tiles.inc"

; ---- Tuning -------------------------------------------------------------
GROUND_Y      = 176     ; top line of a 16-pixel character standing on the grass
LEFT_EDGE     = 8       ; Kes may not walk into the clipped left column
SCROLL_EDGE   = 120     ; past this x the camera moves instead of Kes
JUMP_SPEED    = $FB00   ; -5.0 pixels per frame (8.8 fixed point)
SHORT_HOP     = $FE     ; releasing A early caps the rise at -2.0
GRAVITY       = $0040   ; +0.25 pixels per frame per frame
MAX_FALL      = 4
START_LIVES   = 3
INVULN_FRAMES = 120     ; blinking grace period after a hit
HIT_SHAKE     = 24      ; frames of screen shake after a hit

SPLIT_Y       = 27      ; sprite 0 shows on scanline 28, inside the border row
SPLIT_X       = 96

NUM_ENEMIES   = 2
NUM_GEMS      = 4
NUM_BIRDS     = 10      ; ten sprites on one line: more than the hardware shows

STATE_TITLE   = 0
STATE_PLAY    = 1
STATE_OVER    = 2

PLAYFIELD_ROWS = 26     ; rows 4-29 are streamed a column at a time

; ---- Variables ----------------------------------------------------------
.segment "ZEROPAGE"
nmi_ready:      .res 1  ; 1: the frame is complete, the NMI may upload it
frame_done:     .res 1  ; set by the NMI, cleared by the main loop
frame_count:    .res 1
split_on:       .res 1  ; rendering is on: do the status bar split
ctrl_base:      .res 1  ; PPUCTRL bits every write keeps (NMI enable, sprite table)
ppu_mask:       .res 1  ; PPUMASK value written each frame
split_x:        .res 1  ; playfield scroll used by the NMI ...
split_ctrl:     .res 1  ; ... and the nametable select that goes with it
next_split_x:   .res 1  ; the same, as prepared by the game for the next frame
next_split_ctrl:.res 1
col_pending:    .res 1  ; a playfield column waits in col_buf
col_addr:       .res 2  ; its nametable address (top of row 4)
msg_pending:    .res 1  ; a new message line waits at msg_ptr
msg_ptr:        .res 2

pad:            .res 1  ; buttons held (BTN_* bits)
pad_prev:       .res 1
pad_new:        .res 1  ; buttons pressed this frame
pad_tmp:        .res 1

tmp0:           .res 1
tmp1:           .res 1
tmp2:           .res 1
tmp3:           .res 1

rng_lo:         .res 1
rng_hi:         .res 1

; sprite building
oam_idx:        .res 1  ; next free byte in oam_buf (0 = full)
spr_x:          .res 1
spr_y:          .res 1
spr_tile:       .res 1
spr_attr:       .res 1
m_x:            .res 1  ; 16x16 character: left edge, top line, first tile, attributes
m_y:            .res 1
m_tile:         .res 1
m_attr:         .res 1
m_col:          .res 1
m_row:          .res 1

; game
state:          .res 1
paused:         .res 1
shake_mode:     .res 1  ; toggled by Select
shake_timer:    .res 1  ; counts down after a hit
cam_lo:         .res 1  ; camera x in the world (16 bits)
cam_hi:         .res 1
cam_col:        .res 1  ; camera x / 8, low 8 bits
scroll_dx:      .res 1  ; how far the camera moved this frame
dist_acc:       .res 1  ; pixels travelled towards the next distance point

px:             .res 1  ; Kes: screen x of the left edge
py_lo:          .res 1  ; top line, 8.8 fixed point
py:             .res 1
vy_lo:          .res 1  ; vertical speed, 8.8 fixed point, signed
vy_hi:          .res 1
on_ground:      .res 1
facing:         .res 1  ; 0 or SPR_HFLIP
moving:         .res 1
anim_timer:     .res 1
player_tile:    .res 1
invuln:         .res 1
lives:          .res 1
over_timer:     .res 1

enemy_timer:    .res 1
gem_timer:      .res 1
flock_timer:    .res 1
flock_active:   .res 1
flock_x_lo:     .res 1  ; x of the first bird, signed 16 bits
flock_x_hi:     .res 1
flock_y:        .res 1

.segment "OAM"
oam_buf:        .res 256        ; copied to sprite memory by DMA every frame

.segment "BSS"
col_buf:        .res PLAYFIELD_ROWS
score:          .res 5          ; decimal digits, most significant first
hi_score:       .res 5
en_active:      .res NUM_ENEMIES
en_x:           .res NUM_ENEMIES
en_anim:        .res NUM_ENEMIES
gem_active:     .res NUM_GEMS
gem_x:          .res NUM_GEMS
gem_y:          .res NUM_GEMS

.segment "CODE"

; =========================================================================
; Power-on / reset
; =========================================================================
.proc reset_handler
        sei
        cld
        ldx #$40
        stx APU_FRAME           ; frame counter: 4-step mode, its IRQ inhibited
        ldx #$FF
        txs
        inx                     ; X = 0
        stx PPUCTRL             ; no NMI yet
        stx PPUMASK             ; rendering off
        stx DMC_FREQ            ; no sample-end IRQ
        stx SND_CHN             ; all sound channels off
        bit PPUSTATUS           ; forget a vblank flag left from before reset

        ; The picture processor needs two vblanks before it takes writes.
        ; Clear the console RAM while waiting for the second one, so nothing
        ; depends on what the RAM held at power-on.
@vblank1:
        bit PPUSTATUS
        bpl @vblank1

        lda #0
@clear_ram:
        sta $0000,x
        sta $0100,x
        sta $0300,x
        sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $0700,x
        inx
        bne @clear_ram
        lda #$FF                ; the sprite page: Y = $FF hides a sprite
@clear_oam:
        sta oam_buf,x
        inx
        bne @clear_oam

@vblank2:
        bit PPUSTATUS
        bpl @vblank2

        jsr save_load           ; check or format the save area at $6000
        jsr sound_init
        lda #$E1                ; fixed seed: the game only varies with the input
        sta rng_lo
        lda #$AC
        sta rng_hi
        jsr init_video
        jsr title_enter

        ; Prepare the first frame, then let the NMI switch rendering on.
        lda #CTRL_NMI | CTRL_SPR_1000 | CTRL_BG_0000
        sta ctrl_base
        jsr draw_sprites
        jsr prepare_split
        lda next_split_x
        sta split_x
        lda next_split_ctrl
        sta split_ctrl
        lda #MASK_BG | MASK_SPR ; left 8 pixels hidden for both layers
        sta ppu_mask
        lda #1
        sta split_on
        sta nmi_ready
        lda ctrl_base
        sta PPUCTRL
        cli                     ; the sample-end IRQ is used by the sound engine
        ; fall into the main loop
.endproc

; =========================================================================
; Main loop: one pass per frame
; =========================================================================
.proc main_loop
@wait:
        lda frame_done
        beq @wait
        lda #0
        sta frame_done

        jsr read_pad
        jsr update_game
        jsr draw_sprites
        jsr prepare_split
        lda #1
        sta nmi_ready
        jmp @wait
.endproc

; =========================================================================
; NMI: vertical blank
; =========================================================================
.proc nmi_handler
        pha
        txa
        pha
        tya
        pha

        lda nmi_ready
        beq @no_upload          ; the game is still busy: show the old frame

        lda #0                  ; sprites
        sta OAMADDR
        lda #>oam_buf
        sta OAMDMA

        lda col_pending         ; one new playfield column
        beq @no_column
        jsr upload_column
        lda #0
        sta col_pending
@no_column:
        jsr upload_status
        lda msg_pending
        beq @no_message
        jsr upload_message
        lda #0
        sta msg_pending
@no_message:
        lda next_split_x
        sta split_x
        lda next_split_ctrl
        sta split_ctrl
        lda #0
        sta nmi_ready

@no_upload:
        lda ppu_mask
        sta PPUMASK
        lda ctrl_base           ; status bar: left nametable, no scroll
        sta PPUCTRL
        lda #0
        sta PPUSCROLL
        sta PPUSCROLL

        lda split_on
        beq @no_split
        jsr wait_split
@no_split:
        jsr sound_tick

        inc frame_count
        lda #1
        sta frame_done

        pla
        tay
        pla
        tax
        pla
        rti
.endproc

; Waits for the sprite-0 hit under the status bar, then sets the playfield
; scroll.  The horizontal scroll takes effect from the next scanline.
; Both waits give up after about a frame so a missing hit cannot hang the game.
.proc wait_split
        ldx #0
        ldy #12
@wait_clear:                    ; the flag from the last frame clears at the
        bit PPUSTATUS           ; end of vblank
        bvc @wait_hit
        dex
        bne @wait_clear
        dey
        bne @wait_clear
        rts
@wait_hit:
        ldx #0
        ldy #12
@poll:
        bit PPUSTATUS
        bvs @hit
        dex
        bne @poll
        dey
        bne @poll
        rts
@hit:
        lda split_x
        sta PPUSCROLL
        lda #0
        sta PPUSCROLL           ; vertical part only matters at the next frame
        lda split_ctrl
        sta PPUCTRL             ; nametable select: left or right half
        rts
.endproc

; Copies col_buf down one nametable column (PPUDATA steps by 32).
.proc upload_column
        lda ctrl_base
        ora #CTRL_INC32
        sta PPUCTRL
        lda col_addr+1
        sta PPUADDR
        lda col_addr
        sta PPUADDR
        ldx #0
@tile:
        lda col_buf,x
        sta PPUDATA
        inx
        cpx #PLAYFIELD_ROWS
        bne @tile
        lda ctrl_base
        sta PPUCTRL
        rts
.endproc

; Writes the score, high score and lives digits into status row 1.
.proc upload_status
        lda #$20
        sta PPUADDR
        lda #$27                ; row 1, column 7
        sta PPUADDR
        ldx #0
@score:
        lda score,x
        ora #'0'
        sta PPUDATA
        inx
        cpx #5
        bne @score
        lda #$20
        sta PPUADDR
        lda #$31                ; row 1, column 17
        sta PPUADDR
        ldx #0
@hi:
        lda hi_score,x
        ora #'0'
        sta PPUDATA
        inx
        cpx #5
        bne @hi
        lda #$20
        sta PPUADDR
        lda #$3E                ; row 1, column 30
        sta PPUADDR
        lda lives
        ora #'0'
        sta PPUDATA
        rts
.endproc

; Copies the 32-character message at msg_ptr into status row 2.
.proc upload_message
        lda #$20
        sta PPUADDR
        lda #$40
        sta PPUADDR
        ldy #0
@char:
        lda (msg_ptr),y
        sta PPUDATA
        iny
        cpy #32
        bne @char
        rts
.endproc

; =========================================================================
; Video set-up (rendering off)
; =========================================================================
.proc init_video
        lda #0
        sta ctrl_base
        sta PPUCTRL
        bit PPUSTATUS

        lda #$3F                ; palettes
        sta PPUADDR
        lda #$00
        sta PPUADDR
        ldx #0
@palette:
        lda palette_data,x
        sta PPUDATA
        inx
        cpx #32
        bne @palette

        lda #$20                ; clear both nametables and their attributes
        sta PPUADDR
        lda #$00
        sta PPUADDR
        tax
        ldy #8
@clear:
        sta PPUDATA
        inx
        bne @clear
        dey
        bne @clear

        lda #$20                ; status bar, rows 0-3 of the left nametable
        sta PPUADDR
        lda #$00
        sta PPUADDR
        ldx #0
@status:
        lda status_rows,x
        sta PPUDATA
        inx
        cpx #128
        bne @status

        ; The right nametable gets the border in rows 0-3: whatever the scroll
        ; on the lines just after the split, the bar looks the same.
        lda #$24
        sta PPUADDR
        lda #$00
        sta PPUADDR
        lda #TILE_BORDER
        ldx #128
@border:
        sta PPUDATA
        dex
        bne @border

        lda #$23                ; attributes, left nametable
        jsr write_attributes
        lda #$27                ; and right
        jsr write_attributes

        ; The first 34 playfield columns (the screen plus two).
        lda #0                  ; (cam_col counts here; build_column
        sta cam_col             ; uses all the temporaries)
@column:
        lda cam_col
        jsr build_column
        jsr upload_column
        inc cam_col
        lda cam_col
        cmp #34
        bne @column
        dec cam_col             ; column 33 is the newest one in the nametables
        rts
.endproc

; A = high byte of the nametable ($23 or $27).
.proc write_attributes
        sta PPUADDR
        lda #$C0
        sta PPUADDR
        ldx #0
@byte:
        lda attribute_data,x
        sta PPUDATA
        inx
        cpx #64
        bne @byte
        rts
.endproc

; =========================================================================
; Playfield columns
; =========================================================================
; The meadow repeats every 256 columns (2048 pixels).  Each group of 8
; columns is described by one byte of terrain_segments:
;   bit 7     a cloud over columns 1-5 of the group
;   bits 5-6  cloud height: row 6, 8, 10 or 12
;   bits 3-4  ground feature: 0 none, 1 bush at 4-5, 2 pillar at 3,
;             3 bush at 1-2 and pillar at 6
;
; In:  A = world column (0-255)
; Out: col_buf = tiles for rows 4-29, col_addr = where they go
.proc build_column
        sta tmp0
        and #31                 ; $2080 + column, in the left or right nametable
        ora #$80
        sta col_addr
        lda tmp0
        and #32
        lsr a
        lsr a
        lsr a                   ; 32 -> 4: $2400 instead of $2000
        ora #$20
        sta col_addr+1

        lda #TILE_SKY           ; rows 4-23: sky
        ldx #19
@sky:
        sta col_buf,x
        dex
        bpl @sky

        lda #TILE_GRASS         ; row 24: grass; rows 25-29: dirt
        sta col_buf+20
        ldx #21
@dirt:
        txa
        eor tmp0
        and #1
        clc
        adc #TILE_DIRT_A
        sta col_buf,x
        inx
        cpx #PLAYFIELD_ROWS
        bne @dirt

        lda tmp0                ; which group, and where in it
        lsr a
        lsr a
        lsr a
        tax
        lda terrain_segments,x
        sta tmp1
        lda tmp0
        and #7
        sta tmp2

        bit tmp1                ; cloud?
        bpl @no_cloud
        lda tmp2
        beq @no_cloud
        cmp #6
        bcs @no_cloud
        ldy #1                  ; middle piece ...
        cmp #1
        bne :+
        ldy #0                  ; ... left end
:       cmp #5
        bne :+
        ldy #2                  ; ... right end
:       lda tmp1                ; row index in col_buf: 2 + 2 * height
        lsr a
        lsr a
        lsr a
        lsr a
        and #%00000110
        clc
        adc #2
        tax
        tya
        clc
        adc #TILE_CLOUD_TL
        sta col_buf,x
        adc #TILE_CLOUD_BL - TILE_CLOUD_TL
        sta col_buf+1,x
@no_cloud:

        lda tmp1                ; ground feature
        lsr a
        lsr a
        lsr a
        and #3
        beq @done
        tay
        lda bush_at-1,y
        jsr maybe_bush
        lda pillar_at-1,y
        jsr maybe_pillar
@done:
        rts

bush_at:   .byte 4, NONE, 1
pillar_at: .byte NONE, 3, 6
NONE = $F0                      ; never matches a column 0-7
.endproc

; A = first column of a bush in the group; tmp2 = this column.
.proc maybe_bush
        sta tmp3
        lda tmp2
        sec
        sbc tmp3
        cmp #2                  ; 0: left half, 1: right half
        bcs @no
        adc #TILE_BUSH_L        ; carry is clear here
        sta col_buf+19          ; row 23, just above the grass
@no:
        rts
.endproc

; A = column of a pillar in the group; tmp2 = this column.
.proc maybe_pillar
        cmp tmp2
        bne @no
        lda #TILE_PILLAR_TOP    ; rows 19-23
        sta col_buf+15
        lda #TILE_PILLAR
        sta col_buf+16
        sta col_buf+17
        sta col_buf+18
        sta col_buf+19
@no:
        rts
.endproc

; =========================================================================
; Controller
; =========================================================================
; Reads pad 1 until two reads agree: a sample fetch by the delta-modulation
; channel during a read can clock the pad twice and lose a bit.
.proc read_pad
        lda pad
        sta pad_prev
@again:
        jsr read_pad_once
        lda pad_tmp
        pha
        jsr read_pad_once
        pla
        cmp pad_tmp
        bne @again
        sta pad
        eor pad_prev            ; pressed now and not before
        and pad
        sta pad_new
        rts
.endproc

; Strobe, then eight reads: A, B, Select, Start, Up, Down, Left, Right.
.proc read_pad_once
        lda #1
        sta JOY1                ; latch the buttons
        sta pad_tmp             ; the 1 falls out into carry after 8 bits
        lsr a
        sta JOY1
@bit:
        lda JOY1
        lsr a
        rol pad_tmp
        bcc @bit
        rts
.endproc

; =========================================================================
; Game states
; =========================================================================
.proc update_game
        lda state
        cmp #STATE_PLAY
        beq play_update
        cmp #STATE_OVER
        beq over_update
        ; fall through
.endproc

.proc title_update
        jsr rng_next            ; the moment Start is pressed picks the game
        jsr toggle_shake
        jsr flock_update
        lda pad_new
        and #BTN_START
        beq @done
        jmp play_enter
@done:
        rts
.endproc

.proc over_update
        jsr flock_update
        lda over_timer
        beq @ready
        dec over_timer          ; a short pause so a held Start does not restart
        rts
@ready:
        lda pad_new
        and #BTN_START
        beq @done
        jmp play_enter
@done:
        rts
.endproc

.proc play_update
        lda pad_new
        and #BTN_START
        beq @no_pause
        jsr toggle_pause
@no_pause:
        lda paused
        beq @running
        rts
@running:
        jsr rng_next
        jsr toggle_shake
        jsr player_update
        lda scroll_dx
        jsr camera_advance
        jsr enemies_update
        jsr gems_update
        jsr flock_update
        jsr check_gems
        jsr check_enemies
        lda invuln
        beq :+
        dec invuln
:       lda shake_timer
        beq :+
        dec shake_timer
:       rts
.endproc

.proc toggle_pause
        lda paused
        eor #1
        sta paused
        sta snd_paused
        beq @resume
        lda ppu_mask            ; grey picture while paused
        ora #$01
        sta ppu_mask
        lda #<msg_paused
        ldx #>msg_paused
        jmp set_message
@resume:
        lda ppu_mask
        and #$FE
        sta ppu_mask
        lda #<msg_play
        ldx #>msg_play
        jmp set_message
.endproc

.proc toggle_shake
        lda pad_new
        and #BTN_SELECT
        beq @done
        lda shake_mode
        eor #1
        sta shake_mode
@done:
        rts
.endproc

; A/X = address of a 32-character message for status row 2.
.proc set_message
        sta msg_ptr
        stx msg_ptr+1
        lda #1
        sta msg_pending
        rts
.endproc

.proc title_enter
        lda #STATE_TITLE
        sta state
        lda #64
        sta px
        lda #GROUND_Y
        sta py
        lda #1
        sta on_ground
        lda #SPR_KES_STAND
        sta player_tile
        lda #START_LIVES
        sta lives
        lda #20                 ; the birds come by soon after power-on
        sta flock_timer
        lda #<msg_title
        ldx #>msg_title
        jmp set_message
.endproc

.proc play_enter
        lda #STATE_PLAY
        sta state
        ldx #4
        lda #0
@score:
        sta score,x
        dex
        bpl @score
        sta paused
        sta invuln
        sta dist_acc
        ldx #NUM_ENEMIES-1
@enemies:
        sta en_active,x
        dex
        bpl @enemies
        ldx #NUM_GEMS-1
@gems:
        sta gem_active,x
        dex
        bpl @gems
        lda #START_LIVES
        sta lives
        lda #120
        sta enemy_timer
        lda #30
        sta gem_timer
        lda #SFX_START
        jsr sound_sfx
        jsr save_count_play
        lda #<msg_play
        ldx #>msg_play
        jmp set_message
.endproc

.proc over_enter
        lda #STATE_OVER
        sta state
        lda #90
        sta over_timer
        lda #0
        sta invuln
        ldx #NUM_ENEMIES-1      ; clear the field
@enemies:
        sta en_active,x
        dex
        bpl @enemies
        ldx #NUM_GEMS-1
@gems:
        sta gem_active,x
        dex
        bpl @gems

        jsr score_beats_hi
        bcc @no_record
        ldx #4
@copy:
        lda score,x
        sta hi_score,x
        dex
        bpl @copy
        jsr save_store          ; keep it in the cartridge RAM
        lda #<msg_new_high
        ldx #>msg_new_high
        jmp set_message
@no_record:
        lda #<msg_over
        ldx #>msg_over
        jmp set_message
.endproc

; C = 1 when score > hi_score.
.proc score_beats_hi
        ldx #0
@digit:
        lda score,x
        cmp hi_score,x
        bne @differ             ; carry tells which is larger
        inx
        cpx #5
        bne @digit
        clc                     ; equal
@differ:
        rts
.endproc

; Adds A (0-9) to the score digit X (4 = ones, 3 = tens), with carries.
.proc add_points
        clc
        adc score,x
@carry:
        cmp #10
        bcc @store
        sbc #10                 ; carry stays set: +1 for the next digit
        sta score,x
        dex
        bmi @overflow
        lda score,x
        adc #0
        jmp @carry
@store:
        sta score,x
        rts
@overflow:                      ; stop at 99999
        ldx #4
        lda #9
@nines:
        sta score,x
        dex
        bpl @nines
        rts
.endproc

; =========================================================================
; Kes
; =========================================================================
.proc player_update
        lda #0
        sta scroll_dx
        sta moving
        ldy #1                  ; walking speed; B doubles it
        lda pad
        and #BTN_B
        beq :+
        iny
:       sty tmp0

        lda pad
        and #BTN_RIGHT
        beq @not_right
        lda #0
        sta facing
        inc moving
        lda px
        cmp #SCROLL_EDGE
        bcs @push_camera
        clc
        adc tmp0
        sta px
        jmp @vertical
@push_camera:
        lda tmp0
        sta scroll_dx
        jmp @vertical
@not_right:
        lda pad
        and #BTN_LEFT
        beq @vertical
        lda #SPR_HFLIP
        sta facing
        inc moving
        lda px
        sec
        sbc tmp0
        cmp #LEFT_EDGE
        bcc @vertical
        sta px

@vertical:
        lda on_ground
        beq @airborne
        lda pad_new
        and #BTN_A
        beq @animate
        lda #<JUMP_SPEED
        sta vy_lo
        lda #>JUMP_SPEED
        sta vy_hi
        lda #0
        sta on_ground
        lda #SFX_JUMP
        jsr sound_sfx
        jmp @animate

@airborne:
        lda pad                 ; A let go while still rising fast: short hop
        and #BTN_A
        bne @gravity
        lda vy_hi
        bpl @gravity
        cmp #SHORT_HOP
        bcs @gravity
        lda #SHORT_HOP
        sta vy_hi
        lda #0
        sta vy_lo
@gravity:
        clc
        lda vy_lo
        adc #<GRAVITY
        sta vy_lo
        lda vy_hi
        adc #>GRAVITY
        sta vy_hi
        bmi @move
        cmp #MAX_FALL
        bcc @move
        lda #MAX_FALL
        sta vy_hi
        lda #0
        sta vy_lo
@move:
        clc
        lda py_lo
        adc vy_lo
        sta py_lo
        lda py
        adc vy_hi
        sta py
        lda vy_hi               ; landed?
        bmi @animate
        lda py
        cmp #GROUND_Y
        bcc @animate
        lda #GROUND_Y
        sta py
        lda #0
        sta py_lo
        sta vy_lo
        sta vy_hi
        lda #1
        sta on_ground
        lda #SFX_LAND
        jsr sound_sfx

@animate:
        lda #SPR_KES_JUMP
        ldx on_ground
        beq @set_tile
        lda #SPR_KES_STAND
        ldx moving
        beq @set_tile
        inc anim_timer
        ldx anim_timer
        cpx #8                  ; change legs every 8 frames
        bcc @set_tile
        lda #SPR_KES_RUN
        cpx #16
        bcc @set_tile
        ldx #0
        stx anim_timer
        lda #SPR_KES_STAND
@set_tile:
        sta player_tile
        rts
.endproc

; Moves the camera right by A pixels, queues a column when a new one comes
; into reach, and scores a point every 16 pixels.
.proc camera_advance
        beq @done
        clc
        adc cam_lo
        sta cam_lo
        lda cam_hi
        adc #0
        sta cam_hi

        sta tmp0                ; column = camera / 8
        lda cam_lo
        lsr tmp0
        ror a
        lsr tmp0
        ror a
        lsr tmp0
        ror a
        clc
        adc #33                 ; the column just past the right edge
        cmp cam_col
        beq @same_column
        sta cam_col
        jsr build_column
        lda #1
        sta col_pending
@same_column:
        lda dist_acc
        clc
        adc scroll_dx
        cmp #16
        bcc @no_point
        sbc #16
        sta dist_acc
        lda #1
        ldx #4
        jmp add_points
@no_point:
        sta dist_acc
@done:
        rts
.endproc

; =========================================================================
; Thorn balls: roll left along the ground, a little faster than the meadow
; =========================================================================
.proc enemies_update
        dec enemy_timer
        bne @move
        jsr rng_next
        and #63
        clc
        adc #60
        sta enemy_timer
        ldx #NUM_ENEMIES-1
@find:
        lda en_active,x
        beq @spawn
        dex
        bpl @find
        bmi @move
@spawn:
        lda #1
        sta en_active,x
        lda #255                ; enters from the right edge
        sta en_x,x
        lda #0
        sta en_anim,x

@move:
        lda scroll_dx
        clc
        adc #1
        sta tmp0
        ldx #NUM_ENEMIES-1
@each:
        lda en_active,x
        beq @next
        inc en_anim,x
        lda en_x,x
        sec
        sbc tmp0
        bcc @gone               ; rolled off the left edge
        sta en_x,x
        jmp @next
@gone:
        lda #0
        sta en_active,x
@next:
        dex
        bpl @each
        rts
.endproc

; =========================================================================
; Gems: float in the air and move with the meadow
; =========================================================================
.proc gems_update
        dec gem_timer
        bne @move
        jsr rng_next
        and #31
        clc
        adc #40
        sta gem_timer
        ldx #NUM_GEMS-1
@find:
        lda gem_active,x
        beq @spawn
        dex
        bpl @find
        bmi @move
@spawn:
        lda #1
        sta gem_active,x
        lda #255
        sta gem_x,x
        jsr rng_next            ; heights Kes can reach with a jump
        and #63
        clc
        adc #112
        sta gem_y,x

@move:
        ldx #NUM_GEMS-1
@each:
        lda gem_active,x
        beq @next
        lda gem_x,x
        sec
        sbc scroll_dx
        bcc @gone
        sta gem_x,x
        jmp @next
@gone:
        lda #0
        sta gem_active,x
@next:
        dex
        bpl @each
        rts
.endproc

; Kes's box is about 12x16 pixels; a gem is 8x8.
.proc check_gems
        ldx #NUM_GEMS-1
@each:
        lda gem_active,x
        beq @next
        lda gem_x,x             ; overlap across: gem_x in px-6 .. px+11
        sec
        sbc px
        clc
        adc #6
        cmp #18
        bcs @next
        lda gem_y,x             ; overlap down: gem_y in py-6 .. py+15
        sec
        sbc py
        clc
        adc #6
        cmp #22
        bcs @next
        lda #0                  ; collected: 10 points
        sta gem_active,x
        txa
        pha
        lda #1
        ldx #3
        jsr add_points
        lda #SFX_GEM
        jsr sound_sfx
        pla
        tax
@next:
        dex
        bpl @each
        rts
.endproc

.proc check_enemies
        lda invuln
        bne @done
        lda py                  ; feet above the thorns: safe
        cmp #GROUND_Y-11
        bcc @done
        ldx #NUM_ENEMIES-1
@each:
        lda en_active,x
        beq @next
        lda en_x,x              ; en_x in px-10 .. px+9
        sec
        sbc px
        clc
        adc #10
        cmp #20
        bcc @hit
@next:
        dex
        bpl @each
@done:
        rts

@hit:
        lda #INVULN_FRAMES
        sta invuln
        lda #HIT_SHAKE
        sta shake_timer
        lda #SFX_HIT
        jsr sound_sfx
        lda #SFX_CRASH
        jsr sound_sfx
        dec lives
        bne @done
        jmp over_enter
.endproc

; =========================================================================
; The flock: ten birds in a row, crossing the sky now and then
; =========================================================================
.proc flock_update
        lda flock_active
        bne @fly
        dec flock_timer
        bne @done
        lda #1
        sta flock_active
        lda #0                  ; start just past the right edge (x = 256)
        sta flock_x_lo
        lda #1
        sta flock_x_hi
        jsr rng_next
        and #63
        clc
        adc #40
        sta flock_y
@done:
        rts
@fly:
        lda flock_x_lo
        sec
        sbc #2
        sta flock_x_lo
        lda flock_x_hi
        sbc #0
        sta flock_x_hi
        bpl @done
        lda flock_x_lo          ; gone once the last bird passes x = -160
        cmp #$60
        bcs @done
        lda #0
        sta flock_active
        jsr rng_next
        and #63
        clc
        adc #180
        sta flock_timer
        rts
.endproc

; =========================================================================
; Sprites
; =========================================================================
.proc draw_sprites
        lda #$FF                ; hide everything
        ldx #0
@hide:
        sta oam_buf,x
        inx
        inx
        inx
        inx
        bne @hide

        ; Sprite 0 sits behind the opaque border row: invisible, but its
        ; hit still marks the split line.
        lda #SPLIT_Y
        sta oam_buf+0
        lda #SPR_SPLIT
        sta oam_buf+1
        lda #SPR_BEHIND | 3
        sta oam_buf+2
        lda #SPLIT_X
        sta oam_buf+3
        lda #4
        sta oam_idx

        jsr draw_player
        jsr draw_enemies
        jsr draw_gems
        jmp draw_flock
.endproc

.proc draw_player
        lda state
        cmp #STATE_OVER
        beq @done
        lda invuln              ; blink while invulnerable
        and #4
        bne @done
        lda px
        sta m_x
        lda py
        sta m_y
        lda player_tile
        sta m_tile
        lda facing              ; palette 0
        sta m_attr
        jmp draw_meta16
@done:
        rts
.endproc

.proc draw_enemies
        ldx #NUM_ENEMIES-1
@each:
        lda en_active,x
        beq @next
        lda en_x,x
        sta m_x
        lda #GROUND_Y
        sta m_y
        lda #SPR_THORN
        sta m_tile
        lda en_anim,x           ; tumble: quarter turns by flipping
        lsr a
        lsr a
        lsr a
        and #3
        tay
        lda tumble_flips,y
        ora #SPR_BEHIND | 1     ; rolls behind bushes and pillars
        sta m_attr
        jsr draw_meta16
@next:
        dex
        bpl @each
        rts

tumble_flips:
        .byte 0, SPR_HFLIP, SPR_HFLIP | SPR_VFLIP, SPR_VFLIP
.endproc

.proc draw_gems
        ldx #NUM_GEMS-1
@each:
        lda gem_active,x
        beq @next
        txa                     ; blink: on 4 frames, off 4, out of step
        asl a
        asl a
        adc frame_count
        and #4
        bne @next
        lda gem_x,x
        sta spr_x
        ldy gem_y,x
        dey                     ; sprites show one line below their Y
        sty spr_y
        lda #SPR_GEM
        sta spr_tile
        lda #SPR_BEHIND | 2     ; hidden by clouds and pillars
        sta spr_attr
        jsr oam_put
@next:
        dex
        bpl @each
        rts
.endproc

.proc draw_flock
        lda flock_active
        beq @done
        lda flock_x_lo
        sta tmp0
        lda flock_x_hi
        sta tmp1
        ldx #0
@bird:
        lda tmp1                ; only birds with 0 <= x < 256
        bne @off_screen
        lda tmp0
        sta spr_x
        lda flock_y
        sta spr_y
        lda frame_count         ; neighbours flap out of step
        lsr a
        lsr a
        lsr a
        stx tmp2
        clc
        adc tmp2
        and #1
        clc
        adc #SPR_BIRD_UP
        sta spr_tile
        lda #3
        sta spr_attr
        jsr oam_put
@off_screen:
        lda tmp0
        clc
        adc #16
        sta tmp0
        lda tmp1
        adc #0
        sta tmp1
        inx
        cpx #NUM_BIRDS
        bne @bird
@done:
        rts
.endproc

; Draws a 16x16 character from four sprites: m_x, m_y (top line), m_tile
; (TL, TR, BL, BR follow), m_attr (palette, priority, flips).  Flipping
; swaps the quarters as well as mirroring each one.  Keeps X.
.proc draw_meta16
        txa
        pha
        ldx #0
@quarter:
        txa                     ; column 0/1, mirrored by a horizontal flip
        and #1
        bit m_attr
        bvc :+
        eor #1
:       sta m_col
        txa                     ; row 0/1, mirrored by a vertical flip
        lsr a
        bit m_attr
        bpl :+
        eor #1
:       sta m_row

        lda m_col
        asl a
        asl a
        asl a
        clc
        adc m_x
        bcs @skip               ; past the right edge
        sta spr_x
        lda m_row
        asl a
        asl a
        asl a
        clc
        adc m_y
        sec
        sbc #1                  ; sprites show one line below their Y
        sta spr_y
        txa
        clc
        adc m_tile
        sta spr_tile
        lda m_attr
        sta spr_attr
        jsr oam_put
@skip:
        inx
        cpx #4
        bne @quarter
        pla
        tax
        rts
.endproc

; Puts spr_y/spr_tile/spr_attr/spr_x into the next free sprite.  Keeps X.
.proc oam_put
        ldy oam_idx
        beq @full               ; wrapped round: all 64 sprites used
        lda spr_y
        sta oam_buf,y
        lda spr_tile
        sta oam_buf+1,y
        lda spr_attr
        sta oam_buf+2,y
        lda spr_x
        sta oam_buf+3,y
        iny
        iny
        iny
        iny
        sty oam_idx
@full:
        rts
.endproc

; =========================================================================
; Scroll for the playfield: camera plus the shake offset
; =========================================================================
.proc prepare_split
        lda #0
        ldx shake_mode
        bne @shake
        ldx shake_timer
        beq @add
@shake:
        lda frame_count
        and #7
        tax
        lda shake_offsets,x
@add:
        ldx #0                  ; sign-extend the offset into X
        cmp #$80
        bcc :+
        dex
:       clc
        adc cam_lo
        sta next_split_x
        txa
        adc cam_hi
        and #1                  ; odd 256-pixel page: right nametable
        ora ctrl_base
        sta next_split_ctrl
        rts

; Every step undoes the one before: the meadow jumps 4 pixels and back each
; frame, a shake that a display steadying the picture can tell and hold still.
shake_offsets:
        .byte 0, <-4, 0, <-4, 0, <-4, 0, <-4
.endproc

; =========================================================================
; Pseudo-random numbers: 16-bit Galois shift register, 8 steps per call.
; Returns the new low byte in A.  Changes Y.
; =========================================================================
.proc rng_next
        ldy #8
        lda rng_lo
@step:
        asl a
        rol rng_hi
        bcc :+
        eor #$39
:       dey
        bne @step
        sta rng_lo
        rts
.endproc
