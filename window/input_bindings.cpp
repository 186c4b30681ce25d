// Keyboard and controller bindings: defaults, the names config.ini and the
// control port use for keys and controller inputs, the labels the user sees,
// a game module's default profile and the per-pass mapping to pad bytes.
#include "window/input_bindings.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "window/settings.h"

namespace {

// The position in these tables is the button's index everywhere, and input_map_bindings turns it
// into a pad bit with 0x80 >> i. A is therefore 0x80 and Right 0x01; reordering one table alone
// would mix up names and bits.
const char* const kButtonKeys[PLAYER_BUTTON_COUNT] = {"a", "b", "select", "start", "up", "down", "left", "right"};
const char* const kButtonLabels[PLAYER_BUTTON_COUNT] = {"A", "B", "Select", "Start", "Up", "Down", "Left", "Right"};
// Indexed by the SHORTCUT_ constants, so the order must follow them and stay the same as in
// kShortcutLabels.
const char* const kShortcutKeys[SHORTCUT_COUNT] = {"disk",       "menu",       "fast_forward", "screenshot",
                                                   "fullscreen", "state_menu", "rewind"};
const char* const kShortcutLabels[SHORTCUT_COUNT] = {
    "Disk (show / swap side)", "Menu", "Fast-forward (hold)", "Screenshot", "Fullscreen", "Save-state menu", "Rewind"};
const char* const kGameButtonKeys[GAME_BUTTON_COUNT] = {"l", "r"};
const char* const kGameButtonLabels[GAME_BUTTON_COUNT] = {"Game L", "Game R"};

// Stick halves count as pressed by a shortcut once pulled half way.
constexpr int kShortcutAxisThreshold = 16384;

// Shifted up by one because SDL's first button is 0, while pad_holds treats a code of 0 or less as
// unbound.
BindingCode button_code(SDL_GameControllerButton b) { return static_cast<BindingCode>(b) + 1; }
// Each axis takes two codes, the even one for its negative half and the odd one for its positive
// half. The right trigger is axis 5, so its pulled half is BINDING_AXIS_BASE + 11.
BindingCode axis_code(SDL_GameControllerAxis a, bool positive) {
    return BINDING_AXIS_BASE + static_cast<BindingCode>(a) * 2 + (positive ? 1 : 0);
}
// The button mask is added whole, so subtracting the base gives it back. Back is button 4 and the
// left stick button 7, so their chord is the base plus 16 + 128 = 144.
BindingCode chord_code(u32 mask) { return BINDING_CHORD_BASE + static_cast<BindingCode>(mask); }

const char* skip_blanks(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

// What of one controller a shortcut already took this pass.
struct ShortcutUse {
    // Bit n stands for SDL button n, as in the snapshot's button masks.
    u32 buttons;
    u32 axis_halves;  // bit (code - 100) for the 12 halves of axes 0..5
};

// Zero is an unbound key. Both upper limits matter: key_count bounds the snapshot's array, and
// INPUT_KEY_COUNT bounds the table of consumed keys that callers index with the same value.
bool key_down(const InputSnapshot* snap, i32 key) {
    return snap->keys && key > 0 && key < snap->key_count && key < INPUT_KEY_COUNT && snap->keys[key];
}

// Does `code` hold on controller c? With `use` set, inputs a shortcut took do
// not count; with `taken` set, the inputs that made it hold are added there.
bool pad_holds(const InputSnapshot* snap, int c, BindingCode code, int threshold, const ShortcutUse* use,
               ShortcutUse* taken) {
    if (code <= 0) return false;
    u32 held = snap->buttons[c];
    if (code < BINDING_AXIS_BASE) {
        // A button code past 32 has no bit in the mask, and shifting by 32 or more is undefined,
        // so it becomes 0 and never holds.
        u32 bit = (code - 1) < 32 ? 1u << (code - 1) : 0;
        if (!bit || !(held & bit) || (use && (use->buttons & bit))) return false;
        if (taken) taken->buttons |= bit;
        return true;
    }
    if (code < BINDING_CHORD_BASE) {
        int half = code - BINDING_AXIS_BASE;
        int axis = half / 2;
        // Rejects codes between the last axis half and the first chord before they index the axes
        // or shift the mask.
        if (axis >= INPUT_AXIS_COUNT) return false;
        if (use && (use->axis_halves & (1u << half))) return false;
        int v = snap->axes[c][axis];
        bool on = (half & 1) ? v >= threshold : v <= -threshold;
        if (on && taken) taken->axis_halves |= 1u << half;
        return on;
    }
    u32 mask = static_cast<u32>(code - BINDING_CHORD_BASE);
    // Every button of the chord must be down; others held as well do not matter. If a shortcut
    // took even one of them, the whole chord stops counting.
    if (mask == 0 || (held & mask) != mask || (use && (use->buttons & mask))) return false;
    if (taken) taken->buttons |= mask;
    return true;
}

}  // namespace

// clang-format off
void bindings_reset(InputBindings* b) {
    // Zeroing first leaves the game buttons unbound and the device names empty, which
    // controllers_for_players reads as no preference.
    std::memset(b, 0, sizeof *b);
    b->source[0] = SOURCE_KEYBOARD;
    b->source[1] = SOURCE_CONTROLLER;
    b->deadzone[0] = 30;
    b->deadzone[1] = 30;
    static const i32 keys[PLAYER_BUTTON_COUNT] = {SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_BACKSLASH,
                                                  SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
                                                  SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT};
    static const SDL_GameControllerButton pads[PLAYER_BUTTON_COUNT] = {
        SDL_CONTROLLER_BUTTON_A,       SDL_CONTROLLER_BUTTON_X,         SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_START,   SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
        b->buttons[0][i] = {keys[i], button_code(pads[i])};
        // Player two has no keys by default, only the pad. Player one has both, because a keyboard
        // player is read from an assigned controller too.
        b->buttons[1][i] = {0, button_code(pads[i])};
    }
    // Back is also the default Select. While one of these chords holds, input_map_bindings
    // withholds its buttons from the players, so opening the state menu does not press Select.
    const u32 back = 1u << SDL_CONTROLLER_BUTTON_BACK;
    b->shortcuts[SHORTCUT_DISK] = {SDL_SCANCODE_D, button_code(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)};
    b->shortcuts[SHORTCUT_MENU] = {SDL_SCANCODE_ESCAPE, button_code(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
    b->shortcuts[SHORTCUT_FAST_FORWARD] = {SDL_SCANCODE_TAB, axis_code(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true)};
    b->shortcuts[SHORTCUT_SCREENSHOT] = {SDL_SCANCODE_F12, BINDING_NONE};
    b->shortcuts[SHORTCUT_FULLSCREEN] = {SDL_SCANCODE_F11, BINDING_NONE};
    b->shortcuts[SHORTCUT_STATE_MENU] = {SDL_SCANCODE_F7,
                                         chord_code(back | 1u << SDL_CONTROLLER_BUTTON_LEFTSTICK)};
    b->shortcuts[SHORTCUT_REWIND] = {SDL_SCANCODE_F8, chord_code(back | 1u << SDL_CONTROLLER_BUTTON_RIGHTSTICK)};
}
// clang-format on

const char* button_key_name(int i) { return i >= 0 && i < PLAYER_BUTTON_COUNT ? kButtonKeys[i] : ""; }
const char* button_label(int i) { return i >= 0 && i < PLAYER_BUTTON_COUNT ? kButtonLabels[i] : ""; }
const char* shortcut_key_name(int i) { return i >= 0 && i < SHORTCUT_COUNT ? kShortcutKeys[i] : ""; }
const char* shortcut_label(int i) { return i >= 0 && i < SHORTCUT_COUNT ? kShortcutLabels[i] : ""; }
const char* game_button_key_name(int i) { return i >= 0 && i < GAME_BUTTON_COUNT ? kGameButtonKeys[i] : ""; }
const char* game_button_label(int i) { return i >= 0 && i < GAME_BUTTON_COUNT ? kGameButtonLabels[i] : ""; }

// An unbound, out-of-range or nameless key gives "None", which key_parse reads back as 0.
void key_text(i32 scancode, char* buffer, size_t size) {
    const char* name = nullptr;
    if (scancode > 0 && scancode < INPUT_KEY_COUNT) name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    cyc_copy_text(buffer, size, name && *name ? name : "None");
}

// Empty text and "none" are valid and unbind the key. False means the text is not a known key, and
// *scancode then keeps its old value.
bool key_parse(const char* text, i32* scancode) {
    if (!text || !scancode) return false;
    text = skip_blanks(text);
    if (!*text || SDL_strcasecmp(text, "none") == 0) {
        *scancode = 0;
        return true;
    }
    SDL_Scancode sc = SDL_GetScancodeFromName(text);
    if (sc != SDL_SCANCODE_UNKNOWN && sc < INPUT_KEY_COUNT) {
        *scancode = sc;
        return true;
    }
    // Short forms tried only after SDL's own names, such as "Return" or "Left Shift", have failed.
    // The codes are SDL scancodes.
    static const struct {
        const char* name;
        i32 code;
    } extras[] = {{"enter", 40}, {"esc", 41}, {"lshift", 225}, {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228}};
    for (const auto& e : extras) {
        if (SDL_strcasecmp(text, e.name) == 0) {
            *scancode = e.code;
            return true;
        }
    }
    return false;
}

// The reverse of pad_parse, using SDL's names: a button gives "back", an axis half
// "righttrigger+", a chord "back+leftstick". Whatever has no name gives "none", except a nameless
// button inside a chord, which shows as "?".
void pad_text(BindingCode code, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* name = nullptr;
    if (code > 0 && code < BINDING_AXIS_BASE) {
        name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code - 1));
        cyc_copy_text(buffer, size, name ? name : "none");
        return;
    }
    if (code >= BINDING_AXIS_BASE && code < BINDING_CHORD_BASE) {
        int half = code - BINDING_AXIS_BASE;
        name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(half / 2));
        if (!name) {
            cyc_copy_text(buffer, size, "none");
            return;
        }
        std::snprintf(buffer, size, "%s%c", name, (half & 1) ? '+' : '-');
        return;
    }
    if (code >= BINDING_CHORD_BASE) {
        u32 mask = static_cast<u32>(code - BINDING_CHORD_BASE);
        size_t used = 0;
        buffer[0] = '\0';
        for (int b = 0; b < 32 && mask; ++b) {
            if (!(mask & (1u << b))) continue;
            // Clearing each bit as it is written lets the loop end as soon as none is left.
            mask &= ~(1u << b);
            const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
            int len = std::snprintf(buffer + used, size - used, "%s%s", used ? "+" : "", n ? n : "?");
            // When a name no longer fits, snprintf has cut and terminated it, so the buffer is
            // still a valid string and the rest of the chord is dropped.
            if (len < 0 || used + static_cast<size_t>(len) >= size) break;
            used += static_cast<size_t>(len);
        }
        if (used == 0) cyc_copy_text(buffer, size, "none");
        return;
    }
    cyc_copy_text(buffer, size, "none");
}

