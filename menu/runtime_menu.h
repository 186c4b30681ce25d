// The settings-menu engine: a flat row table with page paths becomes pages and
// nested sub-pages; navigation codes move the selection, step values, run actions
// (after a second press where asked) and leave a toast and a notice for a front
// end to show. It never draws. The object's fields are shared with the front ends.
#pragma once
#include <cstddef>

#include "core/types.h"
#include "host/runtime_menu_item.h"

constexpr size_t RUNTIME_MENU_SUBPAGE_CAP = 192;  // path text, 191 characters at most
constexpr size_t RUNTIME_MENU_SUBPAGE_DEPTH = 8;
constexpr size_t RUNTIME_MENU_TOAST_CAP = 48;
constexpr size_t RUNTIME_MENU_EDIT_CAP = 128;
constexpr size_t RUNTIME_MENU_NOTICE_TITLE_CAP = 96;
constexpr size_t RUNTIME_MENU_NOTICE_TEXT_CAP = 320;
constexpr size_t RUNTIME_MENU_VIEW_CAP = 96;            // row view label and value, value text
constexpr size_t RUNTIME_MENU_LOCATION_CAP = 256;       // breadcrumb source text
constexpr u32 RUNTIME_MENU_TOAST_FRAMES = 180;          // messages and confirmations
constexpr u32 RUNTIME_MENU_DONE_FRAMES = 90;            // "Saved" and "Done"
constexpr float RUNTIME_MENU_DEFAULT_DIM = 0.5882353f;  // 150 / 255

enum RuntimeMenuNav : i32 {
    RUNTIME_MENU_NAV_MENU = 0,  // open or close
    RUNTIME_MENU_NAV_BACK = 1,
    RUNTIME_MENU_NAV_UP = 2,
    RUNTIME_MENU_NAV_DOWN = 3,
    RUNTIME_MENU_NAV_LEFT = 4,
    RUNTIME_MENU_NAV_RIGHT = 5,
    RUNTIME_MENU_NAV_ACCEPT = 6,
};

// style bit 0: the front end fills the whole display instead of a fixed window.
constexpr u32 RUNTIME_MENU_STYLE_FULL_DISPLAY = 1u << 0;
// flags bit 0: up and down skip rows the host reports as disabled.
constexpr u32 RUNTIME_MENU_FLAG_SKIP_DISABLED = 1u << 0;

// The host's description of a menu; every callback may be null and gets `user` first.
struct RuntimeMenuDesc {
    const char* title;     // front ends show "Settings" when null
    const char* subtitle;  // for example the console's name; may be null
    const RuntimeMenuItem* items;
    u64 item_count;
    void* user;
    bool (*get)(void* user, const RuntimeMenuItem* row, i32* out);   // false: value unknown
    bool (*set)(void* user, const RuntimeMenuItem* row, i32 value);  // false: refused
    bool (*activate)(void* user, const RuntimeMenuItem* row);        // true: done
    bool (*enabled)(void* user, const RuntimeMenuItem* row);         // null: every row can change
    void (*changed)(void* user);                                     // after every stored value or text
    void (*opened)(void* user, bool open);
    bool (*text_get)(void* user, const RuntimeMenuItem* row, char* buffer, u64 size);
    bool (*text_set)(void* user, const RuntimeMenuItem* row, const char* text);
    const char* console;      // picks the front end's colours
    const char* accept_hint;  // footer name of the accept input (front end default "Select")
    const char* back_hint;    // footer name of the back input (front end default "Back")
    u32 style;                // RUNTIME_MENU_STYLE_*
    u32 flags;                // RUNTIME_MENU_FLAG_*
};

