// The launcher window's life between opening and closing: set-up of the GUI
// host, textures, flag sheet and fonts; one frame per pass until the model
// asks for an action or the window closes and nothing holds it open; then
// tear-down and the run's result.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/boot_timing.h"
#include "launcher/core/debug_script.h"
#include "launcher/core/emoji.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_ports.h"
#include "launcher/core/moderation.h"
#include "launcher/core/netplay_ops.h"
#include "launcher/mods/card_manager.h"
#include "launcher/mods/commit_job.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/controllers/controller_config.h"
#include "launcher/ui/dashboard/dashboard.h"
#include "launcher/ui/kit/debug_script_ui.h"
#include "launcher/ui/kit/gui_host.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/mods/commit_progress.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/shell/frame_loop.h"
#include "launcher/ui/shell/launcher_shell.h"

namespace {

int32_t g_frames_drawn = 0;

LauncherTexture load_asset(const std::string& relative) {
    return zui_load_texture(resolve_asset_path(relative.c_str()).c_str());
}

// A 32-bit TGA carries its own transparency; anything else is keyed.
LauncherTexture load_pad(const std::string& relative) {
    std::string path = resolve_asset_path(relative.c_str());
    unsigned char header[18];
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
    }
    if (got == sizeof header && header[16] == 32) return zui_load_texture(path.c_str());
    return zui_load_texture_with_key(path.c_str(), 24);
}

void load_textures(LauncherModel* m) {
    LauncherTextures& t = launcher_textures;
    t = LauncherTextures{};
    const char* box = launcher_shell().boxart_path;
    t.boxart = box && *box ? zui_load_texture(resolve_asset_path(box).c_str()) : load_asset("assets/img/boxart.tga");
    const LauncherConsoleProfile* pr = m ? m->profile : nullptr;
    const char* pad = pr && pr->pad_images[0] ? pr->pad_images[0] : "pad.tga";
    t.pad = load_pad(std::string("assets/img/") + pad);
    if (pr && pr->pad_images[1]) t.pad_analog = load_asset(std::string("assets/img/") + pr->pad_images[1]);
    if (pr && pr->pad_images[2]) t.pad_digital = load_asset(std::string("assets/img/") + pr->pad_images[2]);
    t.brand = load_asset("assets/img/brand_game.tga");
    if (!t.brand.id) {
        const char* brand = pr ? pr->brand_image : nullptr;
        if (!pr || !brand) brand = "brand_mark.tga";
        if (*brand) t.brand = load_asset(std::string("assets/img/") + brand);
    }
    if (pr && pr->wordmark_image && *pr->wordmark_image)
        t.wordmark = load_asset(std::string("assets/img/") + pr->wordmark_image);
    if (m && zui_port_count(m) > 0) {
        static const char* const kCarts[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                              "cart_green.tga"};
        for (int k = 0; k < 5; ++k) t.carts[k] = load_asset(std::string("assets/img/") + kCarts[k]);
        t.tpak_empty = load_asset("assets/img/tpak_empty.tga");
    }
    t.verdict_ok = load_asset("assets/img/verdict_ok.tga");
    t.verdict_warn = load_asset("assets/img/verdict_warn.tga");
    t.verdict_bad = load_asset("assets/img/verdict_bad.tga");
    t.verdict_none = load_asset("assets/img/verdict_none.tga");
    t.memcard = load_asset("assets/img/memcard.tga");
}

void delete_textures() {
    LauncherTextures& t = launcher_textures;
    LauncherTexture* order[] = {&t.boxart,     &t.pad,          &t.pad_analog,  &t.pad_digital,  &t.brand,
                                &t.verdict_ok, &t.verdict_warn, &t.verdict_bad, &t.verdict_none, &t.memcard,
                                &t.wordmark,   &t.carts[0],     &t.carts[1],    &t.carts[2],     &t.carts[3],
                                &t.carts[4],   &t.tpak_empty};
    for (LauncherTexture* x : order) zui_delete_texture(x);
}

int32_t default_poll_gamepads(void*, LauncherModel* m) { return zui_poll_gamepads_count(m); }
void default_sync_pads(void*, LauncherModel* m) { zui_gamepads_sync(m); }
void default_capture_poll(void*, LauncherModel* m) { zui_gamepads_capture_poll(m); }
bool default_mod_capture_event(void*, const SDL_Event* e) { return mod_bind_capture_event(*e); }
bool default_capture_event(void*, LauncherModel* m, const SDL_Event* e) { return capture_binding_event_hook(m, e); }
void default_gui_event(void*, const SDL_Event* e) { gui_host_send_to_gui(e); }
void default_script_tick(void*, LauncherPlatform* p, LauncherModel* m) { dbg_script_tick(p, m); }
bool default_script_tick_early(void*, LauncherPlatform* p) { return dbg_script_tick_early(p); }