// Reads one entry up to a comma, ignoring case and surrounding blanks. Empty text and "none"
// unbind. On false, *code is unchanged.
bool pad_parse(const char* text, BindingCode* code) {
    if (!text || !code) return false;
    text = skip_blanks(text);
    char s[128];
    size_t n = 0;
    while (text[n] && text[n] != ',' && n < sizeof s - 1) {
        s[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n])));
        ++n;
    }
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    s[n] = '\0';
    if (n == 0 || std::strcmp(s, "none") == 0) {
        *code = BINDING_NONE;
        return true;
    }
    char sign = s[n - 1];
    // Checked before the text is split, because "+" also joins chords. Only a sign at the very end
    // marks an axis half: "lefty-" is axis 1, negative, so BINDING_AXIS_BASE + 2.
    if (sign == '+' || sign == '-') {
        s[n - 1] = '\0';
        SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(s);
        if (axis == SDL_CONTROLLER_AXIS_INVALID || axis >= SDL_CONTROLLER_AXIS_MAX) return false;
        *code = axis_code(axis, sign == '+');
        return true;
    }
    u32 mask = 0;
    for (char* part = s;;) {
        char* plus = std::strchr(part, '+');
        if (plus) *plus = '\0';
        SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(part);
        // One unknown name refuses the whole chord, so a misspelt part cannot leave a shorter
        // chord that is easier to press.
        if (button == SDL_CONTROLLER_BUTTON_INVALID || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
        mask |= 1u << button;
        if (!plus) break;
        part = plus + 1;
    }
    // A single bit becomes a plain button code, so "back" and "back+back" give the same code that
    // bindings_reset uses. The mask is never zero here, since at least one button was found;
    // __builtin_ctz needs that.
    if ((mask & (mask - 1)) == 0) {
        *code = button_code(static_cast<SDL_GameControllerButton>(__builtin_ctz(mask)));
    } else {
        *code = chord_code(mask);
    }
    return true;
}

