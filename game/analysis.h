// The game layer's per-frame analysis: how the scenery moved in each horizontal
// scroll band, where the game shakes the screen, and how every sprite moved,
// each motion eased so that pictures between two frames can place it.
#pragma once
#include "core/types.h"

constexpr int ANALYSIS_LINES = 240;
constexpr int ANALYSIS_MAX_BANDS = 8;
constexpr int ANALYSIS_MAX_TRACKS = 128;
constexpr int ANALYSIS_MAX_SHOTS = 32;
constexpr u8 ANALYSIS_NO_BAND = 255;

// One eased quantity: the game's position (the sum of its steps) and the eased
// position that follows it without overshooting and never more than 8 behind.
struct CameraEase {
    double game;
    double eased;
    double step;        // the eased step of the last frame
    double history[8];  // the last input steps, oldest first
    u8 started;
    double speed;  // the steady speed seen last, 0 = none
};

enum CameraEaseLevel : int { EASE_QUICK = 0, EASE_GENTLE = 1, EASE_SOFTEST = 2 };

struct LineShake {
    i32 held_x;  // the steady scroll X shown while a shake is taken out
    i32 prev_x;
    i32 prev_step;
    u8 shaking;
    i32 hold_count;
    i32 anchor_x;
    i32 held_prev;  // held X of the previous frame
    u8 started;     // shaking started this frame
};

struct ScrollBand {
    i32 first;  // first line
    i32 scroll_x;
    u8 bg;  // the first line shows background
    i32 held_x;
    u8 shake_started;
    i32 scroll_y;
};

// What a sprite's motion was last seen as.
struct SpriteMotion {
    i8 vote;        // the anchor vote when the record was made
    i8 screen_dx;   // screen-relative X step
    i8 scenery_dx;  // scenery-relative X step
    u8 valid;
    u8 with_scenery;
};

struct SpriteTrack {
    i32 y, x;
    u8 tile, attr;
    u8 missing;  // frames missing, 0..2
    u8 small;
    u8 blinking;
    u8 used;  // a sprite of this frame took it
    CameraEase fx, fy;
    SpriteMotion motion;
};

// What the analysis found for one sprite-memory entry of this frame.
struct SpriteGlide {
    u8 visible;  // Y at most 238
    u8 matched;
    u8 tracked;  // carries filters stepped this frame
    u8 big;
    u8 with_scenery;  // the camera jitter is added when it is drawn
    i32 dx, dy;
    double glide_x, glide_y;
    CameraEase fx, fy;
    SpriteMotion motion;
};

struct SteadyShot {
    i32 y, x;
    u8 tile, attr;
    CameraEase fx, fy;
};

struct FrameAnalysisState {
    // Scroll bands.
    u8 first_frame;  // the next frame starts every line's shake afresh
    LineShake shake[ANALYSIS_LINES];
    u8 run[ANALYSIS_LINES];  // frames each line continued the line above, 0..255
    u8 line56_seam;          // never cleared: line 56 has been a seam
    i32 band_count, prev_band_count;
    ScrollBand bands[ANALYSIS_MAX_BANDS], prev_bands[ANALYSIS_MAX_BANDS];
    CameraEase band_fx[ANALYSIS_MAX_BANDS], band_fy[ANALYSIS_MAX_BANDS];
    CameraEase prev_fx[ANALYSIS_MAX_BANDS], prev_fy[ANALYSIS_MAX_BANDS];
    i32 band_step_x[ANALYSIS_MAX_BANDS], band_step_y[ANALYSIS_MAX_BANDS];
    u8 line_band[ANALYSIS_LINES];
    i32 main_band;  // -1 = none
    i32 camera_x, camera_y;
    // Every line that started a band, also on a frame with too many.
    i32 start_count;
    i32 starts[ANALYSIS_LINES];
    // Sprites.
    i32 track_count;
    SpriteTrack tracks[ANALYSIS_MAX_TRACKS];
    SpriteGlide sprites[64];
    i32 gliding;
    i8 votes[256][4];  // anchor vote per tile and palette, -6..6
    i32 jitter, jitter_target;
    i32 cam_prev1, cam_prev2;  // camera X step of the previous two frames
    i32 shot_count;
    SteadyShot shots[ANALYSIS_MAX_SHOTS];
};

extern FrameAnalysisState frame_analysis;

// Advances one filter by a frame; level is a CameraEaseLevel.
void camera_ease_step(CameraEase* f, bool reset, double step, int level);
// Where the filter's quantity is drawn at phase p (0..1): how far the game's
// position is ahead of the eased motion, limited to -8..8.
double camera_ease_offset(const CameraEase& f, double phase);
// The mean of the newest four input steps.
double camera_ease_predicted(const CameraEase& f);

bool band_lines_continue(int line);
void analyse_bands(int level);
void track_sprites(bool bands_present, int camera_x, int camera_y);
void game_analysis_reset();
// As at the start of a run: the reset plus what no reset clears.
void game_analysis_fresh_run();

// The shorter of a step's 9-bit and 8-bit forms (the 9-bit one unless the 8-bit
// one is strictly shorter).
i32 scroll_step_fold(i32 d);
// A band's shake offset: its scroll X less its held X, folded.
i32 band_shake_offset(const ScrollBand& band);
