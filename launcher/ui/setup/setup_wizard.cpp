// The first-run setup wizard: a modal "First-run setup" window over the
// launcher until the BIOS, the game content and, where the host builds the
// game locally, the toolchain and the generated sources are in place, or the
// user quits. It keeps no state: the page follows from the model each frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/core/content.h"
#include "launcher/core/jobs.h"
#include "launcher/ui/kit/disc_checklist.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/launcher_kit.h"
#include "launcher/ui/kit/pending.h"
#include "launcher/ui/pickers/content_pickers.h"
#include "launcher/ui/pickers/file_browser.h"
#include "launcher/ui/pickers/picker_completions.h"
#include "launcher/ui/pickers/picker_requests.h"
#include "launcher/ui/setup/setup_wizard.h"

namespace {

// Chooses among the progress window, the built-in file browser, the toolchain page and the main
// page, and draws the choice in immediate mode. Buttons write to the model or start pickers and
// jobs, and the next frame picks the page again from the result. Polling the job comes before that
// choice, so a finished job leads straight back to a page. A page that starts a job may end the
// popup itself and returns false, and its caller must then skip EndPopup. Leaving the wizard means
// committing the selection first and clearing setup_required second.
const char* const kPopup = "First-run setup";

bool empty(const char* s) { return !s || !s[0]; }

// A tooltip that also shows while the item is greyed out.
void tip(const char* text) {
    // Refers to the item drawn last, so call it before adding another; EndDisabled and
    // setup_observe add none. Null or empty text shows nothing, which lets callers pass on a
    // blocker that may be null.
    if (text && text[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

const char* game_title(const LauncherModel* m) { return empty(m->title) ? "this game" : m->title; }
const char* noun(const LauncherModel* m) { return empty(m->content_noun) ? "ROM" : m->content_noun; }

bool disc_console(const LauncherModel* m) { return m->profile && m->profile->disc_console; }
bool has_disc_prepare(const LauncherModel* m) {
    // Either callback is enough to offer the step; a host need not supply both.
    return m->jobs_offered && (m->jobs.disc_prepare || m->jobs.disc_prepare_progress);
}
// The text "--" counts as unknown just as an empty one does, and keeps the content step at
// "Needed".
bool size_unknown(const LauncherModel* m) { return !m->size_text[0] || std::strcmp(m->size_text, "--") == 0; }

// The host texts of the generate step.
const char* prepare_step_title(const LauncherModel* m) { return m->prepare_step_title; }
const char* prepare_step_text(const LauncherModel* m) { return m->jobs.disc_prepare_help; }
const char* prepare_step_button(const LauncherModel* m) { return m->jobs.disc_prepare_button; }
bool generate_project(const LauncherModel* m) { return m->jobs.chain_rebuild_after_disc; }

// Formats one or two strings and cuts the result at 1023 bytes. A format with a single %s ignores
// b, but one with two needs both, since b defaults to null.
std::string fmt(const char* f, const char* a, const char* b = nullptr) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// A dumping-tool mention with its address, as the hints name it.
// A text with the dumper's address between its two parts, built in a buffer
// sized for the whole.
std::string with_dumper_url(std::string_view before, std::string_view after) {
    // Joining by length avoids the fixed buffer of fmt and treats a percent sign in the text or
    // the address as an ordinary character.
    const std::string_view url = SETUP_DUMPER_URL;
    std::string text;
    text.reserve(before.size() + url.size() + after.size());
    text.append(before).append(url).append(after);
    return text;
}

std::string dumper_hint_kind1() {
    return with_dumper_url(
        "NOTE: morvane games require a .cue + .bin dump of the disc, a .chd compressed dump, or an "
        "official re-release image (.car, e.g. from the Steam Special Edition). Note the number of "
        "tracks required by this project; multitrack discs are often Redump-formatted dumps. You "
        "can generate your own from the original disc with redumper (",
        "). You cannot convert a single-track .bin or .iso to multitrack.");
}

std::string disc_help_text() {
    return with_dumper_url(
        "morvane games require a .cue + .bin dump of the disc, a .chd compressed dump, or an "
        "official re-release image (.car, e.g. from the Steam Special Edition).\n\nA single-track "
        ".bin or .iso cannot be converted to multitrack. Redump-style dumps are the usual source; "
        "you can make your own from the original disc with redumper (",
        ").\n\nAlways point Generate at the .cue when one exists.");
}

// Picks the paragraph under the heading; the first matching case wins, so the order matters. With
// confirm set the build exists and just the picks are asked for again. For example, kind 1 with a
// required BIOS, no title and no noun gives "this game needs a ROM to launch."
std::string heading_explanation(const LauncherModel* m, int kind, bool confirm) {
    bool bios = m->bios_required;
    if (confirm) {
        if (bios && kind == 1)
            return fmt(
                "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a "
                "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks "
                "were cleared from settings.",
                game_title(m));
        if (bios)
            return fmt(
                "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous "
                "picks were cleared from settings.",
                noun(m));
        return fmt(
            "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was "
            "cleared from settings.",
            noun(m));
    }
    // Stands before the BIOS cases, so kind 3 gets this text even when bios_required is set.
    if (kind == 3)
        return fmt(
            "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
            "legally own this dump).",
            game_title(m), noun(m));
    // Does not ask for a BIOS image, because for this kind the BIOS step presents one as optional.
    if (bios && kind == 1)
        return fmt("%s needs a %s to launch. You must legally own the dumps.", game_title(m), noun(m));
    if (bios && kind == 2)
        return fmt(
            "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
            "(you must legally own these dumps).",
            game_title(m), noun(m));
    if (bios)
        return fmt(
            "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
            "own these dumps).",
            game_title(m), noun(m));
    return fmt("%s needs a playable %s before you can launch. Pick your file below (you must legally own this dump).",
               game_title(m), noun(m));
}

// The pointers refer to string literals, so the struct can be returned by value and kept without
// owning anything.
struct BiosStepTexts {
    const char* title;
    const char* placeholder;
    const char* picker_title;
};

BiosStepTexts bios_step_texts(int kind) {
    if (kind == 2) return {"1. GBA BIOS (required)", "(none selected)", "Select GBA BIOS (gba_bios.bin)"};
    if (kind == 1) return {"1. PlayStation BIOS (optional)", "OpenBIOS", "Select PlayStation BIOS (SCPH1001.BIN)"};
    // Kinds 0 and 3 both end up here.
    return {"1. BIOS", "(none selected)", "Select BIOS file"};
}

const char* bios_step_explanation(int kind) {
    if (kind == 2)
        return "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df\xE2\x80\xA6 \xE2\x80\x94 dumped from a Game Boy "
               "Advance). Setup packages do not ship a redistributable GBA BIOS.";
    if (kind == 1)
        return "Optional \xE2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).";
    return "Browse for a BIOS image required by this console.";
}

void draw_bios_step(LauncherModel* m, const LauncherTheme& t, int kind) {
    BiosStepTexts texts = bios_step_texts(kind);
    setup_text_coloured(t.accent, texts.title);
    setup_text_wrapped(t.text_muted, bios_step_explanation(kind));
    ImGui::AlignTextToFramePadding();
    // The mark comes from bios_usable and not from the path, so an empty path can still show "OK"
    // beside the placeholder "OpenBIOS".
    if (m->bios_usable)
        setup_text_coloured(t.ok, "OK");
    else
        setup_text_coloured(t.warn, "Needed");
    ImGui::SameLine();
    char shown[512];
    if (m->settings.bios_path[0]) {
        ellipsize_left(m->settings.bios_path, shown, sizeof shown, 300.0f);
        setup_text_coloured(t.text, shown);
    } else {
        setup_text_coloured(t.text_muted, texts.placeholder);
    }
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
    if (ImGui::Button("Browse BIOS##setup", ImVec2(120.0f, 32.0f))) request_bios_picker(m, texts.picker_title, true);
    setup_observe("Browse BIOS##setup");
    if (kind == 1) {
        ImGui::SameLine();
        // Read once before the button, so the tooltip matches the state in which the button was
        // drawn even if the click changes the path.
        bool enabled = m->settings.bios_path[0] != '\0';
        ImGui::BeginDisabled(!enabled);
        if (ImGui::Button("Use OpenBIOS##setup", ImVec2(128.0f, 32.0f))) zui_pick_bios(m, "");
        setup_observe("Use OpenBIOS##setup");
        ImGui::EndDisabled();
        tip(enabled ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    }
    ImGui::PopStyleVar();
    // The || binds tighter than the ?:, so either flag turns the message to the warning colour.
    if (m->bios_message[0])
        setup_text_wrapped(m->bios_retail || m->bios_needs_build ? t.warn : t.text_muted, m->bios_message);
    setup_space(12.0f);
}

void request_disc_slot_picker(LauncherModel* m, int slot) {
    char title[160];
    char label[96];
    // The label is cut to 95 bytes here, so the title needs at most 7 + 95 + 22 = 124 bytes and
    // fits its 160.
    std::snprintf(label, sizeof label, "%s", zui_disc_label(m, slot));
    std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", label);
    // Static, so the array outlives this call. The count of 6 passed below must be changed
    // together with the list.
    static const char* const patterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
    FilePickerRequest req;
    build_game_picker_request(req, m, title, patterns, 6, "Disc image (.cue .bin .img .iso .car .chd)", true);
    // The slot is bound into the completion, so the chosen path reaches the row whose button was
    // pressed.
    req.on_done = completion_set_disc_path(m, slot);
    run_file_picker(m, req);
}

// Draws the step for games with more than one disc: a count of the discs found, one row per disc
// and a search button. Slots run from 0 to count - 1 and index the zui_disc functions directly.
void draw_disc_set_step(LauncherModel* m, const LauncherTheme& t, const char* step) {
    int count = zui_disc_count(m);
    int present = zui_disc_present_count(m);
    char line[160];
    std::snprintf(line, sizeof line, "%s. Disc images (%d)", step, count);
    setup_text_coloured(t.accent, line);
    std::snprintf(line, sizeof line, "%d of %d located", present, count);
    setup_text_coloured(present < count ? t.warn : t.ok, line);
    ImGui::SameLine();
    setup_text_coloured(t.text_muted, "- all discs are required.");
    ImGui::SameLine();
    setup_text_coloured(t.text_muted, "(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
        ImGui::TextUnformatted(disc_help_text().c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    const ImGuiStyle& st = ImGui::GetStyle();
    // Makes the child just tall enough for its rows, since its scrollbar is off. With a padding of
    // 8, a row of 24 and 4 discs the height is 16 + 96 = 112.
    float h = st.WindowPadding.y * 2.0f + ImGui::GetFrameHeightWithSpacing() * float(count);
    ImGui::BeginChild("##setup_discs", ImVec2(0.0f, h), true, ImGuiWindowFlags_NoScrollbar);
    for (int i = 0; i < count; ++i) {
        // The rows share the label "Browse"; the index on the ID stack keeps their buttons apart.
        ImGui::PushID(i);
        float left = ImGui::GetCursorPosX();
        ImGui::AlignTextToFramePadding();
        setup_text_coloured(t.text, zui_disc_label(m, i));
        ImGui::SameLine(left + 72.0f);
        if (zui_disc_present(m, i)) {
            char path[260];
            std::snprintf(path, sizeof path, "%s", zui_disc_path(m, i));
            char shown[260];
            // Leaves 100 pixels for the 88-pixel button and a gap of 12 before it.
            ellipsize_left(path, shown, sizeof shown, ImGui::GetContentRegionAvail().x - 100.0f);
            setup_text_coloured(t.text, shown);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", zui_disc_path(m, i));
        } else {
            const char* name = zui_disc_default_name(m, i);
            if (!empty(name)) {
                setup_text_coloured(t.text_muted, name);
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", name);
            } else {
                setup_text_coloured(t.text_muted, "(not selected)");
            }
        }
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88.0f);
        if (ImGui::Button("Browse", ImVec2(88.0f, 0.0f))) request_disc_slot_picker(m, i);
        setup_observe("disc_browse");
        ImGui::PopID();
    }
    ImGui::EndChild();
    // With 4 discs the search is enabled at 1, 2 or 3 present: it needs one to start from and one
    // still to find.
    bool can_find = present >= 1 && present < count;
    ImGui::BeginDisabled(!can_find);
    if (ImGui::Button("Find other discs", ImVec2(150.0f, 28.0f))) {
        int found = zui_autolocate_discs(m);
        // The result goes into job_status, which the main page draws below this step in the same
        // frame.
        if (found > 0)
            std::snprintf(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", found);
        else
            std::snprintf(m->job_status, sizeof m->job_status, "%s",
                          "No sibling disc images found next to the one you picked -- browse for them.");
    }
    ImGui::EndDisabled();
    setup_observe("Find other discs");
    // Explains the disabled button when nothing is picked; when the set is complete it is disabled
    // without a tooltip.
    if (present == 0) tip("Pick one disc first, then this looks for the rest.");
}

// The extension from the last '.', or null.
const char* extension_of(const char* path) {
    // A dot counts only after the last slash, so a dotted folder is not taken for an extension:
    // "/a.b/disc" gives null, "/a.b/disc.cue" gives ".cue".
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : nullptr;
}

void draw_single_content_step(LauncherModel* m, const LauncherTheme& t, int kind, const char* step) {
    char line[160];
    std::snprintf(line, sizeof line, "%s. %s image", step, noun(m));
    setup_text_coloured(t.accent, line);
    if (kind == 1) {
        setup_text_wrapped(t.text_muted, dumper_hint_kind1().c_str());
        zui_text_link_open_url("Open redumper", SETUP_DUMPER_URL);
        setup_observe("Open redumper");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", SETUP_DUMPER_URL);
    } else {
        setup_text_wrapped(t.text_muted, kind == 2   ? "Select your verified Game Boy Advance ROM (.gba)."
                                         : kind == 3 ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                                     : "Select your game ROM file.");
    }
    // A path alone is not enough for "OK": the size must be known too, and on a disc console
    // disc_acceptance must be neither 0 nor 3. A selected file whose size reads "--" still shows
    // "Needed".
    bool needed = !m->content_selected || size_unknown(m) ||
                  (disc_console(m) && (m->disc_acceptance == 0 || m->disc_acceptance == 3));
    ImGui::AlignTextToFramePadding();
    if (needed)
        setup_text_coloured(t.warn, "Needed");
    else
        setup_text_coloured(t.ok, "OK");
    ImGui::SameLine();
    char shown[512];
    ellipsize_left(m->content_path[0] ? m->content_path : "(none selected)", shown, sizeof shown, 360.0f);
    setup_text_coloured(t.text, shown);
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
    char caption[64];
    // The noun is host text, so it is limited to 47 bytes; with the 7 of "Browse " that is 54,
    // within the 64 of the buffer.
    std::snprintf(caption, sizeof caption, "Browse %.47s", noun(m));
    if (setup_text_button("##setup_browse_content", caption, 128.0f, 32.0f)) {
        char title[160];
        std::snprintf(title, sizeof title, kind == 1 ? "Select %.95s (.cue/.bin/.car/.chd)" : "Select %.95s", noun(m));
        const char* const* patterns = nullptr;
        int32_t count = 0;
        const char* label = nullptr;
        // The model's own patterns take precedence over those of the profile. If neither has any,
        // the picker gets null patterns, a count of 0 and a null label.
        if (m->content_pattern_count > 0 && m->content_patterns) {
            patterns = m->content_patterns, count = m->content_pattern_count, label = m->content_filter_label;
        } else if (m->profile && m->profile->pattern_count > 0 && m->profile->patterns) {
            patterns = m->profile->patterns, count = m->profile->pattern_count, label = m->profile->filter_label;
        }
        request_rom_picker(m, title, patterns, count, label, true);
    }
    setup_observe("browse_content");
    ImGui::PopStyleVar();
    if (disc_console(m)) draw_disc_checklist(m, t, ImGui::GetContentRegionAvail().x);
    // A picked .bin or .img is accepted, and this merely advises choosing the .cue instead.
    if (kind == 1 && m->content_selected) {
        const char* ext = extension_of(m->content_path);
        if (ext && (text_equals_nocase(ext, ".bin") || text_equals_nocase(ext, ".img"))) {
            std::string warn =
                fmt("You picked a track image (%s). Prefer the matching .cue in the same folder so "
                    "multitrack discs are handled correctly.",
                    ext);
            setup_text_wrapped(t.warn, warn.c_str());
        }
    }
}

// Draws the generate or convert step, with host texts where they are given and defaults by kind
// otherwise. There are two modes: prepare the content selected above, or open a picker whose
// completion starts the job. The caller checks busy afterwards, because the first mode can start a
// job during this call.
void draw_generate_step(LauncherModel* m, const LauncherTheme& t, int kind, const char* step) {
    setup_space(12.0f);
    const char* host_title = prepare_step_title(m);
    std::string title = !empty(host_title) ? fmt("%s. %s", step, host_title)
                        : kind == 1        ? fmt("%s. Generate from disc", step)
                                           : fmt("%s. Convert raw dump (optional)", step);
    setup_text_coloured(t.accent, title.c_str());
    const char* text = prepare_step_text(m);
    if (empty(text))
        text = kind == 1 ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with "
                           "the local SDK, then verifies digests against the game identity. Always point Generate at "
                           "the .cue when one exists."
                         : "If your disc image is a raw dump that this game cannot boot directly, convert it here. "
                           "Output is written next to the game.";
    setup_text_wrapped(t.text_muted, text);
    const char* caption = prepare_step_button(m);
    // The caption promises a rebuild only when the host chains one after the disc step and also
    // supplies the rebuild callback.
    if (empty(caption))
        caption = generate_project(m) && m->jobs.rebuild ? "Generate & rebuild\xE2\x80\xA6"
                  : kind == 1                            ? "Prepare disc\xE2\x80\xA6"
                                                         : "Convert raw dump\xE2\x80\xA6";
    if (m->prepare_selected_content) {
        // The content chosen above is what gets prepared, once its size is known.
        bool ready = m->content_selected && m->content_path[0] && !size_unknown(m);
        ImGui::BeginDisabled(!ready);
        if (setup_text_button("##setup_generate", caption, 240.0f, 32.0f)) zui_start_disc_prepare(m, m->content_path);
        ImGui::EndDisabled();
        setup_observe("generate");
        // The temporary string lives until the end of this full statement, which is long enough
        // for tip to show it.
        if (!ready) tip(fmt("Select a verified %s first", noun(m)).c_str());
        // Keeps the picker button below from being drawn as well; both buttons use the same ID.
        return;
    }
    if (setup_text_button("##setup_generate", caption, 240.0f, 32.0f)) {
        FilePickerRequest req;
        req.kind = 0;
        req.in_wizard = true;
        if (kind == 1) {
            req.title = "Select disc (.cue/.bin/.car)";
            req.filters = {"*.cue", "*.bin", "*.car"};
            req.filter_label = "PlayStation disc (.cue/.bin/.car)";
        } else {
            req.title = "Select raw disc dump to convert";
            req.filters = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
            req.filter_label = "Disc dump";
        }
        // The job starts from this completion once a file has been chosen, not from the click
        // itself.
        req.on_done = completion_start_disc_prepare(m);
        run_file_picker(m, req);
    }
    setup_observe("generate");
}

void draw_quit_button(LauncherModel* m) {
    // Just records the request in the model; the popup is not closed here.
    if (ImGui::Button("Quit", ImVec2(100.0f, 34.0f))) m->action = LAUNCHER_ACTION_CLOSE;
    setup_observe("Quit");
}

// Ends the popup and shows the job that a button just started.
void hand_over_to_progress(LauncherModel* m, const LauncherTheme& t) {
    // The order matters: CloseCurrentPopup works only between Begin and End, and the progress
    // window must open after the End so that it is not nested in this popup. The caller must
    // return without another EndPopup.
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    draw_setup_progress_modal(m, t);
}

// False when a job started and the popup was ended here.
bool draw_setup_main_page(LauncherModel* m, const LauncherTheme& t, int kind) {
    // The page runs from heading to steps, status lines and button row. Both flags are read once
    // here, before the steps are drawn, so a click in a step does not change the layout halfway
    // through the frame.
    bool generated = zui_build_generated(m);
    bool prep = zui_bios_prepare_needed(m);
    if (prep) {
        if (zui_bios_prepare_available(m)) {
            setup_text_coloured(t.accent, zui_bios_prepare_title(m));
            setup_text_wrapped(t.text_muted, zui_bios_prepare_text(m));
        } else {
            setup_text_coloured(t.accent, "Rebuild required for this BIOS");
            std::string text =
                fmt("%s was built against a different BIOS. Keep your selection below and choose "
                    "Generate & rebuild to compile this one in (you need a disc image for that), or "
                    "switch back to OpenBIOS to play now.",
                    game_title(m));
            setup_text_wrapped(t.text_muted, text.c_str());
        }
        // The generate step below compiles the chosen BIOS in.
        if (!generated && has_disc_prepare(m)) prep = false;
    } else if (generated) {
        std::string h = m->bios_required ? fmt("Confirm BIOS and %s", noun(m)) : fmt("Confirm %s", noun(m));
        setup_text_coloured(t.accent, h.c_str());
        setup_text_wrapped(t.text_muted, heading_explanation(m, kind, true).c_str());
    } else {
        setup_text_coloured(t.accent, "Setup required");
        setup_text_wrapped(t.text_muted, heading_explanation(m, kind, false).c_str());
    }
    setup_space(10.0f);
    if (m->bios_required) draw_bios_step(m, t, kind);
    // The BIOS step carries number 1 when it is shown, so content and generate become 2 and 3;
    // without it they are 1 and 2.
    const char* content_step = m->bios_required ? "2" : "1";
    const char* generate_step = m->bios_required ? "3" : "2";
    if (zui_disc_count(m) > 1)
        draw_disc_set_step(m, t, content_step);
    else
        draw_single_content_step(m, t, kind, content_step);
    if (!generated && has_disc_prepare(m)) draw_generate_step(m, t, kind, generate_step);
    // Catches a job started by the generate step just drawn. Jobs started from the button row
    // below are noticed on the next frame, when the modal checks busy at its start.
    if (!generated && m->busy) {
        hand_over_to_progress(m, t);
        return false;
    }
    draw_setup_status_lines(m, t);
    setup_space(14.0f);

    bool first = true;
    // Puts a separator on the row before each button but the first. Which buttons appear varies,
    // so a fixed SameLine could pull the first one up beside the status text.
    auto same_line = [&first] {
        if (!first) ImGui::SameLine();
        first = false;
    };
    if (setup_needs_toolchain(m)) {
        same_line();
        if (ImGui::Button("Back", ImVec2(100.0f, 34.0f))) {
            // A zero here makes the modal choose the toolchain page on the next frame. Clearing
            // toolchain_keep_current as well lets a declined update be offered again there.
            m->toolchain_step_done = 0;
            m->toolchain_keep_current = 0;
            m->disc_message[0] = '\0';
            m->job_status[0] = '\0';
        }
        setup_observe("Back");
    }
    if (prep) {
        same_line();
        // Null means that nothing blocks the rebuild; otherwise the text disables the button and
        // also serves as its tooltip.
        const char* blocker = zui_generate_blocker(m);
        const char* caption = zui_bios_prepare_available(m) ? zui_bios_prepare_button(m) : "Generate & rebuild";
        ImGui::BeginDisabled(blocker != nullptr);
        if (setup_text_button("##setup_rebuild", caption, 220.0f, 34.0f)) zui_wizard_generate(m);
        ImGui::EndDisabled();
        setup_observe("rebuild");
        if (blocker) tip(blocker);
        same_line();
        if (ImGui::Button("Use OpenBIOS", ImVec2(130.0f, 34.0f))) zui_pick_bios(m, "");
        setup_observe("Use OpenBIOS");
        tip("Play now with the bundled OpenBIOS (no rebuild).");
    } else if (setup_needs_generate(m)) {
        // This case has no continue button: the wizard commits and closes by itself as soon as the
        // selection is complete. A pending restart action holds that back.
        if (zui_selection_complete(m) && m->action != LAUNCHER_ACTION_RESTART) {
            zui_commit_selection(m);
            m->setup_required = 0;
            ImGui::CloseCurrentPopup();
        }
    } else {
        same_line();
        std::string caption = !generated         ? std::string("Continue to launcher")
                              : m->bios_required ? fmt("Confirm BIOS and %s", noun(m))
                                                 : fmt("Confirm %s", noun(m));
        // Cuts the caption to 63 bytes, as the noun in it can be of any length.
        if (caption.size() > 63) caption.resize(63);
        bool ready = zui_selection_complete(m);
        ImGui::BeginDisabled(!ready);
        if (setup_text_button("##setup_continue", caption.c_str(), 220.0f, 34.0f)) {
            zui_commit_selection(m);
            // With this cleared and no job running, the modal returns early on the next frame and
            // does not reopen the popup.
            m->setup_required = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        setup_observe("continue");
        if (!ready) {
            // The blocker may return a pointer into this buffer, so it has to live until tip has
            // used it.
            char buf[128];
            tip(setup_continue_blocker(m, buf, sizeof buf));
        }
    }
    same_line();
    draw_quit_button(m);
    // The popup is still open in ImGui's Begin and End sense, even if it was asked to close above,
    // so the caller must end it.
    return true;
}

}  // namespace

// Draws the text unformatted, so percent signs in host texts and paths appear as they are.
void setup_text_coloured(const LauncherColour& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

void setup_text_wrapped(const LauncherColour& c, const char* text) {
    // A wrap position of 0 means the right edge of the window's content area, so the text follows
    // the popup's width.
    ImGui::PushTextWrapPos(0.0f);
    setup_text_coloured(c, text);
    ImGui::PopTextWrapPos();
}

void setup_space(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

// Null unless something installs an observer, and setup_observe then does nothing.
SetupButtonObserver setup_button_observer = nullptr;

void setup_observe(const char* id) {
    if (!setup_button_observer) return;
    // Takes the rectangle of the last item, so the call belongs directly after the widget it
    // names. The observer receives the top left corner in screen coordinates, then width and
    // height.
    ImVec2 mn = ImGui::GetItemRectMin(), size = ImGui::GetItemRectSize();
    setup_button_observer(id, mn.x, mn.y, size.x, size.y);
}

// Maps a console name to the number that selects texts and file types throughout the wizard: 1 for
// PlayStation, 2 for Game Boy Advance, 3 for Super Nintendo and 0 for null or other names. The
// checks run in that order and the first match wins.
int32_t setup_console_kind(const char* name) {
    if (!name) return 0;
    if (text_contains_nocase(name, "PLAYSTATION") || text_contains_nocase(name, "PSX") ||
        text_contains_nocase(name, "PS1"))
        return 1;
    if (text_contains_nocase(name, "GAME BOY ADVANCE") || text_contains_nocase(name, "GBA")) return 2;
    if (text_contains_nocase(name, "SUPER NINTENDO") || text_contains_nocase(name, "SNES")) return 3;
    return 0;
}

bool setup_wizard_enabled(const LauncherModel* m) { return m && m->jobs_offered; }
// The jobs table is consulted only when jobs_offered is set; a null model gives false here and in
// the two functions beside it.
bool setup_needs_toolchain(const LauncherModel* m) { return m && m->jobs_offered && m->jobs.toolchain_needed; }
bool setup_needs_generate(const LauncherModel* m) { return m && m->jobs_offered && m->jobs.rebuild_required; }

// Returns the first reason why the user cannot continue, or null if none applies. The order sets
// what is shown: with no content and a running job it asks for the content. The buffer is used for
// that one message and the others are literals, so treat the result as valid only while the buffer
// is. The model must not be null.
const char* setup_continue_blocker(const LauncherModel* m, char* buf, size_t size) {
    if (!m->content_selected || !m->content_path[0]) {
        std::snprintf(buf, size, "Select a %s first", noun(m));
        return buf;
    }
    if (m->busy) return "Wait for the current job to finish";
    if (m->bios_required && m->bios_needs_build)
        return zui_bios_prepare_available(m) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                             : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
    if (m->bios_required && !m->bios_usable) return "BIOS check required";
    // The disc layout blocks only where netplay is available; a disc console without it passes
    // this check.
    if (m->netplay_available && disc_console(m) && !m->disc_netplay_ok) return "Disc mount / track layout not accepted";
    return nullptr;
}

bool setup_text_button(const char* id, const char* caption, float width, float height) {
    // The caption is drawn (and logged) here as given; the button itself
    // carries only its fixed id, so a '#' in host text cannot change it.
    ImGuiContext& g = *GImGui;
    // Logging is off around the button so that its bare ID is not logged, and is restored before
    // the caption is logged by hand below.
    bool logging = g.LogEnabled;
    g.LogEnabled = false;
    bool clicked = ImGui::Button(id, ImVec2(width, height));
    g.LogEnabled = logging;
    ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
    const char* end = caption + std::strlen(caption);
    // The false keeps text after "##" in the measurement, so the width agrees with the caption
    // drawn in full.
    ImVec2 size = ImGui::CalcTextSize(caption, end, false);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    // Centres the caption within the frame padding and clips it there, so a long host text does
    // not run past the button's edge.
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), ImVec2(mn.x + pad.x, mn.y + pad.y),
                               ImVec2(mx.x - pad.x, mx.y - pad.y), caption, end, &size, ImVec2(0.5f, 0.5f), nullptr);
    if (logging) {
        // Puts brackets around the logged caption, the way ImGui logs its own buttons.
        ImGui::LogSetNextTextDecoration("[", "]");
        ImGui::LogRenderedText(&mn, caption, end);
    }
    return clicked;
}

// Both messages stay until something clears them in the model; an empty one takes up no space.
void draw_setup_status_lines(LauncherModel* m, const LauncherTheme& t) {
    if (m->job_status[0]) {
        setup_space(8.0f);
        setup_text_wrapped(t.ok, m->job_status);
    }
    if (m->disc_message[0]) {
        setup_space(6.0f);
        setup_text_wrapped(t.warn, m->disc_message);
    }
}

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme& t) {
    if (!m) return;
    bool pending = setup_wizard_enabled(m) && m->setup_required;
    // A running job is enough to go on, even when setup is no longer required, so its progress
    // still shows.
    if (!pending && !m->busy) return;
    // Must come before the test of busy below, since polling may find that the job has ended.
    zui_poll_job(m);
    if (m->busy) {
        draw_setup_progress_modal(m, t);
        return;
    }
    // Reached without setup_required when the job that kept this function going has just finished.
    if (!m->setup_required) return;

    // Also brings the wizard back after a job, because handing over to the progress window closed
    // this popup.
    if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
    // The browser replaces the page inside this same popup, which becomes 80 pixels wider for it.
    bool browser = builtin_picker.open && builtin_picker.in_wizard;
    float width = browser ? 720.0f : 640.0f;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // Equal minimum and maximum widths fix the width, while the height follows the content up to
    // 92 percent of the viewport.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, vp->Size.y * 0.92f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_AlwaysAutoResize;
    // When this returns false nothing was begun, so EndPopup must not be called.
    if (!ImGui::BeginPopupModal(kPopup, nullptr, flags)) return;
    if (browser) {
        draw_builtin_picker(t, false);
        ImGui::EndPopup();
        return;
    }
    int kind = setup_console_kind(m->system_name);
    // The toolchain page stays until toolchain_step_done is set; hosts that need no toolchain go
    // directly to the main page.
    if (setup_needs_toolchain(m) && m->toolchain_step_done == 0) {
        // False means that the page already ended the popup and drew the progress window.
        if (!draw_setup_toolchain_page(m, t)) return;
        ImGui::SameLine();
        draw_quit_button(m);
    } else if (!draw_setup_main_page(m, t, kind)) {
        return;
    }
    ImGui::EndPopup();
}
