; sound.s - the sound engine: music on all five channels, sound effects
; that borrow a channel for a few frames, and the sample-end interrupt.
;
; Channels (index X throughout):
;   0 pulse 1   1 pulse 2   2 triangle   3 noise   4 delta modulation (DMC)
;
; Music streams (music.s) are byte codes read one note at a time:
;   $00-$47   play note n for the current length (noise: drum n, DMC: sample n)
;   $48       rest (NOTE_REST)
;   $80-$BF   set the note length to (byte & $3F) frames
;   $C0-$CF   set the instrument (byte & $0F)
;   $FF lo hi jump (loops the stream)
;
; Sound effects are lists of frames, each three register values for the
; channel: control, period low, period high.  A high byte of $FF leaves the
; period alone (the pulse sweep unit may be changing it).  A frame list is
; preceded by the sweep register value (pulses only) and the frame count.
; Effect 4 is a sample: its data is just the sample number.

.include "hw.inc"
.include "globals.inc"

NUM_CHANNELS = 5
CMD_LENGTH   = $80
CMD_INST     = $C0
CMD_JUMP     = $FF

.segment "ZEROPAGE"
snd_ptr:        .res 2

.segment "BSS"
mus_ptr_lo:     .res NUM_CHANNELS   ; next stream byte
mus_ptr_hi:     .res NUM_CHANNELS
mus_timer:      .res NUM_CHANNELS   ; frames left of the current note
mus_len:        .res NUM_CHANNELS   ; length for new notes
mus_note:       .res NUM_CHANNELS
mus_inst:       .res NUM_CHANNELS
mus_env:        .res NUM_CHANNELS   ; position in the instrument's envelope
mus_new:        .res NUM_CHANNELS   ; a note started this frame
sfx_req:        .res NUM_CHANNELS   ; requested effect + 1, per channel
sfx_ptr_lo:     .res 4
sfx_ptr_hi:     .res 4
sfx_left:       .res 4              ; frames left; 0 = the music has the channel
pulse_hi_cache: .res 2              ; last period high byte written ($FF: none)
tri_force:      .res 1              ; rewrite the triangle even without a new note
snd_paused:     .res 1              ; written by the game
paused_now:     .res 1
snd_save_x:     .res 1
snd_save_y:     .res 1
dmc_sfx_busy:   .res 1              ; an effect sample plays: the drums wait
dmc_freq_shadow:.res 1
dmc_irq_count:  .res 1

.segment "CODE"

; Register offset of each channel from $4000.
reg_off:
        .byte $00, $04, $08, $0C

; =========================================================================
.proc sound_init
        lda #$0F                ; pulses, triangle, noise on; DMC on demand
        sta SND_CHN
        lda #$30                ; constant volume 0, length counter halted
        sta SQ1_VOL
        sta SQ2_VOL
        sta NOISE_VOL
        lda #$08                ; sweep off (negate set: low notes not muted)
        sta SQ1_SWEEP
        sta SQ2_SWEEP
        lda #$80
        sta TRI_LINEAR
        lda #$40                ; delta channel rests mid-scale
        sta DMC_RAW
        lda #0
        sta DMC_FREQ
        jsr force_rewrite

        ldx #NUM_CHANNELS-1
@channel:
        lda song_lo,x
        sta mus_ptr_lo,x
        lda song_hi,x
        sta mus_ptr_hi,x
        lda #1                  ; read the first note on the first tick
        sta mus_timer,x
        lda #14
        sta mus_len,x
        lda #NOTE_REST
        sta mus_note,x
        dex
        bpl @channel
        rts
.endproc

; After an effect or a pause, make the music write its registers again.
.proc force_rewrite
        lda #$FF
        sta pulse_hi_cache
        sta pulse_hi_cache+1
        sta tri_force
        rts
.endproc

; Asks for sound effect A.  It starts on the next tick.  Keeps X and Y.
.proc sound_sfx
        stx snd_save_x
        sty snd_save_y
        tay
        ldx sfx_channel,y
        iny                     ; request value = effect + 1 (0 means none)
        tya
        sta sfx_req,x
        ldx snd_save_x
        ldy snd_save_y
        rts
.endproc

; =========================================================================
; Once per frame, from the NMI.
; =========================================================================
.proc sound_tick
        lda snd_paused
        cmp paused_now
        beq @steady
        sta paused_now
        cmp #0
        beq @resume
        lda #0                  ; pause: everything off
        sta SND_CHN
        rts
