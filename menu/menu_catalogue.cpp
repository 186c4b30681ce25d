// Builds the standard row table from capability bits, appends the host's rows
// and hands the table, the view-mode choices and the second-press texts to a
// new menu, which frees them with itself.
#include "menu/menu_catalogue.h"

#include <bit>
#include <cstdlib>

#include "host/settings_table.h"

namespace {

// Turns a capability mask into a menu in three stages. First it bounds the number of rows and
// allocates every array, so that a failure is undone in one place. Then it walks the fixed table,
// fills an item for each row whose bit is set, and puts the host's items behind them. Last it
// creates the menu and hands it the arrays; until that hand-over this code owns them and must free
// them on every failing path.
const char* const FULLSCREEN_CHOICES[] = {"Windowed", "Borderless", "Exclusive"};
const char* const TEXTURE_FILTER_CHOICES[] = {"Nearest", "Linear"};
const char* const FMV_FILTER_CHOICES[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};
// Indexed by the mode number, not by the position in the finished list.
const char* const VIEW_DEFAULT_LABELS[3] = {"Native", "16:9 fixed", "Adaptive"};

// VIEW_MODE ends up as an ordinary choice row; it is separate only because its choices are built
// for each menu.
enum RowShape { TOGGLE, ACTION, RANGE, CHOICE, VIEW_MODE };

// FIXED keeps the row's own maximum; the others name the config field that may replace it.
enum RangeMax { FIXED, WINDOW_SCALE, RESOLUTION_SCALE, STATE_SLOT };

struct StandardRow {
    // A shift count, not a mask. Rows may share one: both rows with 19 appear for a single
    // capability.
    int bit;
    const char* key;
    const char* page;
    const char* label;
    const char* help;
    RowShape shape;
    i32 min, max, step;  // a row of the settings table takes its row's instead
    RangeMax limit;      // a range whose maximum comes from the config
    const char* const* choices;
    u64 choice_count;
    const char* confirm;  // second-press text of an action
    // Rows that leave out this last initializer get SETTING_NONE and so use their own min, max and
    // step.
    SettingId setting = SETTING_NONE;
};

// In the order the rows appear, which is not the order of the bits.
const StandardRow STANDARD_ROWS[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", CHOICE, 0, 0, 0, FIXED,
     FULLSCREEN_CHOICES, 3, nullptr, SETTING_FULLSCREEN},
    {1, "display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", RANGE, 0, 0, 0,
     WINDOW_SCALE, nullptr, 0, nullptr, SETTING_WINDOW_SCALE},
    {2, "display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.", VIEW_MODE, 0,
     0, 0, FIXED, nullptr, 0, nullptr, SETTING_VIEW_MODE},
    {3, "display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.", TOGGLE, 0, 1, 1,
     FIXED, nullptr, 0, nullptr},
    {19, "display.menu_dim", "Display", "Game dimming", "How dark the game gets behind a menu.", RANGE, 0, 100, 10,
     FIXED, nullptr, 0, nullptr},
    {19, "display.menu_opacity", "Display", "Menu opacity", "How solid the menus' backgrounds are.", RANGE, 0, 100, 10,
     FIXED, nullptr, 0, nullptr},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.", TOGGLE,
     0, 0, 0, FIXED, nullptr, 0, nullptr, SETTING_INTEGER_SCALE},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", TOGGLE, 0, 0, 0, FIXED,
     nullptr, 0, nullptr, SETTING_LINEAR_FILTER},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.", CHOICE, 0, 1,
     1, FIXED, TEXTURE_FILTER_CHOICES, 2, nullptr},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.", CHOICE, 0, 3,
     1, FIXED, FMV_FILTER_CHOICES, 4, nullptr},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.", RANGE, 1,
     8, 1, RESOLUTION_SCALE, nullptr, 0, nullptr},
    {8, "graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
     TOGGLE, 0, 1, 1, FIXED, nullptr, 0, nullptr},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", TOGGLE, 0, 1, 1,
     FIXED, nullptr, 0, nullptr},
    {10, "audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", TOGGLE, 0, 0, 0, FIXED, nullptr, 0,
     nullptr, SETTING_AUDIO_ENABLED},
    {11, "audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", RANGE, 0, 0, 0, FIXED, nullptr, 0, nullptr,
     SETTING_VOLUME},
    {12, "system.resume", "System", "Resume game", "Close settings and return to the game.", ACTION, 0, 0, 0, FIXED,
     nullptr, 0, nullptr},
    {21, "system.state_slot", "System", "State slot", "The slot Save state and Load state use.", RANGE, 1, 10, 1,
     STATE_SLOT, nullptr, 0, nullptr},
    {13, "system.save_state", "System", "Save state", "Save the current state.", ACTION, 0, 0, 0, FIXED, nullptr, 0,
     nullptr},
    {14, "system.load_state", "System", "Load state", "Load the current state slot.", ACTION, 0, 0, 0, FIXED, nullptr,
     0, nullptr},
    {20, "system.pause_in_menu", "System", "Pause in menu", "Hold the game while a menu is open.", TOGGLE, 0, 1, 1,
     FIXED, nullptr, 0, nullptr},
    {15, "system.reset", "System", "Reset game", "Reset the emulated machine.", ACTION, 0, 0, 0, FIXED, nullptr, 0,
     nullptr},
    {17, "system.return_to_launcher", "System", "Return to launcher", "Close the game, open the launcher. Press twice.",
     ACTION, 0, 0, 0, FIXED, nullptr, 0, "Press again for the launcher"},
    {18, "system.quit", "System", "Quit game", "Close the game. Press twice.", ACTION, 0, 0, 0, FIXED, nullptr, 0,
     "Press again to quit"},
};