// One heap block, zero-filled at creation. Front ends read it and write only the
// selected row, the in-page flag, the edit flag and buffer and the toast count-down.
struct RuntimeMenu {
    RuntimeMenuDesc desc;
    char** pages;  // owned copies of the page names, room for one per row
    u64 page_count;
    u64 page;  // selected page
    u64 row;   // selected row of the current location
    u32 open;
    u32 in_page;                             // 0: the page list has the focus; 1: the selected page's rows
    char subpage[RUNTIME_MENU_SUBPAGE_CAP];  // path below the page, components joined by "/"
    u64 subpage_depth;
    u64 subpage_rows[RUNTIME_MENU_SUBPAGE_DEPTH];  // the row selected in each enclosing level
    u32 toast_frames;                              // frames left; counted down by the front ends, never by the engine
    float toast_carry;                             // fractional frame of a time-based count-down
    char toast[RUNTIME_MENU_TOAST_CAP];
    // Handed over by the standard catalogue and freed with the menu; all null otherwise.
    RuntimeMenuItem* owned_items;
    const char** view_mode_labels;
    i32* view_mode_values;
    const char** confirm_texts;  // by row index: a second press is needed, with this text
    const RuntimeMenuItem* pending_confirm;
    u32 editing;
    char edit[RUNTIME_MENU_EDIT_CAP];
    float dim;      // how dark the game gets behind the menu, 0..1
    float opacity;  // how solid the menu's backgrounds are, 0..1
    char notice_title[RUNTIME_MENU_NOTICE_TITLE_CAP];
    char notice_text[RUNTIME_MENU_NOTICE_TEXT_CAP];
    u32 follow_selection;  // set by navigation codes: the front end scrolls the selection into view
    u32 pointer_still;     // the pointer has not moved since keys moved the selection
    float pointer_at[2];   // where it rested then
};

// What a front end needs to draw one entry. `item` is null for a page or sub-page entry.
struct RuntimeMenuRowView {
    const RuntimeMenuItem* item;
    char label[RUNTIME_MENU_VIEW_CAP];
    char value[RUNTIME_MENU_VIEW_CAP];
    u32 enabled;
};

// Creation and life. Every operation accepts a null menu and then does nothing.
RuntimeMenu* runtime_menu_create(const RuntimeMenuDesc* desc);
void runtime_menu_destroy(RuntimeMenu* menu);
bool runtime_menu_is_open(const RuntimeMenu* menu);
void runtime_menu_open(RuntimeMenu* menu);
void runtime_menu_close(RuntimeMenu* menu);
int runtime_menu_open_page(RuntimeMenu* menu, const char* name);
void runtime_menu_select_page(RuntimeMenu* menu, u64 page);
void runtime_menu_show_pages(RuntimeMenu* menu);

// Navigation: 1 when the menu took the input.
int runtime_menu_input(RuntimeMenu* menu, i32 code, int pressed, int repeat);
int runtime_menu_enter_subpage(RuntimeMenu* menu, u64 row);
int runtime_menu_leave_subpage(RuntimeMenu* menu);

// Queries for front ends; the current location's entries are derived on every call.
u64 runtime_menu_visible_count(const RuntimeMenu* menu);
u64 runtime_menu_row_count(const RuntimeMenu* menu);
u64 runtime_menu_selection(const RuntimeMenu* menu);
// Null for a sub-page entry (its name goes into `name`) or a row out of range.
const RuntimeMenuItem* runtime_menu_row_item(const RuntimeMenu* menu, u64 row, char* name, size_t name_size);
int runtime_menu_row_view(const RuntimeMenu* menu, u64 index, RuntimeMenuRowView* out);
void runtime_menu_value_text(const RuntimeMenu* menu, const RuntimeMenuItem* row, char out[RUNTIME_MENU_VIEW_CAP]);
void runtime_menu_breadcrumb(const RuntimeMenu* menu, char* out, size_t size);
bool runtime_menu_item_enabled(const RuntimeMenu* menu, const RuntimeMenuItem* row);
int runtime_menu_get_value(const RuntimeMenu* menu, const RuntimeMenuItem* row, i32* out);
void runtime_menu_get_text(const RuntimeMenu* menu, const RuntimeMenuItem* row, char* out, size_t size);
// Rows whose page text equals the page's name exactly (sub-page rows and rows
// with an empty page do not count).
u64 runtime_menu_page_item_count(const RuntimeMenu* menu, u64 page);
const RuntimeMenuItem* runtime_menu_page_item(const RuntimeMenu* menu, u64 page, u64 n);

// Changes, messages and appearance.
void runtime_menu_adjust(RuntimeMenu* menu, int direction, int accept, int repeat);
int runtime_menu_set_text(RuntimeMenu* menu, const RuntimeMenuItem* row, const char* text);
bool runtime_menu_is_editing(const RuntimeMenu* menu);
void runtime_menu_toast(RuntimeMenu* menu, const char* text);
int runtime_menu_confirm(RuntimeMenu* menu, const RuntimeMenuItem* row, const char* text);
void runtime_menu_set_notice(RuntimeMenu* menu, const char* title, const char* text);
bool runtime_menu_has_notice(const RuntimeMenu* menu);
void runtime_menu_set_dim(RuntimeMenu* menu, float dimming, float opacity);