@resume:
        lda #$0F
        sta SND_CHN
        jsr force_rewrite
@steady:
        lda paused_now
        beq @play
        rts

@play:
        jsr start_requested_sfx
        ldx #0
@step:
        jsr music_step
        inx
        cpx #NUM_CHANNELS
        bne @step

        ldx #0                  ; pulse 1
        jsr pulse_channel
        ldx #1                  ; pulse 2
        jsr pulse_channel
        ldx #2
        lda sfx_left+2
        beq :+
        jsr sfx_frame
        jmp @noise
:       jsr triangle_out
@noise:
        ldx #3
        lda sfx_left+3
        beq :+
        jsr sfx_frame
        jmp @dmc
:       jsr noise_out
@dmc:
        jmp dmc_out
.endproc

.proc pulse_channel
        lda sfx_left,x
        beq :+
        jmp sfx_frame
:       jmp pulse_out
.endproc

; ---- Music sequencer -------------------------------------------------------
; X = channel.  Counts down the current note and reads the next one.
.proc music_step
        lda #0
        sta mus_new,x
        dec mus_timer,x
        bne @done
@read:
        jsr next_byte
        cmp #CMD_JUMP
        beq @jump
        cmp #CMD_INST
        bcs @instrument
        cmp #CMD_LENGTH
        bcs @length
        sta mus_note,x          ; a note or a rest
        lda mus_len,x
        sta mus_timer,x
        lda #0
        sta mus_env,x
        lda #1
        sta mus_new,x
@done:
        rts
@instrument:
        and #$0F
        sta mus_inst,x
        jmp @read
@length:
        and #$3F
        sta mus_len,x
        jmp @read
@jump:
        jsr next_byte
        pha
        jsr next_byte
        sta mus_ptr_hi,x
        pla
        sta mus_ptr_lo,x
        jmp @read
.endproc

; A = next byte of channel X's stream.  Keeps X.
.proc next_byte
        lda mus_ptr_lo,x
        sta snd_ptr
        lda mus_ptr_hi,x
        sta snd_ptr+1
        ldy #0
        lda (snd_ptr),y
        inc mus_ptr_lo,x
        bne :+
        inc mus_ptr_hi,x
:       rts
.endproc

; A = volume (0-15) for channel X from its instrument's envelope, and
; step the envelope.  An envelope ends with $FF: the level before it holds.
.proc envelope_volume
        ldy mus_inst,x
        lda inst_env_lo,y
        sta snd_ptr
        lda inst_env_hi,y
        sta snd_ptr+1
        ldy mus_env,x
        lda (snd_ptr),y
        cmp #$FF
        bne @step
        dey
        lda (snd_ptr),y
        rts
@step:
        inc mus_env,x
        rts
.endproc

; ---- Channel output ---------------------------------------------------------
; X = 0 or 1.
.proc pulse_out
        jsr envelope_volume
        ldy mus_note,x
        cpy #NOTE_REST
        bne :+
        lda #0
:       ldy mus_inst,x
        ora inst_duty,y
        ora #$30                ; length counter halted, constant volume
        ldy reg_off,x
        sta SQ1_VOL,y
        ldy mus_note,x
        cpy #NOTE_REST
        beq @done
        lda period_lo,y
        pha
        lda period_hi,y
        ldy reg_off,x
        cmp pulse_hi_cache,x    ; writing the high byte restarts the waveform:
        beq :+                  ; only do it when it changes
        sta pulse_hi_cache,x
        sta SQ1_HI,y
:       pla
        sta SQ1_LO,y
@done:
        rts
.endproc

; The triangle has no volume: notes hold until the next note or rest.
.proc triangle_out
        lda mus_new+2
        ora tri_force
        beq @done
        lda #0
        sta tri_force
        ldy mus_note+2
        cpy #NOTE_REST
        beq @rest
        lda #$FF                ; linear counter held: sound until told
        sta TRI_LINEAR
        lda period_lo,y
        sta TRI_LO
        lda period_hi,y
        sta TRI_HI
@done:
        rts
@rest:
        lda #$80                ; reload the linear counter with 0: silent
        sta TRI_LINEAR
        sta TRI_HI
        rts
.endproc