// Text for the user in capitals: key D with the left shoulder gives "D / LB", and F7 with its
// default chord "F7 / BACK+LEFTSTICK". With only one of the two bound, that one stands alone.
void binding_describe(KeyPadBinding binding, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    char key[64] = "";
    char pad[128] = "";
    if (binding.key != 0) key_text(binding.key, key, sizeof key);
    if (binding.pad != BINDING_NONE) {
        static const struct {
            BindingCode code;
            const char* text;
        } shorts[] = {
            {SDL_CONTROLLER_BUTTON_BACK + 1, "BACK"},
            {SDL_CONTROLLER_BUTTON_GUIDE + 1, "GUIDE"},
            {SDL_CONTROLLER_BUTTON_START + 1, "START"},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK + 1, "L3"},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK + 1, "R3"},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER + 1, "LB"},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER + 1, "RB"},
            {BINDING_AXIS_BASE + SDL_CONTROLLER_AXIS_TRIGGERLEFT * 2 + 1, "LT"},
            {BINDING_AXIS_BASE + SDL_CONTROLLER_AXIS_TRIGGERRIGHT * 2 + 1, "RT"},
        };
        for (const auto& s : shorts) {
            if (s.code == binding.pad) cyc_copy_text(pad, sizeof pad, s.text);
        }
        // Codes without a short label, chords among them, get SDL's name.
        if (!pad[0]) pad_text(binding.pad, pad, sizeof pad);
    }
    if (key[0] && pad[0]) {
        std::snprintf(buffer, size, "%s / %s", key, pad);
    } else if (key[0] || pad[0]) {
        cyc_copy_text(buffer, size, key[0] ? key : pad);
    } else {
        cyc_copy_text(buffer, size, "DISK");
    }
    for (char* p = buffer; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// Lays a game's defaults over existing bindings. A null or unreadable entry leaves the binding as
// it was, while "none" clears it, because the parsers accept that word.
void binding_profile_apply(InputBindings* b, const GameBindingProfile* profile) {
    if (!b || !profile) return;
    auto key = [](const char* text, i32* out) {
        i32 v;
        if (text && key_parse(text, &v)) *out = v;
    };
    auto pad = [](const char* text, BindingCode* out) {
        BindingCode v;
        if (text && pad_parse(text, &v)) *out = v;
    };
    key(profile->key_l, &b->game_buttons[0][0].key);
    pad(profile->pad_l, &b->game_buttons[0][0].pad);
    key(profile->key_r, &b->game_buttons[0][1].key);
    pad(profile->pad_r, &b->game_buttons[0][1].pad);
    // Player two gets the profile's pad inputs only; the keys go to player one alone.
    pad(profile->pad_l, &b->game_buttons[1][0].pad);
    pad(profile->pad_r, &b->game_buttons[1][1].pad);
    for (int i = 0; i < SHORTCUT_COUNT; ++i) pad(profile->shortcut_pads[i], &b->shortcuts[i].pad);
}

// Moves saved shortcut pads to a game's defaults once for each change of profile name. Keys and
// game buttons in the settings are not touched.
void binding_profile_migrate(RuntimeSettings* settings, const GameBindingProfile* profile) {
    if (!settings || !profile || !profile->name) return;
    if (std::strcmp(profile->name, settings->GameProfile) == 0) return;
    InputBindings stock;
    bindings_reset(&stock);
    InputBindings wanted = stock;
    binding_profile_apply(&wanted, profile);
    // The stock and wanted sets are built side by side to tell a default from a choice. If the
    // saved pad still equals the stock one it takes the game's value; if the user had picked
    // another, it stays. Shortcuts the profile does not mention are passed over.
    for (int i = 0; i < SHORTCUT_COUNT; ++i) {
        // Only a pad the user never changed follows the game's profile.
        if (profile->shortcut_pads[i] && settings->Bindings.shortcuts[i].pad == stock.shortcuts[i].pad) {
            settings->Bindings.shortcuts[i].pad = wanted.shortcuts[i].pad;
        }
    }
    // Storing the name makes the next call with this profile return early, so a pad the user later
    // sets back to stock is not changed again.
    cyc_copy_text(settings->GameProfile, sizeof settings->GameProfile, profile->name);
}

// Two rounds: players who name a device are served first, then the others take what is left. With
// two controllers and player two naming the first, player two gets 0 and player one gets 1. -1
// means no controller.
void controllers_for_players(const InputBindings* b, const InputSnapshot* snap, i32 out[BINDING_PLAYERS]) {
    out[0] = out[1] = -1;
    int count = snap->controller_count;
    if (count > INPUT_MAX_CONTROLLERS) count = INPUT_MAX_CONTROLLERS;
    if (count < 0) count = 0;
    bool claimed[INPUT_MAX_CONTROLLERS] = {};
    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        if (b->source[p] != SOURCE_CONTROLLER || !b->device[p][0]) continue;
        for (int c = 0; c < count; ++c) {
            // The claimed flag lets two controllers of the same model, which share a GUID, go to
            // one player each.
            if (!claimed[c] && snap->guid[c] && std::strcmp(snap->guid[c], b->device[p]) == 0) {
                claimed[c] = true;
                out[p] = c;
                break;
            }
        }
    }
    auto first_free = [&]() {
        for (int c = 0; c < count; ++c) {
            if (!claimed[c]) {
                claimed[c] = true;
                return c;
            }
        }
        return -1;
    };
    // Player one gets a free controller even with the keyboard as source, and is served first.
    // With the default bindings and a single controller, player one has it and player two gets -1.
    if (out[0] < 0 && (b->source[0] == SOURCE_KEYBOARD || b->source[0] == SOURCE_CONTROLLER)) out[0] = first_free();
    if (out[1] < 0 && b->source[1] == SOURCE_CONTROLLER) out[1] = first_free();
}