const FrameLoopServices kDefaultServices = {nullptr,
                                            default_poll_gamepads,
                                            default_sync_pads,
                                            default_capture_poll,
                                            default_mod_capture_event,
                                            default_capture_event,
                                            default_gui_event,
                                            default_script_tick,
                                            default_script_tick_early};
const FrameLoopServices* g_services = &kDefaultServices;

struct PumpCtx {
    LauncherModel* model;
    const LauncherModCommitJob* job;
    const FrameLoopServices* services;
};

// Events after the host's scaling and close test. While the commit job runs
// every event goes to the UI alone (its progress window); otherwise the mod
// binding capture sees it first, then the controller binding capture, and
// what neither took marks pad navigation, moves the footer's focus and
// reaches the UI.
bool on_event(void* ctx, SDL_Event* e) {
    const PumpCtx& c = *static_cast<PumpCtx*>(ctx);
    const FrameLoopServices& s = *c.services;
    if (!c.job->running) {
        if (s.mod_capture_event && s.mod_capture_event(s.ctx, e)) return true;
        if (s.capture_event && s.capture_event(s.ctx, c.model, e)) return true;
        if (e->type == SDL_JOYBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONDOWN) gamepad_nav_seen = true;
        if (e->type == SDL_CONTROLLERBUTTONDOWN) launcher_footer_note_pad_button(e->cbutton.button);
    }
    if (s.gui_event) s.gui_event(s.ctx, e);
    return true;
}

}  // namespace

const FrameLoopServices& frame_loop_default_services() { return kDefaultServices; }

void frame_loop_use_services(const FrameLoopServices* services) {
    g_services = services ? services : &kDefaultServices;
}

bool current_commit_job_running() { return current_commit_job && current_commit_job->running; }

int32_t backend_run_frames_drawn() { return g_frames_drawn; }