; Noise notes are drums: each picks an instrument (envelope) and a period.
.proc noise_out
        ldx #3
        lda mus_new+3
        beq @volume
        ldy mus_note+3
        cpy #NOTE_REST
        beq @volume
        lda drum_inst,y
        sta mus_inst+3
        lda drum_period,y
        sta NOISE_LO
        lda #$08
        sta NOISE_HI
@volume:
        jsr envelope_volume
        ldy mus_note+3
        cpy #NOTE_REST
        bne :+
        lda #0
:       ora #$30
        sta NOISE_VOL
        rts
.endproc

; Music samples (the bass drum) only play when no effect sample is playing.
.proc dmc_out
        lda mus_new+4
        beq @done
        ldy mus_note+4
        cpy #NOTE_REST
        beq @done
        lda dmc_sfx_busy
        bne @done
        jmp dmc_play
@done:
        rts
.endproc

; Starts sample Y, with the interrupt at its end enabled.
.proc dmc_play
        lda #$0F                ; stop the sample in progress
        sta SND_CHN
        lda sample_rate,y
        ora #$80
        sta dmc_freq_shadow
        sta DMC_FREQ
        lda sample_addr,y
        sta DMC_START
        lda sample_len,y
        sta DMC_LEN
        lda #$1F                ; and start this one
        sta SND_CHN
        rts
.endproc

; ---- Sound effects ------------------------------------------------------------
.proc start_requested_sfx
        ldx #0
@channel:
        lda sfx_req,x
        beq @next
        sec
        sbc #1
        tay                     ; Y = effect number
        lda #0
        sta sfx_req,x
        lda sfx_data_lo,y
        sta snd_ptr
        lda sfx_data_hi,y
        sta snd_ptr+1
        cpx #4
        beq @sample
        lda snd_ptr
        sta sfx_ptr_lo,x
        lda snd_ptr+1
        sta sfx_ptr_hi,x
        jsr sfx_byte            ; sweep setting
        cpx #2
        bcs :+
        ldy reg_off,x
        sta SQ1_SWEEP,y
:       jsr sfx_byte            ; frame count
        sta sfx_left,x
        jmp @next
@sample:
        ldy #0
        lda (snd_ptr),y
        tay
        lda #1
        sta dmc_sfx_busy        ; cleared by the sample-end interrupt
        jsr dmc_play
        ldx #4
@next:
        inx
        cpx #NUM_CHANNELS
        bne @channel
        rts
.endproc

; A = next byte of channel X's effect.  Keeps X.
.proc sfx_byte
        lda sfx_ptr_lo,x
        sta snd_ptr
        lda sfx_ptr_hi,x
        sta snd_ptr+1
        ldy #0
        lda (snd_ptr),y
        inc sfx_ptr_lo,x
        bne :+
        inc sfx_ptr_hi,x
:       rts
.endproc

; Plays one frame of channel X's effect (X = 0-3).
.proc sfx_frame
        jsr sfx_byte            ; control
        ldy reg_off,x
        sta SQ1_VOL,y
        jsr sfx_byte            ; period low
        pha
        jsr sfx_byte            ; period high
        cmp #$FF
        beq @keep_period
        tay
        pla
        pha
        sty snd_ptr             ; (free now) high byte
        ldy reg_off,x
        sta SQ1_LO,y
        lda snd_ptr
        cpx #2
        bcs @write_hi           ; triangle and noise: always
        cmp pulse_hi_cache,x
        beq @keep_period
        sta pulse_hi_cache,x
@write_hi:
        sta SQ1_HI,y
@keep_period:
        pla
        dec sfx_left,x
        bne @done
        ; Finished: give the channel back to the music.
        cpx #2
        bcs @not_pulse
        lda #$08                ; sweep off again
        ldy reg_off,x
        sta SQ1_SWEEP,y
        lda #$FF
        sta pulse_hi_cache,x
        rts
@not_pulse:
        bne @done               ; noise: the next drum sets it up again
        lda #1
        sta tri_force
@done:
        rts
.endproc

; =========================================================================
; IRQ: the delta-modulation channel reached the end of a sample.
; Writing its rate register with bit 7 clear acknowledges the interrupt.
; =========================================================================
.proc irq_handler
        pha
        lda SND_CHN             ; bit 7: sample-end interrupt pending
        bpl @not_ours
        lda dmc_freq_shadow
        and #$0F
        sta DMC_FREQ
        lda #0
        sta dmc_sfx_busy        ; the drums may use the channel again
        inc dmc_irq_count
@not_ours:
        pla
        rti
.endproc
