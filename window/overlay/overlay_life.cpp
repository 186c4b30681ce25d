// The overlay's life on the game window: its own Dear ImGui context (no layout
// or log file) on the SDL2 and SDL_Renderer backends, the event feed, one
// frame drawn in window pixels whatever the game picture's scaling, and the
// release before the renderer goes.
#include <cstdio>

#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "launcher/ui/kit/imgui_compat.h"
#include "window/overlay/cyc_ui.h"
#include "window/overlay/menu_front_end.h"
#include "window/overlay/state_ui.h"

namespace {

bool (*renderer_backend_init)(SDL_Renderer*) = nullptr;

// The window hands every event over as it polls it, however many passes go by
// without a drawn frame; each frame takes one change of a key (imgui_compat.h).
ZuiInputQueue input_queue;

// The longest time one drawn frame of the menu counts (cyc_ui_pass_time); 0 none.
double pass_seconds = 0.0;

// A frame has read the keys, or none will be drawn while nothing is shown:
// what was held back comes in now, as the next frame's first events (or, with
// `all`, at once, so that the keys ImGui holds follow the keyboard).
void release_held(bool all) {
    SDL_Event held[ZUI_INPUT_HELD_MAX];
    const int count = zui_input_queue_next_frame(&input_queue, held);
    for (int i = 0; i < count; ++i)
        if (all || zui_input_queue_take(&input_queue, held[i])) zui_imgui_send_event(&held[i]);
}

bool start_renderer_backend(SDL_Renderer* renderer) {
    return renderer_backend_init ? renderer_backend_init(renderer) : ImGui_ImplSDLRenderer_Init(renderer);
}

void drop_context() {
    ImGui::DestroyContext(cyc_ui.context);
    cyc_ui.context = nullptr;
}

}  // namespace

void cyc_ui_set_renderer_backend_init(bool (*init)(SDL_Renderer* renderer)) { renderer_backend_init = init; }

bool cyc_ui_init(SDL_Window* window, SDL_Renderer* renderer, const WindowHostCallbacks* host) {
    if (cyc_ui.initialised) cyc_ui_shutdown();
    cyc_ui.game = host ? host->game : nullptr;
    if (!cyc_ui_build_menu(host)) {
        std::fputs("cyc ui: the runtime menu could not be created\n", stderr);
        return false;
    }
    // Checked against the headers this file was built with: the installed library's own.
    IMGUI_CHECKVERSION();
    cyc_ui.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(cyc_ui.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    zui_input_queue_reset(&input_queue);
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) {
        std::fputs("cyc ui: ImGui SDL2 platform initialization failed\n", stderr);
        drop_context();
        return false;
    }
    if (!start_renderer_backend(renderer)) {
        std::fputs("cyc ui: ImGui SDL_Renderer2 initialization failed\n", stderr);
        ImGui_ImplSDL2_Shutdown();
        drop_context();
        return false;
    }
    cyc_ui.renderer = renderer;
    pass_seconds = 0.0;
    state_ui_init(renderer, host);
    cyc_ui.initialised = 1;
    return true;
}

void cyc_ui_handle_event(const SDL_Event* event) {
    if (!cyc_ui.initialised || !event) return;
    ImGui::SetCurrentContext(cyc_ui.context);
    if (zui_input_queue_take(&input_queue, *event)) zui_imgui_send_event(event);
    state_panel_handle_event(event);
}

void cyc_ui_pass_time(double seconds) { pass_seconds = seconds > 0.0 ? seconds : 0.0; }

void cyc_ui_render() {
    if (!cyc_ui.initialised || !cyc_ui.menu) return;
    const GameModuleInterface* game = cyc_ui.game;
    const bool game_ui = game && game->ui_wants_input && game->ui_wants_input(game->ctx);
    if (!runtime_menu_is_open(cyc_ui.menu) && !runtime_menu_has_notice(cyc_ui.menu) && !state_panel_is_open() &&
        !game_ui) {
        ImGui::SetCurrentContext(cyc_ui.context);
        release_held(true);
        return;
    }
    cyc_ui_refresh();

    SDL_Renderer* r = cyc_ui.renderer;
    int logical_w = 0, logical_h = 0;
    SDL_Rect viewport{};
    SDL_RenderGetLogicalSize(r, &logical_w, &logical_h);
    SDL_RenderGetViewport(r, &viewport);
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_RenderSetViewport(r, nullptr);

    ImGui::SetCurrentContext(cyc_ui.context);
    ImGuiIO& io = ImGui::GetIO();
    // Keyboard only: with gamepad navigation on, the platform backend opens
    // the first game controller by itself.
    io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    if (game_ui) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // ImGui's frame time is the time since the last drawn frame, also the time
    // the window sat still without drawing: right for what the player times
    // (a double click, a held key), but the menu's messages count only the
    // time they were drawn, this pass's share of it.
    float drawn = io.DeltaTime;
    if (pass_seconds > 0.0 && drawn > pass_seconds) drawn = static_cast<float>(pass_seconds);
    runtime_menu_draw_timed(cyc_ui.menu, drawn);
    state_panel_draw();
    if (game && game->ui_frame) game->ui_frame(game->ctx);
    ImGui::Render();
    release_held(false);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());

    SDL_RenderSetLogicalSize(r, logical_w, logical_h);
    SDL_RenderSetViewport(r, &viewport);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
}

void cyc_ui_shutdown() {
    if (cyc_ui.initialised) {
        state_ui_shutdown();
        ImGui::SetCurrentContext(cyc_ui.context);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        drop_context();
        cyc_ui.initialised = 0;
        cyc_ui.renderer = nullptr;
    }
    cyc_ui_destroy_menu();
}