int32_t backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme& theme) {
    boot_mark("zui:backend_run:begin");
    g_frames_drawn = 0;
    GuiHost host;
    if (!platform || !model || !gui_host_init(&host, platform)) {
        std::fputs("[zui] the launcher window could not set up its user interface\n", stderr);
        if (model) zui_job_wait(model);
        return LAUNCHER_ACTION_CLOSE;
    }
    ImGuiIO& io = ImGui::GetIO();
    gamepad_nav_seen = false;
    // Each run starts its screens afresh, as a launcher opened again from the
    // game in the same process must: no Auto Map, rename box or saved notice
    // of an earlier run (the notices are timed on its ImGui clock), and no
    // footer focus asked for by a pad press in its last frame (taken here).
    controller_config_reset();
    launcher_footer_pad_focus_pressed();
    const char* nav = SDL_getenv("TVQ_NAV_ALWAYS");
    bool nav_always = nav && nav[0] == '1';
    current_theme = &theme;
    launcher_family_ops_install(&launcher_shell_family_ops);
    boot_mark("zui:imgui_gl_ready");
    load_textures(model);
    if (!flag_sheet_load(resolve_asset_path("assets/img/flags.png").c_str()))
        std::fputs("[zui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n", stderr);
    boot_mark("zui:textures_loaded");
    std::string font_main = resolve_asset_path("assets/fonts/LatoLatin-Regular.ttf");
    std::string font_jp = resolve_asset_path("assets/fonts/NotoSansJP-Subset.ttf");
    std::string font_sym = resolve_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf");
    std::string font_emoji = resolve_asset_path("assets/fonts/OpenMoji-black-glyf.ttf");
    dbg_script_init();
    mod_bind_capture_reset();
    moderation_load(resolve_asset_path("").c_str());
    const char* smoke_env = SDL_getenv("TVQ_SMOKE_FRAMES");
    int64_t smoke_frames = smoke_env ? SDL_atoi(smoke_env) : 0;
    int64_t frames_done = 0;
    float last_font_scale = 0.0f;
    bool first_swap_done = false;
    // The mod commit job lives as long as the loop; its destructor waits for
    // a worker still running.
    LauncherModCommitJob commit_job;
    const FrameLoopServices& svc = *g_services;
    PumpCtx ctx{model, &commit_job, &svc};
    struct JobScope {
        ~JobScope() { current_commit_job = nullptr; }
    } job_scope;
    current_commit_job = &commit_job;

    for (;;) {
        ModCommitFrame job_frame{&platform->close_requested, launcher_shell().game_running != 0, true};
        if (commit_job_collect(&commit_job, model, job_frame)) break;
        bool close_pending = platform->close_requested;
        if ((model->action != LAUNCHER_ACTION_NONE || close_pending) && !model->busy && !commit_job.running) break;
        if (smoke_frames > 0 && ++frames_done > smoke_frames) {
            // A running job is waited for: the loop closes when it ends.
            if (commit_job.running) {
                commit_job.close_when_done = true;
            } else {
                platform->close_requested = true;
                if (!model->busy) break;
            }
        }
        // A quit (the window's or a script's) while the job runs waits for it.
        if (commit_job.running && (close_pending || model->action == LAUNCHER_ACTION_CLOSE))
            commit_job.close_when_done = true;
        commit_job_close_while_running(&commit_job, job_frame);
        // A close asked for while the job runs waits for the job.
        host.close_target = commit_job.running ? &commit_job.close_when_done : nullptr;
        gui_host_pump(&host, on_event, &ctx);
        // Unsaved memory-card drafts hold a close back: the manager asks to
        // save or discard, and asks for the close again once that is settled.
        if (!commit_job.running && platform->close_requested && card_manager_hold_close())
            platform->close_requested = false;
        zui_platform_update_scale(platform);
        if (platform->ui_scale != last_font_scale || emoji_atlas_dirty) {
            theme_rebuild_fonts(theme, font_main.c_str(), font_jp.c_str(), font_sym.c_str(), font_emoji.c_str(),
                                platform->ui_scale);
            last_font_scale = platform->ui_scale;
            if (!first_swap_done) boot_mark("zui:fonts_built");
        }
        // The pads wait while the job runs: its progress window is all there is.
        if (!commit_job.running) {
            if (svc.poll_gamepads) svc.poll_gamepads(svc.ctx, model);
            if (svc.sync_pads) svc.sync_pads(svc.ctx, model);
            if (model->capture.capturing && model->capture.capture_from_pad && svc.capture_poll)
                svc.capture_poll(svc.ctx, model);
        }
        // The back end's own pad navigation opens pad 0 by itself; the
        // launcher's pads feed navigation only once one was pressed.
        bool capture = model->capture.capturing || model->capture.camera_capture || model->capture.hotkey_capture;
        if (gamepad_nav_seen && !capture && !commit_job.running)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        gui_host_new_frame(&host);
        if (nav_always) ImGui::GetCurrentContext()->NavDisableHighlight = false;
        bool job_shown = commit_job.running;
        if (job_shown) {
            draw_backdrop(theme);
            draw_commit_progress_window(&commit_job, theme);
        } else if (model->busy) {
            draw_setup_wizard_modal(model, theme);
        } else {
            draw_launcher_window(model, theme, platform->width);
        }
        if (!job_shown) card_manager_draw(model);
        job_frame.ui_idle = !ImGui::IsAnyItemActive() &&
                            !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        gui_host_finish_ui(&host);
        // A job armed this frame (here or by PLAY) starts before the frame is
        // drawn; its progress window shows from the next frame.
        commit_job_background_prepare(&commit_job, model, job_frame);
        commit_job_start_after_render(&commit_job, job_frame);
        gui_host_draw(&host, theme.bg);
        // The script's model commands wait while a launcher job or the commit
        // job runs; its end then asks for a close (after the job, for the
        // commit job).
        if (!commit_job.running) {
            if (!model->busy) {
                if (svc.script_tick) svc.script_tick(svc.ctx, platform, model);
            } else if (svc.script_tick_early && svc.script_tick_early(svc.ctx, platform)) {
                platform->close_requested = true;
            }
        } else if (svc.script_tick_early && svc.script_tick_early(svc.ctx, platform)) {
            commit_job.close_when_done = true;
        }
        zui_run_content_import(model);
        gui_host_present(&host);
        if (card_manager().quit_when_resolved) platform->close_requested = true;
        ++g_frames_drawn;
        if (!first_swap_done) {
            boot_mark("zui:first_swap");
            first_swap_done = true;
        }
    }

    boot_mark("zui:action_requested");
    // No card service handle outlives the launcher window.
    card_manager_reset();
    zui_gamepads_close_all_hook();
    boot_mark("zui:input_closed");
    delete_textures();
    cover_gallery_release();
    gui_host_shutdown(&host);
    current_theme = nullptr;
    boot_mark("zui:backend_closed");
    // A launcher job still running is waited for before the result.
    zui_job_wait(model);
    if (platform->close_requested && model->action == LAUNCHER_ACTION_NONE) {
        if (launcher_shell().game_running) {
            commit_mods_now(model);
            model->action = LAUNCHER_ACTION_PLAY;
        } else if (model->busy) {
            model->action = LAUNCHER_ACTION_NONE;
        } else {
            model->action = LAUNCHER_ACTION_CLOSE;
        }
    }
    netplay_wipe_secrets(model);  // typed passwords do not outlive the launcher
    if (model->busy) {
        model->action = LAUNCHER_ACTION_NONE;
        return 0;
    }
    if (model->action == LAUNCHER_ACTION_PLAY || model->action == LAUNCHER_ACTION_RESTART) zui_gamepads_commit(model);
    return model->action;
}
