// The five widgets of a mod option (checkbox, choice, number, text, binding)
// and the row that writes a changed value back to the provider. Values travel
// as text; a number being dragged or typed lives in an edit cache until it is
// committed, and the binding widget's capture is fed by the frame loop.
#include <SDL.h>
#include <imgui.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "launcher/mods/mod_values.h"
#include "launcher/ui/kit/imgui_compat.h"
#include "launcher/ui/kit/setting_widgets.h"
#include "launcher/ui/mods/mods_ui.h"
#include "launcher/ui/pickers/picker_requests.h"

namespace {

// Draws a mod option from its record and writes the value back through the provider when a widget
// reports a change. draw_mod_option copies the option's text into a local buffer, and the widget
// chosen by type edits that copy and returns true when it should be stored. Unfinished input is
// kept between frames in state keyed by ImGui id: cached numbers, one shared text buffer and one
// binding capture. Browsing for a file is the exception: the chosen path reaches the provider
// later, through a callback.
struct NumberEdit {
    int64_t value = 0;
    std::string text;
};
// Keyed by widget id. The text member holds the option text the number was last matched with,
// which is how a change from outside is noticed.
std::unordered_map<ImGuiID, NumberEdit> mod_number_edits;
char mod_text_edit[128];
// Id of the text box being typed in, or 0 when there is none. That box's option must not reload
// the buffer.
ImGuiID mod_text_active_id = 0;

// Cuts text to 127 characters and always terminates it. The buffer must really hold 128 bytes,
// because an array parameter carries no size.
void store(char value[128], const char* text) { std::snprintf(value, 128, "%s", text); }

}  // namespace

bool draw_mod_checkbox_option(const ZindelLauncherCModOption& o, char value[128]) {
    // Only the exact text "true" counts as on; anything else shows as unchecked.
    bool on = std::strcmp(value, "true") == 0;
    bool clicked = ImGui::Checkbox("##check", &on);
    ImGui::SameLine();
    ImGui::TextUnformatted(o.label);
    if (!clicked) return false;
    store(value, on ? "true" : "false");
    return true;
}

