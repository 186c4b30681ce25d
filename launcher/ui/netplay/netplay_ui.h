// The netplay screens' shared pieces: theme colours by role, outside text
// drawn as it is, the chat panel, the player menu and the lobby browser's
// footer actions.
#pragma once
#include <imgui.h>

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/netplay_records.h"
#include "launcher/core/netplay_service.h"

inline ImVec4 np_colour(const LauncherTheme& t, int k, float alpha = 1.0f) {
    const LauncherColour& c = launcher_theme_colour(t, k);
    return ImVec4(c.r, c.g, c.b, c.a * alpha);
}
// Header 10, dim 12, positive 13, warning 14, accent 7.
enum : int { NP_HEADER = 10, NP_DIM = 12, NP_OK = 13, NP_WARN = 14, NP_ACCENT = 7 };
inline void np_text(const LauncherTheme& t, int k, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, np_colour(t, k));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}
inline void np_text_wrapped(const LauncherTheme& t, int k, const char* text, float wrap) {
    ImGui::PushStyleColor(ImGuiCol_Text, np_colour(t, k));
    ImGui::PushTextWrapPos(wrap > 0.0f ? ImGui::GetCursorPosX() + wrap : 0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}
inline void np_tip(const char* text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}
// Opens a modal by its title each frame its flag is set, centred when it appears.
void np_open_modal(const char* title, bool wanted, float width);

struct ChatOps {
    void* context;
    int32_t (*send)(void* ctx, const char* text);
    int32_t (*count)(void* ctx);
    int32_t (*get)(void* ctx, int32_t index, NetplayChatEntry* out, int32_t reserved);
};
void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, ChatOps ops, const char* id, const char* title,
                     const char* empty_text, const char* hint, const char* failure_text, char* input, int32_t* seen,
                     uint8_t* refocus);
// Trims the edit line and sends it; true when it was sent.
bool chat_send_line(LauncherModel* model, ChatOps ops, char* input, size_t size, const char* failure_text);
int chat_input_callback(ImGuiInputTextCallbackData* data);
void chat_input_refresh(ImGuiInputTextCallbackData* data);
void draw_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id, const char* name,
                      const char* message_id);
void draw_report_dialog(LauncherModel* model, const LauncherTheme& theme);
void draw_player_name_dialog(LauncherModel* model, const LauncherTheme& theme);
void draw_automatch_dialogs(LauncherModel* model, const LauncherTheme& theme);
void draw_host_lobby_dialog(LauncherModel* model, const LauncherTheme& theme);
// "Your display": the host's netplay display sizes, when it gives more than one.
void draw_netplay_display_combo(LauncherModel* model);
// The sign-in waits' clock (null: the UI clock).
void netplay_ui_clock_for_tests(double (*clock)());
// The browser reads the network settings file again on its next frame.
void netplay_browser_reset_for_tests();
void draw_lobby_browser_actions(LauncherModel* model, const LauncherTheme& theme, float x, float y, float width);
void draw_lobby_member_row(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceOps* service,
                           const LobbySeatTable* table, int32_t index, const LobbySeatTable* tables,
                           int32_t table_count, float line_height, uint8_t is_host);
// The report reasons: {code sent, label shown}.
struct NetplayReportReason {
    const char* code;
    const char* label;
};
extern const NetplayReportReason report_reasons[7];