// The order matters: Alt+Enter first, then shortcuts, then players. The earlier steps record the
// inputs they use, and the players' buttons are then checked against that record.
void input_map_bindings(const InputBindings* b, const InputSnapshot* snap, PadFrame* out) {
    std::memset(out, 0, sizeof *out);
    out->controller[0] = out->controller[1] = -1;
    bool consumed[INPUT_KEY_COUNT] = {};
    // key_down comes first because it also checks the range; only then may the key index consumed.
    auto key_free = [&](i32 key) { return key_down(snap, key) && !consumed[key]; };

    bool alt = key_down(snap, SDL_SCANCODE_LALT) || key_down(snap, SDL_SCANCODE_RALT);
    bool enter = key_down(snap, SDL_SCANCODE_RETURN) || key_down(snap, SDL_SCANCODE_KP_ENTER);
    // A fixed combination besides the configurable shortcut. Both Alts and both Enters are
    // consumed, so the default Start key, Return, is not pressed when the screen mode is switched.
    if (alt && enter) {
        out->shortcut_down[SHORTCUT_FULLSCREEN] = 1;
        consumed[SDL_SCANCODE_LALT] = consumed[SDL_SCANCODE_RALT] = true;
        consumed[SDL_SCANCODE_RETURN] = consumed[SDL_SCANCODE_KP_ENTER] = true;
    }

    int count = snap->controller_count;
    if (count > INPUT_MAX_CONTROLLERS) count = INPUT_MAX_CONTROLLERS;
    if (count < 0) count = 0;
    ShortcutUse used[INPUT_MAX_CONTROLLERS] = {};
    for (int s = 0; s < SHORTCUT_COUNT; ++s) {
        const KeyPadBinding& sc = b->shortcuts[s];
        if (key_down(snap, sc.key)) {
            out->shortcut_down[s] = 1;
            consumed[sc.key] = true;
        }
        // Shortcuts listen to every controller, whether or not a player has it. Passing null for
        // use means shortcuts do not block one another; what each one took gathers in used for the
        // players' turn.
        for (int c = 0; c < count; ++c) {
            if (pad_holds(snap, c, sc.pad, kShortcutAxisThreshold, nullptr, &used[c])) out->shortcut_down[s] = 1;
        }
    }

    controllers_for_players(b, snap, out->controller);

    for (int p = 0; p < BINDING_PLAYERS; ++p) {
        i32 source = b->source[p];
        int c = out->controller[p];
        int dz = b->deadzone[p] < 5 ? 5 : b->deadzone[p] > 95 ? 95 : b->deadzone[p];
        // The percentage becomes an axis value: 30 gives 30 * 32767 / 100 = 9830. The limits of 5
        // and 95 keep a resting stick from counting and full travel within reach.
        int threshold = dz * 32767 / 100;
        bool pad_ok = source != SOURCE_NONE && c >= 0;
        auto holds = [&](const KeyPadBinding& bind) {
            // Keys count only for a player whose source is the keyboard. The pad check below
            // serves both sources, so a keyboard player can use either.
            if (source == SOURCE_KEYBOARD && key_free(bind.key)) return true;
            return pad_ok && pad_holds(snap, c, bind.pad, threshold, &used[c], nullptr);
        };
        u8 pad = 0;
        for (int i = 0; i < PLAYER_BUTTON_COUNT; ++i) {
            if (holds(b->buttons[p][i])) pad |= static_cast<u8>(0x80 >> i);
        }
        if (pad_ok) {
            // The left stick works as a direction pad on top of the bound buttons. SDL's y axis
            // grows downwards, so a negative value is Up.
            int x = snap->axes[c][SDL_CONTROLLER_AXIS_LEFTX];
            int y = snap->axes[c][SDL_CONTROLLER_AXIS_LEFTY];
            if (y <= -threshold) pad |= 0x08;
            if (y >= threshold) pad |= 0x04;
            if (x <= -threshold) pad |= 0x02;
            if (x >= threshold) pad |= 0x01;
        }
        // Opposite directions held together cancel out, as a real direction pad cannot press both:
        // A with Up and Down is 0x8C and becomes 0x80. This comes after the stick, so a stick
        // against a button is caught too.
        if ((pad & 0x0C) == 0x0C) pad &= static_cast<u8>(~0x0C);
        if ((pad & 0x03) == 0x03) pad &= static_cast<u8>(~0x03);
        out->pad[p] = pad;
        // The game buttons go into a mask of their own, bit 0 for L and bit 1 for R, and never
        // into the pad byte.
        for (int g = 0; g < GAME_BUTTON_COUNT; ++g) {
            if (holds(b->game_buttons[p][g])) out->game_buttons[p] |= 1u << g;
        }
    }
}