bool draw_mod_choice_option(const ZindelLauncherCModOption& o, char value[128],
                            const std::function<bool(int, ZindelLauncherCModChoice*)>& get_choice) {
    draw_setting_label(o.label);
    // A value that matches no choice is shown as it is, so the user still sees what is stored.
    std::string preview = value;
    for (int i = 0; i < o.choice_count; ++i) {
        ZindelLauncherCModChoice c;
        std::memset(&c, 0, sizeof c);
        // A choice the provider cannot deliver is skipped, and the ones after it are still tried.
        if (!get_choice(i, &c)) continue;
        mod_record_terminate(&c);
        if (std::strcmp(c.value, value) == 0) {
            preview = c.label[0] ? c.label : c.value;
            break;
        }
    }
    bool changed = false;
    // The choices are fetched a second time only while the list is open; a closed combo needs just
    // the preview.
    if (mods_begin_combo("##choice", preview.c_str())) {
        for (int i = 0; i < o.choice_count; ++i) {
            ZindelLauncherCModChoice c;
            std::memset(&c, 0, sizeof c);
            if (!get_choice(i, &c)) continue;
            mod_record_terminate(&c);
            bool selected = std::strcmp(c.value, value) == 0;
            // The rows share one label, so the index is what gives each its own id.
            ImGui::PushID(i);
            if (mods_selectable_row("##item", c.label, selected, 0.0f)) {
                store(value, c.value);
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool draw_mod_number_option(const ZindelLauncherCModOption& o, char value[128], bool audio_buffer) {
    draw_setting_label(o.label);
    int64_t v = mod_number_parse(value, o.min, o.max);
    // The audio slider is used only if the option has exactly this range and step. An audio option
    // declared otherwise falls through to the general widgets.
    if (audio_buffer && o.max == 180 && o.min == 20 && o.step == 5) {
        int32_t ms = int32_t(v);
        if (!draw_audio_buffer_slider("##audio_buffer", &ms)) return false;
        std::snprintf(value, 128, "%d", ms);
        return true;
    }
    ImGuiID id = ImGui::GetID("##integer");
    NumberEdit& edit = mod_number_edits[id];
    // While dragging, the option text stays the same, so the cached number survives. Say the text
    // is "40" and the slider is released at 55: the cache then holds 55 with text "55". If the
    // provider kept "40", the texts differ on the next draw and the number returns to 40.
    if (edit.text != o.value) {
        edit.value = v;
        edit.text = o.value;
    }
    int64_t step = o.step < 1 ? 1 : o.step;
    bool changed = false;
    bool active = false, left_after_edit = false;
    // This is 2^53 - 1; up to this size a double holds each whole number exactly, so scaled values
    // are not changed by the conversion itself.
    const int64_t kExact = 9007199254740991LL;
    if (o.slider && o.scale > 1 && o.min >= -kExact && o.max <= kExact) {
        char format[16];
        std::snprintf(format, sizeof format, "%%.%df", mod_scale_decimals(o.scale));
        // The stored number is an integer in units of 1/scale. With scale 100, a range of 50 to
        // 200 and a value of 125 are shown as 0.5 to 2.0 and 1.25, and the slider's result is
        // turned back into an integer below.
        double lo = double(o.min) / double(o.scale), hi = double(o.max) / double(o.scale);
        double shown = double(edit.value) / double(o.scale);
        // The clamp flag also covers numbers typed in after Ctrl+click, which could otherwise
        // leave the range.
        if (ImGui::SliderScalar("##integer", ImGuiDataType_Double, &shown, &lo, &hi, format,
                                ImGuiSliderFlags_AlwaysClamp)) {
            edit.value = mod_scaled_value(shown, o.scale, o.min, o.max);
            changed = true;
        }
        active = ImGui::IsItemActive();
        left_after_edit = ImGui::IsItemDeactivatedAfterEdit();
    } else if (o.slider && o.min >= -4611686018427387904LL && o.max <= 4611686018427387903LL) {
        // ImGui accepts 64-bit slider bounds only within half of the type's range, which is what
        // the condition tests. Wider ranges get the input box.
        int64_t lo = o.min, hi = o.max;
        changed = ImGui::SliderScalar("##integer", ImGuiDataType_S64, &edit.value, &lo, &hi, "%lld");
        active = ImGui::IsItemActive();
        left_after_edit = ImGui::IsItemDeactivatedAfterEdit();
    } else {
        changed = zui_input_s64_stepped("##integer", &edit.value, step, &active, &left_after_edit);
        // A step button changes the value while the box is not being typed in.
        changed = changed && !active;
    }
    // A drag or typed number is stored once, when the widget is left, so the provider is not
    // called for each step on the way. A change without an active widget, such as a step button,
    // is stored at once.
    bool commit = left_after_edit || (changed && !active);
    if (!commit) return false;
    edit.value = mod_number_snap(edit.value, o.min, o.max, o.step);
    std::snprintf(value, 128, "%" PRId64, edit.value);
    edit.text = value;
    return true;
}

bool draw_mod_text_option(LauncherModel* m, const char* package_id, const char* feature_id,
                          const ZindelLauncherCModOption& o, char* value, size_t size) {
    draw_setting_label(o.label);
    const ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    bool browsable = p && zui_mod_option_cache_get(p, package_id, feature_id, o.id, nullptr) != 0;
    ImGuiID id = ImGui::GetID("##text");
    // A box that is not being typed in shows the provider's current value. Reloading the active
    // one would overwrite what the user has typed.
    if (mod_text_active_id != id) std::snprintf(mod_text_edit, sizeof mod_text_edit, "%s", o.value);
    const ImGuiStyle& s = ImGui::GetStyle();
    float buttons =
        ImGui::CalcTextSize("Browse").x + ImGui::CalcTextSize("Clear").x + 4.0f * s.FramePadding.x + s.ItemSpacing.x;
    float avail = ImGui::GetContentRegionAvail().x;
    // The box needs at least 96 pixels next to the buttons. With buttons 110 wide and spacing 8
    // the limit is 96 + 110 + 8 = 214: at 300 the box may take 300 - 118 = 182, while at 200 it
    // gets a line of its own.
    bool beside = browsable && avail >= 96.0f + buttons + s.ItemSpacing.x;
    float w = browsable && beside ? avail - (s.ItemSpacing.x + buttons) : avail;
    float cap = ImGui::CalcItemWidth();
    if (w > cap) w = cap;
    if (w < 1.0f) w = 1.0f;
    ImGui::SetNextItemWidth(w);
    bool edited = ImGui::InputText("##text", mod_text_edit, sizeof mod_text_edit);
    bool changed = false;
    if (ImGui::IsItemActivated()) mod_text_active_id = id;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        std::snprintf(value, size, "%s", mod_text_edit);
        changed = true;
    }
    // The id is cleared only if it is still this box's, so an id set by another box is left alone.
    if (ImGui::IsItemDeactivated() && mod_text_active_id == id) mod_text_active_id = 0;
    if (!browsable) return changed;
    if (beside) ImGui::SameLine();
    bool browse = ImGui::Button("Browse");
    if (ImGui::GetContentRegionAvail().x >= buttons) ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        if (size) value[0] = '\0';
        changed = true;
    }
    if (browse) {
        std::string pending = edited ? std::string(mod_text_edit) : std::string();
        zui_mod_text_browse(
            p, package_id, feature_id, o.id, o.label,
            [m](const char* title, std::vector<std::string>&& filters, const char* label,
                std::function<void(const char*)>&& done) {
                request_file_picker(m, title, std::move(filters), label, std::move(done));
            },
            [m](bool stored) {
                if (stored)
                    mod_recheck_bios(m);
                else
                    set_mod_error_text(m);
            },
            edited ? pending.c_str() : nullptr);
        return false;
    }
    return changed;
}

void zui_mod_text_browse(const ZindelLauncherCModProvider* p, const char* package_id, const char* feature_id,
                         const char* option_id, const char* label, ModPickerRequestFn request, ModOptionResultFn result,
                         const char* pending_value) {
    ModOptionValue browse;
    // An option without a browse entry in the cache ends here, with neither a request nor a result
    // call.
    if (!p || !request || !zui_mod_option_cache_get(p, package_id, feature_id, option_id, &browse)) return;
    if (pending_value) {
        int ok = zui_mod_set_option(p, package_id, feature_id, option_id, pending_value);
        if (result) result(ok != 0);
    }
    std::vector<std::string> filters;
    // The count comes from the option record, so it is held to 0 to 8 before it indexes the
    // values.
    int count = browse.count < 0 ? 0 : browse.count > 8 ? 8 : browse.count;
    for (int i = 0; i < count; ++i)
        filters.emplace_back(browse.values[i], strnlen(browse.values[i], sizeof browse.values[i]));
    // The picker may answer after the caller's strings are gone, so the callback owns copies. The
    // provider is held as a plain pointer and must outlive the request.
    std::string pkg = package_id ? package_id : "", feat = feature_id ? feature_id : "",
                opt = option_id ? option_id : "";
    // A null feature id differs from an empty one. The string copy loses that, so this flag
    // restores the null for the provider call.
    bool has_feature = feature_id != nullptr;
    // The start text points into the local browse record, so it is valid only during this call.
    request(label ? label : "", std::move(filters), browse.text[0] ? browse.text : nullptr,
            [p, pkg, feat, opt, has_feature, result](const char* path) {
                // A picker closed without a path changes nothing and reports no result.
                if (!path || !*path) return;
                int ok = zui_mod_set_option(p, pkg.c_str(), has_feature ? feat.c_str() : nullptr, opt.c_str(), path);
                if (result) result(ok != 0);
            });
}

bool draw_mod_binding_option(const ZindelLauncherCModOption& o, char value[128]) {
    ModBindCapture& cap = mod_bind_capture;
    int frame = ImGui::GetFrameCount();
    // A capture whose widget has not been drawn for more than a frame is dropped, so a hidden page
    // cannot keep waiting for a key. Last drawn at frame 100, it is kept at 101 and reset at 102.
    if (cap.widget_id != 0 && (frame - cap.last_frame > 1)) mod_bind_capture_reset();
    ImGuiID id = ImGui::GetID("##binding");
    ModBindingSlots slots = mod_binding_split(value);
    bool changed = false;
    if (cap.widget_id == id) {
        cap.last_frame = frame;
        // The frame loop fills in the captured text between draws; this draw puts it into the slot
        // that was clicked, or into slot 0 if the index is out of range.
        if (!cap.captured.empty()) {
            int k = cap.slot >= 0 && cap.slot < 3 ? cap.slot : 0;
            slots.slot[k] = cap.captured;
            mod_bind_capture_reset();
            changed = true;
        }
    }
    float row_x = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(row_x + 260.0f);
    for (int k = 0; k < 3; ++k) {
        ImGui::PushID(k);
        if (k > 0) ImGui::SameLine();
        bool capturing = cap.widget_id == id && cap.slot == k;
        std::string text = capturing ? std::string("Press...") : mod_binding_label(slots.slot[k]);
        if (mods_text_button("##slot", text.c_str(), 120.0f)) {
            // Clicking a slot takes over the one shared capture, so a wait started on another slot
            // or option ends here.
            cap.widget_id = id;
            cap.slot = k;
            cap.last_frame = frame;
            cap.allow_wheel = o.accept_wheel != 0;
            cap.captured.clear();
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s\nClick to rebind; right-click to clear. Escape cancels.%s", text.c_str(),
                              o.accept_wheel ? " Wheel input is allowed." : "");
            // While a slot waits for input a right click does not clear it.
            if (!capturing && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
                slots.slot[k] = "none";
                changed = true;
            }
        }
        ImGui::PopID();
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Reset")) {
        mod_bind_capture_reset();
        store(value, o.default_value);
        // Returning here skips the join below, which would overwrite the default with the slots
        // split from the old value.
        return true;
    }
    if (changed) store(value, mod_binding_join(slots).c_str());
    return changed;
}

void draw_mod_option(LauncherModel* m, const ZindelLauncherCModFeature& f, const ZindelLauncherCModOption& o) {
    ZindelLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p) return;
    // The widgets use fixed labels, so the option id is what separates their ImGui ids, and with
    // them the number cache and the active text box.
    ImGui::PushID(o.id);
    char value[128];
    store(value, o.value);
    if (o.disabled) ImGui::BeginDisabled();
    bool changed = false;
    switch (o.type) {
    case 0: changed = draw_mod_checkbox_option(o, value); break;
    case 1:
        changed = draw_mod_choice_option(o, value, [&](int i, ZindelLauncherCModChoice* c) {
            return p->get_feature_option_choice &&
                   p->get_feature_option_choice(p->user, f.package_id, f.id, o.id, i, c);
        });
        break;
    case 4: changed = draw_mod_binding_option(o, value); break;
    case 3: changed = draw_mod_text_option(m, f.package_id, f.id, o, value, sizeof value); break;
    // Any type without a case of its own is treated as a number.
    default: {
        bool audio = std::strcmp(f.package_id, "psx.audio.low-latency") == 0 &&
                     std::strcmp(f.id, "low-latency-audio") == 0 && std::strcmp(o.id, "target_ms") == 0;
        changed = draw_mod_number_option(o, value, audio);
        break;
    }
    }
    if (o.disabled) ImGui::EndDisabled();
    // Disabled items normally do not count as hovered; the flag lets the tooltip still appear on
    // them.
    if (o.tooltip[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(420.0f);
        ImGui::TextUnformatted(o.tooltip);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    if (!o.disabled && changed) {
        // A provider without a setter is handled like one that refuses the value: the error text
        // is set. The recheck follows in both cases.
        if (!p->set_feature_option || !p->set_feature_option(p->user, f.package_id, f.id, o.id, value))
            set_mod_error_text(m);
        mod_recheck_bios(m);
    }
    ImGui::PopID();
}
