// The settings-menu engine: page list, the entries of the current location
// (derived from the row table on every query), navigation, value steps, second-
// press confirmation, toasts and notices. Everything runs on one thread.
#include "menu/runtime_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/menu_text.h"

namespace {

// Turns a flat table of rows, each with a path such as "Video/Colour", into pages and nested
// sub-pages without building a tree. runtime_menu_create collects the page names; after that a
// location is a page index plus the sub-page text, and walk_location matches the rows' paths
// against it. runtime_menu_input moves the focus between page list and entries and hands left,
// right and accept to runtime_menu_adjust, which enters a sub-page or changes a setting through
// the host's callbacks. Row numbers are positions in that walk, so they hold only for the current
// location.
const char* const DEFAULT_PAGE = "Settings";

const char* effective_path(const RuntimeMenuItem* item) {
    return (item->page && item->page[0]) ? item->page : DEFAULT_PAGE;
}

// A path that begins with "/" belongs to no page; one with "//" or a trailing
// "/" names nothing at all.
bool path_valid(const char* path) {
    if (path[0] == '/') return false;
    size_t n = std::strlen(path);
    if (n && path[n - 1] == '/') return false;
    return std::strstr(path, "//") == nullptr;
}

size_t page_name_length(const char* path) {
    const char* slash = std::strchr(path, '/');
    return slash ? static_cast<size_t>(slash - path) : std::strlen(path);
}

// A null key counts as an empty one, so strcmp is never given null.
bool keys_equal(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Length of the location text (page name, then "/" and the sub-page path when it
// is not empty) when `path` begins with it; SIZE_MAX otherwise. Compared in place
// so that a long page name is never cut short.
size_t match_location(const RuntimeMenu* m, const char* path) {
    const char* page = m->pages[m->page];
    size_t page_length = std::strlen(page);
    // A matching prefix need not end at a component's border: page "Video" also matches "Videos/A"
    // with length 5. Callers must therefore check that the next character is the end or a "/".
    if (std::strncmp(path, page, page_length) != 0) return SIZE_MAX;
    if (!m->subpage[0]) return page_length;
    size_t sub_length = std::strlen(m->subpage);
    if (path[page_length] != '/' || std::strncmp(path + page_length + 1, m->subpage, sub_length) != 0) return SIZE_MAX;
    // For page "Video", sub-page "A/B" and path "Video/A/B/C" this is 5 + 1 + 3 = 9, the position
    // of the last "/".
    return page_length + 1 + sub_length;
}

// One line of the current location, either a setting or a sub-page. The name points into a row's
// path, so it must be used with name_length and lives only as long as that text.
struct MenuEntry {
    const RuntimeMenuItem* item;  // null for a sub-page entry
    const char* name;             // sub-page entry: its component, not terminated
    size_t name_length;
};

// The sub-page component a valid row names below the current location, or null.
const char* subpage_component(const RuntimeMenu* m, const RuntimeMenuItem* item, size_t* length) {
    const char* path = effective_path(item);
    if (!path_valid(path)) return nullptr;
    size_t at = match_location(m, path);
    if (at == SIZE_MAX || path[at] != '/' || path[at + 1] == 0) return nullptr;
    const char* name = path + at + 1;
    *length = page_name_length(name);
    return name;
}

// Walks the entries of the current location in order; `visit`(index, entry)
// returns true to stop. Returns the number of entries visited. The selected page
// must be below the page count.
template <typename Visit>
u64 walk_location(const RuntimeMenu* m, Visit visit) {
    const RuntimeMenuItem* items = m->desc.items;
    u64 count = 0;
    for (u64 j = 0; j < m->desc.item_count; j++) {
        const RuntimeMenuItem* item = &items[j];
        const char* path = effective_path(item);
        if (!path_valid(path)) continue;
        size_t at = match_location(m, path);
        if (at == SIZE_MAX) continue;
        MenuEntry entry{};
        // The path ends exactly at this location, so the row is a setting shown here; a longer
        // path only contributes the name of its next component.
        if (path[at] == 0) {
            entry.item = item;
        } else if (path[at] == '/' && path[at + 1] != 0) {
            entry.name = path + at + 1;
            entry.name_length = page_name_length(entry.name);
            bool seen = false;
            // A sub-page is listed where the first row naming it stands. Rows "Video/Colour",
            // "Video" and "Video/Colour" give the entries Colour (0) and the setting (1); the
            // third is skipped and uses up no index. Lengths are compared before the bytes because
            // the names are not terminated.
            for (u64 i = 0; i < j && !seen; i++) {
                size_t length = 0;
                const char* earlier = subpage_component(m, &items[i], &length);
                seen = earlier && length == entry.name_length && std::memcmp(earlier, entry.name, length) == 0;
            }
            if (seen) continue;
        } else {
            continue;
        }
        // The entry that stopped the walk counts as visited, hence the extra one.
        if (visit(count, entry)) return count + 1;
        count++;
    }
    return count;
}

bool location_valid(const RuntimeMenu* m) { return m->page < m->page_count; }

u64 entry_count(const RuntimeMenu* m) {
    if (!location_valid(m)) return 0;
    return walk_location(m, [](u64, const MenuEntry&) { return false; });
}

bool entry_at(const RuntimeMenu* m, u64 index, MenuEntry* out) {
    if (!location_valid(m)) return false;
    bool found = false;
    walk_location(m, [&](u64 i, const MenuEntry& entry) {
        // Returning false continues the walk; the copy is made only at the wanted index, so `out`
        // stays untouched when the index is past the end.
        if (i != index) return false;
        *out = entry;
        found = true;
        return true;
    });
    return found;
}

bool item_enabled(const RuntimeMenu* m, const RuntimeMenuItem* item) {
    return !m->desc.enabled || m->desc.enabled(m->desc.user, item);
}

// The row selected when the focus enters a page or sub-page.
u64 first_row(const RuntimeMenu* m) {
    if (!(m->desc.flags & RUNTIME_MENU_FLAG_SKIP_DISABLED) || !location_valid(m)) return 0;
    u64 first = 0;
    walk_location(m, [&](u64 i, const MenuEntry& entry) {
        // Sub-page entries have no item and always qualify. If every entry is a disabled setting,
        // the result stays 0.
        if (entry.item && !item_enabled(m, entry.item)) return false;
        first = i;
        return true;
    });
    return first;
}

void set_toast(RuntimeMenu* m, const char* text, u32 frames) {
    menu_copy_text(m->toast, sizeof m->toast, text);
    // An empty text, or null copied as empty, gives zero frames and so removes the toast.
    m->toast_frames = m->toast[0] ? frames : 0;
    m->toast_carry = 0.0f;
    // A new toast replaces the prompt on screen, so a waiting confirmation ends with it.
    // runtime_menu_confirm has to set its pending row after this call for the same reason.
    m->pending_confirm = nullptr;
}

void notify_stored(RuntimeMenu* m) {
    // The toast comes before the callback, so a toast the host raises from `changed` replaces
    // "Saved" instead of being overwritten by it.
    set_toast(m, "Saved", RUNTIME_MENU_DONE_FRAMES);
    if (m->desc.changed) m->desc.changed(m->desc.user);
}

void focus_page_top(RuntimeMenu* m) {
    m->in_page = 1;
    m->subpage[0] = 0;
    m->subpage_depth = 0;
    // first_row walks the current location, so the sub-page must be cleared before it is asked.
    m->row = first_row(m);
}

void focus_page_list(RuntimeMenu* m) {
    m->in_page = 0;
    m->row = 0;
    m->subpage[0] = 0;
    m->subpage_depth = 0;
}

int enter_named(RuntimeMenu* m, const char* name, size_t length) {
    // subpage_rows is written at index subpage_depth, so entering stops at the depth limit.
    if (length == 0 || m->subpage_depth >= RUNTIME_MENU_SUBPAGE_DEPTH) return 0;
    size_t old_length = std::strlen(m->subpage);
    size_t limit = RUNTIME_MENU_SUBPAGE_CAP - 1;
    // From "A" into "Colour" takes 1 + 1 + 6 = 8 characters. A path that does not fit is refused,
    // not cut, because a cut path would name a different location.
    size_t new_length = old_length ? old_length + 1 + length : length;
    if (new_length > limit) return 0;
    char* at = m->subpage + old_length;
    if (old_length) *at++ = '/';
    std::memcpy(at, name, length);
    at[length] = 0;
    // The parent's row is saved before the selection moves, so that leave_level can put it back.
    m->subpage_rows[m->subpage_depth++] = m->row;
    m->row = first_row(m);
    return 1;
}

// Removes the last component, "A/B" becoming "A" and "A" becoming empty, and returns the selection
// to the entry through which the sub-page was entered.
void leave_level(RuntimeMenu* m) {
    char* slash = std::strrchr(m->subpage, '/');
    if (slash) {
        *slash = 0;
    } else {
        m->subpage[0] = 0;
    }
    if (m->subpage_depth > 0) {
        m->row = m->subpage_rows[--m->subpage_depth];
    } else {
        m->row = 0;
    }
}

void move_selection(RuntimeMenu* m, bool down) {
    if (!location_valid(m)) return;
    u64 n = entry_count(m);
    if (n == 0) return;
    bool skip = (m->desc.flags & RUNTIME_MENU_FLAG_SKIP_DISABLED) != 0;
    // A selection a front end left out of range steps in from the nearest end.
    u64 at = m->row < n ? m->row : (down ? n - 1 : 0);
    // At most n steps, the last of which lands on the starting row again. When skipping finds
    // nothing enabled, the selection stays as it was.
    for (u64 tries = 0; tries < n; tries++) {
        // Upward moves add n - 1 because the index is unsigned: with 5 entries, row 0 goes to (0 +
        // 4) % 5 = 4, while 0 - 1 would wrap to a huge number.
        at = down ? (at + 1) % n : (at + n - 1) % n;
        if (!skip) {
            m->row = at;
            return;
        }
        MenuEntry entry{};
        if (entry_at(m, at, &entry) && (!entry.item || item_enabled(m, entry.item))) {
            m->row = at;
            return;
        }
    }
}

i64 positive_mod(i64 value, u64 n) {
    if (n > static_cast<u64>(INT64_MAX)) return value < 0 ? static_cast<i64>(n + static_cast<u64>(value)) : value;
    // The remainder takes the sign of the value in C++: -1 % 5 is -1, which the next line turns
    // into 4. n must not be 0.
    i64 r = value % static_cast<i64>(n);
    return r < 0 ? r + static_cast<i64>(n) : r;
}

i32 clamp_i32(i64 value) {
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<i32>(value);
}

// Number of choices: the labels, or the span min..max when there are none.
i64 choice_span(const RuntimeMenuItem* item) {
    if (item->choice_count) {
        return item->choice_count > static_cast<u64>(INT64_MAX) ? INT64_MAX : static_cast<i64>(item->choice_count);
    }
    // Widened before subtracting, since the full 32-bit range would overflow an i32. Min 2 and max
    // 5 give 4 choices; a max below min gives 0 or less, which adjust_setting refuses.
    return static_cast<i64>(item->max) - item->min + 1;
}

i32 stepped_value(const RuntimeMenuItem* item, i32 v, bool left) {
    switch (item->kind) {
    // The direction does not matter, and any non-zero value counts as on.
    case RUNTIME_MENU_TOGGLE: return v == 0 ? 1 : 0;
    case RUNTIME_MENU_CHOICE: {
        u64 n = static_cast<u64>(choice_span(item));
        if (item->choice_values) {
            // A value missing from the list is treated as the first choice. With values 10, 20,
            // 30, right from 30 wraps to 10 and left from 10 to 30; an unlisted 15 goes right to
            // 20 and left to 30.
            u64 i = 0;
            for (u64 k = 0; k < n; k++) {
                if (item->choice_values[k] == v) {
                    i = k;
                    break;
                }
            }
            return item->choice_values[left ? (i + n - 1) % n : (i + 1) % n];
        }
        // Steps the distance from min and wraps it. With min 2 and 4 choices, right from 5 gives
        // offset 4, which wraps to 0 and so to 2; left from 2 gives -1, then 3, and so 5.
        i64 offset = static_cast<i64>(v) - item->min + (left ? -1 : 1);
        return clamp_i32(item->min + positive_mod(offset, n));
    }
    default: {
        // Numbers stop at their limits instead of wrapping: 9 with step 4 and max 10 becomes 13,
        // then 10. The 64-bit sum cannot overflow, and a step below 1 counts as 1.
        i64 s = item->step < 1 ? 1 : item->step;
        i64 next = left ? static_cast<i64>(v) - s : static_cast<i64>(v) + s;
        if (next < item->min) next = item->min;
        if (next > item->max) next = item->max;
        return clamp_i32(next);
    }
    }
}

const char* confirm_text_for(const RuntimeMenu* m, const RuntimeMenuItem* item) {
    if (!m->confirm_texts || item < m->desc.items) return nullptr;
    // confirm_texts runs parallel to the row table, so the row's position in the table picks its
    // text. A row past the end of the table has none.
    u64 index = static_cast<u64>(item - m->desc.items);
    return index < m->desc.item_count ? m->confirm_texts[index] : nullptr;
}

void adjust_setting(RuntimeMenu* m, const RuntimeMenuItem* item, bool left, int accept, int repeat) {
    const RuntimeMenuDesc& d = m->desc;
    if (!item_enabled(m, item)) return;
    switch (item->kind) {
    case RUNTIME_MENU_ACTION: {
        // An action runs only on a fresh accept press; left, right and a held key do nothing.
        if (!accept || repeat || !d.activate) return;
        const char* confirm = confirm_text_for(m, item);
        // The first press shows the text and ends here; a second press while that toast is still
        // up gets past this line and runs the action.
        if (confirm && !runtime_menu_confirm(m, item, confirm)) return;
        if (d.activate(d.user, item)) set_toast(m, "Done", RUNTIME_MENU_DONE_FRAMES);
        return;
    }
    case RUNTIME_MENU_TEXT:
        if (!accept || repeat) return;
        m->edit[0] = 0;
        if (d.text_get) {
            if (!d.text_get(d.user, item, m->edit, sizeof m->edit)) m->edit[0] = 0;
            // The terminator is forced before trimming because menu_trim_partial_utf8 measures the
            // text with strlen.
            m->edit[sizeof m->edit - 1] = 0;
            menu_trim_partial_utf8(m->edit);
        }
        m->editing = 1;
        return;
    default: break;
    }
    i32 v = 0;
    if (!d.set || !d.get || !d.get(d.user, item, &v)) return;
    // A held key would flip the toggle back and forth. Choices and numbers do go on stepping while
    // the key repeats.
    if (item->kind == RUNTIME_MENU_TOGGLE && repeat) return;
    // A choice without any values would lead to a modulo by zero in stepped_value.
    if (item->kind == RUNTIME_MENU_CHOICE && choice_span(item) < 1) return;
    i32 next = stepped_value(item, v, left);
    // At a limit the next value equals the current one, so the host is not called and no "Saved"
    // appears.
    if (next != v && d.set(d.user, item, next)) notify_stored(m);
}

}  // namespace

RuntimeMenu* runtime_menu_create(const RuntimeMenuDesc* desc) {
    if (!desc || !desc->items || desc->item_count == 0) return nullptr;
    // Makes sure the count fits in size_t and that an array of that many pointers has a
    // representable size.
    if (desc->item_count > SIZE_MAX / sizeof(char*)) return nullptr;
    RuntimeMenu* m = static_cast<RuntimeMenu*>(std::calloc(1, sizeof(RuntimeMenu)));
    if (!m) return nullptr;
    // Copies the description but not the row table it points to, which must stay valid while the
    // menu is in use.
    m->desc = *desc;
    m->dim = RUNTIME_MENU_DEFAULT_DIM;
    m->opacity = 1.0f;
    // Room for the worst case, in which every row names a page of its own.
    m->pages = static_cast<char**>(std::calloc(static_cast<size_t>(desc->item_count), sizeof(char*)));
    if (!m->pages) {
        std::free(m);
        return nullptr;
    }
    for (u64 j = 0; j < desc->item_count; j++) {
        const char* path = effective_path(&desc->items[j]);
        if (!path_valid(path)) continue;
        size_t length = page_name_length(path);
        bool known = false;
        // Pages keep the order in which the table first names them. Only the first component
        // counts, so "Video" and "Video/Colour" share one page.
        for (u64 p = 0; p < m->page_count && !known; p++) {
            known = std::strlen(m->pages[p]) == length && std::memcmp(m->pages[p], path, length) == 0;
        }
        if (known) continue;
        char* name = static_cast<char*>(std::malloc(length + 1));
        if (!name) continue;  // left out of the page list
        std::memcpy(name, path, length);
        name[length] = 0;
        m->pages[m->page_count++] = name;
    }
    return m;
}

void runtime_menu_destroy(RuntimeMenu* menu) {
    if (!menu) return;
    // The host hears of the closing before anything is freed, so its callback still finds the menu
    // intact.
    if (menu->open && menu->desc.opened) menu->desc.opened(menu->desc.user, false);
    for (u64 p = 0; p < menu->page_count; p++) std::free(menu->pages[p]);
    std::free(menu->pages);
    std::free(menu->owned_items);
    std::free(menu->view_mode_labels);
    std::free(menu->view_mode_values);
    std::free(menu->confirm_texts);
    std::free(menu);
}

bool runtime_menu_is_open(const RuntimeMenu* menu) { return menu && menu->open; }

void runtime_menu_open(RuntimeMenu* menu) {
    if (!menu) return;
    // Also returns an already open menu to its page list. The page index is kept, so the list
    // comes up with the last page still selected.
    focus_page_list(menu);
    menu->follow_selection = 1;
    if (!menu->open) {
        menu->open = 1;
        if (menu->desc.opened) menu->desc.opened(menu->desc.user, true);
    }
}

void runtime_menu_close(RuntimeMenu* menu) {
    if (!menu) return;
    menu->editing = 0;
    // Only a confirmation prompt goes away with the menu; another toast keeps its remaining
    // frames.
    if (menu->pending_confirm) {
        menu->toast[0] = 0;
        menu->toast_frames = 0;
        menu->toast_carry = 0.0f;
        menu->pending_confirm = nullptr;
    }
    if (menu->open) {
        menu->open = 0;
        menu->in_page = 0;
        menu->subpage[0] = 0;
        menu->subpage_depth = 0;
        // Called after the state has been reset, so a host that queries the menu from here sees it
        // closed.
        if (menu->desc.opened) menu->desc.opened(menu->desc.user, false);
    }
}

int runtime_menu_open_page(RuntimeMenu* menu, const char* name) {
    if (!menu || !name) return 0;
    for (u64 p = 0; p < menu->page_count; p++) {
        if (std::strcmp(menu->pages[p], name) != 0) continue;
        // Opening moves the focus to the page list, so it has to come before the page is chosen
        // and entered.
        runtime_menu_open(menu);
        menu->page = p;
        focus_page_top(menu);
        return 1;
    }
    return 0;
}

void runtime_menu_select_page(RuntimeMenu* menu, u64 page) {
    if (!menu || page >= menu->page_count) return;
    menu->page = page;
    focus_page_top(menu);
}

void runtime_menu_show_pages(RuntimeMenu* menu) {
    if (menu) focus_page_list(menu);
}

int runtime_menu_input(RuntimeMenu* menu, i32 code, int pressed, int repeat) {
    if (!menu) return 0;
    if (!menu->open) {
        // While closed, only a fresh press of the menu key is taken; 0 leaves other input to the
        // host.
        if (code != RUNTIME_MENU_NAV_MENU || !pressed || repeat) return 0;
        runtime_menu_open(menu);
        return 1;
    }
    // An open menu claims all input, including releases and unknown codes, so that none of it
    // reaches the host as unhandled.
    if (!pressed || code < 0 || code > RUNTIME_MENU_NAV_ACCEPT) return 1;
    menu->follow_selection = 1;
    switch (code) {
    case RUNTIME_MENU_NAV_MENU:
        if (!repeat) runtime_menu_close(menu);
        break;
    case RUNTIME_MENU_NAV_BACK:
        if (repeat) break;
        // Back undoes one level at a time: from a nested sub-page to its parent, then to the top
        // of the page, then to the page list, and finally out of the menu.
        if (!menu->in_page) {
            runtime_menu_close(menu);
        } else if (menu->subpage[0]) {
            leave_level(menu);
        } else {
            focus_page_list(menu);
        }
        break;
    case RUNTIME_MENU_NAV_UP:
    case RUNTIME_MENU_NAV_DOWN: {
        bool down = code == RUNTIME_MENU_NAV_DOWN;
        if (menu->in_page) {
            move_selection(menu, down);
        } else if (menu->page_count == 0) {
            menu->page = 0;
        } else {
            u64 n = menu->page_count;
            // A page index out of range restarts from 0 before the step, and the list wraps at
            // both ends.
            u64 at = menu->page < n ? menu->page : 0;
            menu->page = down ? (at + 1) % n : (at + n - 1) % n;
        }
        break;
    }
    case RUNTIME_MENU_NAV_LEFT:
    case RUNTIME_MENU_NAV_RIGHT:
        if (menu->in_page) runtime_menu_adjust(menu, code == RUNTIME_MENU_NAV_LEFT ? -1 : 1, 0, repeat);
        break;
    case RUNTIME_MENU_NAV_ACCEPT:
        if (menu->in_page) {
            // Accept also counts as a step to the right, so it flips toggles and moves choices and
            // numbers forward.
            runtime_menu_adjust(menu, 1, 1, repeat);
        } else if (!repeat && location_valid(menu)) {
            focus_page_top(menu);
        }
        break;
    }
    return 1;
}

int runtime_menu_enter_subpage(RuntimeMenu* menu, u64 row) {
    if (!menu) return 0;
    MenuEntry entry{};
    // A row that is a setting cannot be entered; only sub-page entries have no item.
    if (!entry_at(menu, row, &entry) || entry.item) return 0;
    return enter_named(menu, entry.name, entry.name_length);
}

int runtime_menu_leave_subpage(RuntimeMenu* menu) {
    if (!menu || !menu->subpage[0]) return 0;
    leave_level(menu);
    return 1;
}

u64 runtime_menu_visible_count(const RuntimeMenu* menu) {
    if (!menu) return 0;
    return menu->in_page ? entry_count(menu) : menu->page_count;
}

u64 runtime_menu_row_count(const RuntimeMenu* menu) { return menu ? entry_count(menu) : 0; }

u64 runtime_menu_selection(const RuntimeMenu* menu) {
    if (!menu) return 0;
    return menu->in_page ? menu->row : menu->page;
}

// Null has two meanings: with a name filled in, the row is a sub-page; with the name left empty,
// there is no such row. A setting returns its item and leaves the name empty.
const RuntimeMenuItem* runtime_menu_row_item(const RuntimeMenu* menu, u64 row, char* name, size_t name_size) {
    if (name && name_size) name[0] = 0;
    if (!menu) return nullptr;
    MenuEntry entry{};
    if (!entry_at(menu, row, &entry)) return nullptr;
    if (entry.item) return entry.item;
    if (name && name_size) menu_copy_span(name, name_size, entry.name, entry.name_length);
    return nullptr;
}

int runtime_menu_row_view(const RuntimeMenu* menu, u64 index, RuntimeMenuRowView* out) {
    if (!menu || !out || index >= runtime_menu_visible_count(menu)) return 0;
    // Zeroing first leaves item null and value empty for pages and sub-pages, which return early
    // with only a label.
    std::memset(out, 0, sizeof *out);
    out->enabled = 1;
    if (!menu->in_page) {
        menu_copy_text(out->label, sizeof out->label, menu->pages[index]);
        return 1;
    }
    MenuEntry entry{};
    if (!entry_at(menu, index, &entry)) return 0;
    if (!entry.item) {
        menu_copy_span(out->label, sizeof out->label, entry.name, entry.name_length);
        return 1;
    }
    const RuntimeMenuItem* item = entry.item;
    out->item = item;
    menu_copy_text(out->label, sizeof out->label, item->label);
    out->enabled = item_enabled(menu, item) ? 1 : 0;
    // Text rows are read through text_get; the other kinds go through `get` and are formatted as a
    // value.
    if (item->kind == RUNTIME_MENU_TEXT) {
        runtime_menu_get_text(menu, item, out->value, sizeof out->value);
    } else {
        runtime_menu_value_text(menu, item, out->value);
    }
    return 1;
}

void runtime_menu_value_text(const RuntimeMenu* menu, const RuntimeMenuItem* row, char out[RUNTIME_MENU_VIEW_CAP]) {
    if (!out) return;
    out[0] = 0;
    if (!menu || !row) return;
    const size_t cap = RUNTIME_MENU_VIEW_CAP;
    if (row->kind == RUNTIME_MENU_ACTION) {
        menu_copy_text(out, cap, ">");
        return;
    }
    i32 v = 0;
    // A host without `get`, or one that reports failure, shows as "?" so that an unread value is
    // never printed as 0.
    if (!menu->desc.get || !menu->desc.get(menu->desc.user, row, &v)) {
        menu_copy_text(out, cap, "?");
        return;
    }
    if (row->kind == RUNTIME_MENU_TOGGLE) {
        menu_copy_text(out, cap, v ? "On" : "Off");
        return;
    }
    // A choice without labels falls through to the plain number at the end.
    if (row->kind == RUNTIME_MENU_CHOICE && row->choices) {
        const char* label = "?";
        if (row->choice_values) {
            for (u64 i = 0; i < row->choice_count; i++) {
                if (row->choice_values[i] == v) {
                    label = row->choices[i] ? row->choices[i] : "";
                    break;
                }
            }
        } else {
            // Without a value list, labels are numbered from min: with min 2, value 4 shows
            // choices[2]. A value outside the labels keeps "?".
            i64 index = static_cast<i64>(v) - row->min;
            if (index >= 0 && static_cast<u64>(index) < row->choice_count)
                label = row->choices[index] ? row->choices[index] : "";
        }
        menu_copy_text(out, cap, label);
        return;
    }
    std::snprintf(out, cap, "%d", v);
}

void runtime_menu_breadcrumb(const RuntimeMenu* menu, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!menu || !location_valid(menu)) return;
    char location[RUNTIME_MENU_LOCATION_CAP];
    size_t n = menu_copy_text(location, sizeof location, menu->pages[menu->page]);
    // Needs room for the slash and the terminating zero after it.
    if (menu->subpage[0] && n + 1 < sizeof location) {
        location[n++] = '/';
        menu_copy_text(location + n, sizeof location - n, menu->subpage);
    }
    // Whole characters only: the room check leaves space for " > " or any one
    // UTF-8 sequence and the terminating zero.
    size_t written = 0;
    // Turns "Video/Colour" into "Video > Colour". With size 8 the last step may begin at 3 and add
    // up to 4 bytes, which leaves index 7 for the zero.
    for (const char* p = location; *p && written + 4 < size;) {
        if (*p == '/') {
            std::memcpy(out + written, " > ", 3);
            written += 3;
            p++;
            continue;
        }
        // Counts the continuation bytes that follow, up to four bytes in all. The terminating zero
        // is not a continuation byte, so the count cannot run past the end.
        size_t length = 1;
        while (((static_cast<unsigned char>(p[length])) & 0xC0) == 0x80 && length < 4) length++;
        std::memcpy(out + written, p, length);
        written += length;
        p += length;
    }
    out[written] = 0;
}

bool runtime_menu_item_enabled(const RuntimeMenu* menu, const RuntimeMenuItem* row) {
    if (!menu || !row) return false;
    return item_enabled(menu, row);
}

int runtime_menu_get_value(const RuntimeMenu* menu, const RuntimeMenuItem* row, i32* out) {
    if (!menu || !row || !out || !menu->desc.get) return 0;
    return menu->desc.get(menu->desc.user, row, out) ? 1 : 0;
}

void runtime_menu_get_text(const RuntimeMenu* menu, const RuntimeMenuItem* row, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (menu && row && menu->desc.text_get) {
        // A failed read discards whatever the host may already have written to the buffer.
        if (!menu->desc.text_get(menu->desc.user, row, out, size)) out[0] = 0;
    }
    out[size - 1] = 0;
    menu_trim_partial_utf8(out);
}

u64 runtime_menu_page_item_count(const RuntimeMenu* menu, u64 page) {
    if (!menu || page >= menu->page_count) return 0;
    u64 count = 0;
    for (u64 j = 0; j < menu->desc.item_count; j++) {
        const char* p = menu->desc.items[j].page;
        // The whole path is compared, so rows that sit in sub-pages of this page are not counted.
        if (p && std::strcmp(p, menu->pages[page]) == 0) count++;
    }
    return count;
}

const RuntimeMenuItem* runtime_menu_page_item(const RuntimeMenu* menu, u64 page, u64 n) {
    if (!menu || page >= menu->page_count) return nullptr;
    for (u64 j = 0; j < menu->desc.item_count; j++) {
        const char* p = menu->desc.items[j].page;
        if (!p || std::strcmp(p, menu->pages[page]) != 0) continue;
        // n counts down over the matching rows: n = 2 passes two of them and returns the third.
        if (n-- == 0) return &menu->desc.items[j];
    }
    return nullptr;
}

void runtime_menu_adjust(RuntimeMenu* menu, int direction, int accept, int repeat) {
    if (!menu) return;
    MenuEntry entry{};
    // A selection beyond the last entry finds nothing, and the input has no effect.
    if (!entry_at(menu, menu->row, &entry)) return;
    if (entry.item) {
        adjust_setting(menu, entry.item, direction < 0, accept, repeat);
    } else if (accept && !repeat) {
        enter_named(menu, entry.name, entry.name_length);
    }
}

int runtime_menu_set_text(RuntimeMenu* menu, const RuntimeMenuItem* row, const char* text) {
    if (!menu || !row || !text || !menu->desc.text_set) return 0;
    // The host decides whether the text is accepted; on a refusal there is neither a toast nor a
    // `changed` call.
    if (!menu->desc.text_set(menu->desc.user, row, text)) return 0;
    notify_stored(menu);
    return 1;
}

bool runtime_menu_is_editing(const RuntimeMenu* menu) { return menu && menu->open && menu->editing; }

void runtime_menu_toast(RuntimeMenu* menu, const char* text) {
    if (menu) set_toast(menu, text, RUNTIME_MENU_TOAST_FRAMES);
}

int runtime_menu_confirm(RuntimeMenu* menu, const RuntimeMenuItem* row, const char* text) {
    if (!menu || !row) return 0;
    const RuntimeMenuItem* pending = menu->pending_confirm;
    // Confirmed only for the same key and while the prompt still has frames left. After it runs
    // out, or for a different row, the press counts as a first one and shows the prompt anew.
    if (pending && menu->toast_frames > 0 && keys_equal(pending->key, row->key)) {
        menu->pending_confirm = nullptr;
        return 1;
    }
    set_toast(menu, text ? text : "Press again to confirm", RUNTIME_MENU_TOAST_FRAMES);
    // Must follow set_toast, which clears the pending row.
    menu->pending_confirm = row;
    return 0;
}

// Null counts as empty for both texts, so passing two nulls removes the notice.
void runtime_menu_set_notice(RuntimeMenu* menu, const char* title, const char* text) {
    if (!menu) return;
    menu_copy_text(menu->notice_title, sizeof menu->notice_title, title);
    menu_copy_text(menu->notice_text, sizeof menu->notice_text, text);
}

bool runtime_menu_has_notice(const RuntimeMenu* menu) {
    return menu && (menu->notice_title[0] || menu->notice_text[0]);
}

namespace {
float clamp_unit(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}
}  // namespace

// Both values are held to 0..1: 1.7 becomes 1 and -0.2 becomes 0.
void runtime_menu_set_dim(RuntimeMenu* menu, float dimming, float opacity) {
    if (!menu) return;
    menu->dim = clamp_unit(dimming);
    menu->opacity = clamp_unit(opacity);
}