// Zero or a negative limit means the host set none: a resolution_scale_max of 0 gives the row's 8,
// while 4 gives 4.
i32 configured_max(const RuntimeMenuConfig* c, RangeMax limit, i32 fixed) {
    switch (limit) {
    case WINDOW_SCALE: return c->window_scale_max < 1 ? fixed : c->window_scale_max;
    case RESOLUTION_SCALE: return c->resolution_scale_max < 1 ? fixed : c->resolution_scale_max;
    case STATE_SLOT: return c->state_slot_max < 1 ? fixed : c->state_slot_max;
    default: return fixed;
    }
}

}  // namespace

RuntimeMenu* runtime_menu_create_standard(const RuntimeMenuConfig* config) {
    if (!config) return nullptr;
    const u64 caps = config->caps;
    const bool look = (caps & RUNTIME_MENU_CAP_MENU_LOOK) != 0;
    // One slot for each set bit, plus one because the look bit brings two rows. This must stay an
    // upper bound on the standard rows written below; a further row sharing a bit has to be added
    // here.
    u64 reserved = static_cast<u64>(std::popcount(caps)) + (look ? 1 : 0);
    if (config->host_item_count && !config->host_items) return nullptr;
    // The subtraction cannot wrap, as reserved is at most 65 here. The test keeps both the sum on
    // the next line and the byte size of the table within range.
    if (config->host_item_count > SIZE_MAX / sizeof(RuntimeMenuItem) - reserved) return nullptr;
    reserved += config->host_item_count;
    if (reserved == 0) return nullptr;

    // Zeroed, so fields the loop does not set, such as the choices of a toggle, stay null or zero.
    RuntimeMenuItem* items = static_cast<RuntimeMenuItem*>(std::calloc(reserved, sizeof(RuntimeMenuItem)));
    const char** confirms = nullptr;
    const char** view_labels = nullptr;
    i32* view_values = nullptr;
    bool failed = !items;
    if (caps & (RUNTIME_MENU_CAP_RETURN_TO_LAUNCHER | RUNTIME_MENU_CAP_QUIT)) {
        // As long as the item table, because a text is found by its row's index; rows without one
        // keep a null entry.
        confirms = static_cast<const char**>(std::calloc(reserved, sizeof(const char*)));
        failed = failed || !confirms;
    }
    u64 view_count = 0;
    if (caps & RUNTIME_MENU_CAP_VIEW_MODE) {
        const u32 flags = config->view_flags;
        // Native needs one slot and each flag adds one, which matches the modes the loop below
        // lets through.
        u64 slots =
            1 + ((flags & RUNTIME_MENU_VIEW_FIXED_WIDE) ? 1 : 0) + ((flags & RUNTIME_MENU_VIEW_ADAPTIVE) ? 1 : 0);
        view_labels = static_cast<const char**>(std::calloc(slots, sizeof(const char*)));
        view_values = static_cast<i32*>(std::calloc(slots, sizeof(i32)));
        failed = failed || !view_labels || !view_values;
        // Labels and values are filled side by side, so a position maps back to a mode. With only
        // the adaptive flag the labels are Native and Adaptive and the values 0 and 2; the
        // position alone would give 1 for Adaptive.
        for (i32 mode = 0; mode < 3 && !failed; mode++) {
            if (mode == 1 && !(flags & RUNTIME_MENU_VIEW_FIXED_WIDE)) continue;
            if (mode == 2 && !(flags & RUNTIME_MENU_VIEW_ADAPTIVE)) continue;
            view_labels[view_count] = config->view_labels[mode] ? config->view_labels[mode] : VIEW_DEFAULT_LABELS[mode];
            view_values[view_count++] = mode;
        }
    }
    // Arrays that were not requested or not obtained are null, which free accepts.
    if (failed) {
        std::free(items);
        std::free(confirms);
        std::free(view_labels);
        std::free(view_values);
        return nullptr;
    }

    u64 count = 0;
    // Table order decides the order on screen, whatever the bit numbers are.
    for (const StandardRow& s : STANDARD_ROWS) {
        if (!(caps & (1ull << s.bit))) continue;
        RuntimeMenuItem& row = items[count];
        row.key = s.key;
        row.page = s.page;
        row.label = s.label;
        row.help = s.help;
        const bool setting = s.setting != SETTING_NONE;
        // For a row tied to a setting the limits come from the settings table, and the numbers
        // written in STANDARD_ROWS are not used.
        row.min = setting ? setting_row(s.setting).min : s.min;
        // The host's limit is applied last, so a window_scale_max of 1 or more replaces even the
        // maximum of the settings table.
        row.max = configured_max(config, s.limit, setting ? setting_row(s.setting).max : s.max);
        row.step = setting ? setting_row(s.setting).step : s.step;
        switch (s.shape) {
        case TOGGLE: row.kind = RUNTIME_MENU_TOGGLE; break;
        case ACTION: row.kind = RUNTIME_MENU_ACTION; break;
        case RANGE: row.kind = RUNTIME_MENU_RANGE; break;
        case CHOICE:
            row.kind = RUNTIME_MENU_CHOICE;
            row.choices = s.choices;
            row.choice_count = s.choice_count;
            break;
        case VIEW_MODE:
            row.kind = RUNTIME_MENU_CHOICE;
            row.choices = view_labels;
            row.choice_count = view_count;
            // Only this row needs a value list, because left-out modes make positions and values
            // differ.
            row.choice_values = view_values;
            break;
        }
        // Must run before count moves on, as the text has to share its row's index. The two rows
        // with such a text are the ones whose bits cause confirms to be allocated.
        if (s.confirm && confirms) confirms[count] = s.confirm;
        count++;
    }
    // Host items are taken without a capability test; their slots were added to reserved above.
    for (u64 h = 0; h < config->host_item_count; h++) items[count++] = config->host_items[h];

    // Works on a copy because the config is const; whatever items the host put in desc are
    // replaced.
    RuntimeMenuDesc desc = config->desc;
    desc.items = items;
    desc.item_count = count;
    RuntimeMenu* menu = runtime_menu_create(&desc);
    if (!menu) {
        std::free(items);
        std::free(confirms);
        std::free(view_labels);
        std::free(view_values);
        return nullptr;
    }
    // Nothing after creation can fail, so the arrays change owner in one go. A null here means
    // that the menu has no view-mode row or no second-press texts.
    menu->owned_items = items;
    menu->view_mode_labels = view_labels;
    menu->view_mode_values = view_values;
    menu->confirm_texts = confirms;
    return menu;
}
