// The built-in browser: its state, listing, start choice, button actions and
// drawing. It lists the folder anew every frame so the rows follow the folder
// box and the disk; its answer always goes through builtin_picker_finish.
#include "launcher/ui/pickers/file_browser.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/bounded.h"
#include "launcher/core/launcher_text.h"

namespace fs = std::filesystem;

// The one state behind the browser: opening a request fills it, each frame's drawing reads and
// edits it, and finishing or resetting puts it back to defaults. The folder box drives the
// listing, and a clicked row writes either the folder or the name. The action button turns folder
// and name into an answer, or leaves a message in the status line. The armed save target is kept
// beside this state, so a reset has to clear both.
BuiltinPickerState builtin_picker;

namespace {

// Longest text that fits the 1024-byte folder and name arrays of BuiltinPickerState with its
// terminator. copy_whole gets no destination size, so its targets must be at least this bound plus
// one.
constexpr size_t TEXT_MAX = 1023;

// The save target the armed Overwrite was shown for; a different target
// needs its own confirmation.
std::string g_armed_target;

// Paths are taken whole or not at all: a cut path names another file.
bool copy_whole(char* dst, const std::string& src) {
    // Length is checked before anything is written, so a refusal leaves the old contents intact.
    // 1023 characters pass and 1024 are refused; the copy's extra byte is the terminator.
    if (src.size() > TEXT_MAX) return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

void set_status(const char* text) { cyc_copy_text(builtin_picker.status, sizeof builtin_picker.status, text); }

// The error_code overload keeps a missing or unreadable path from throwing into the frame; such
// errors read as false. Links are followed, so a link to a folder counts as one.
bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Folds ASCII letters alone, whatever the locale; bytes of UTF-8 letters outside ASCII pass
// through unchanged, so those still compare by case.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An empty path stands for failure, for instance when the working directory has been removed.
fs::path current_folder() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? fs::path() : p;
}

// The size test comes first because the subtraction would wrap round for a tail longer than the
// text.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

ImVec4 colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void coloured_text(const LauncherColour& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(c));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

}  // namespace

// Folders come before files, then names sort without regard to ASCII case: folder "Zeta" precedes
// file "alpha.bin". Names that differ by case alone compare equal, so std::sort may put them in
// either order.
bool builtin_picker_entry_less(const BuiltinPickerEntry& a, const BuiltinPickerEntry& b) {
    if (a.folder != b.folder) return a.folder;
    std::string an = lower(a.path.filename().string()), bn = lower(b.path.filename().string());
    // Bytes are compared as unsigned so that UTF-8 bytes above 127 sort after ASCII on platforms
    // where char is signed.
    return std::lexicographical_compare(an.begin(), an.end(), bn.begin(), bn.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Matches the last path component against the filters, ignoring ASCII case; one match is enough
// and an empty filter list accepts everything. The listing and the open action both use it, so a
// typed name meets the same rule as a shown row.
bool builtin_picker_filter_match(const char* path) {
    if (builtin_picker.filters.empty()) return true;
    std::string p = path ? path : "";
    size_t slash = p.rfind('/');
    std::string name = lower(slash == std::string::npos ? p : p.substr(slash + 1));
    for (const std::string& raw : builtin_picker.filters) {
        std::string f = lower(raw);
        if (f.empty() || f == "*" || f == "*.*") return true;
        // The star is dropped and the rest must end the name: "*.cue" becomes ".cue", which
        // accepts "Disc.CUE". Stars elsewhere have no special meaning, so "a*.bin" is compared
        // literally below.
        if (f.size() > 1 && f[0] == '*' && ends_with(name, f.substr(1))) return true;
        if (name == f) return true;
    }
    return false;
}

void builtin_picker_reset() {
    // The armed target lives outside the state struct, so the assignment below would not clear it,
    // and a later save could find a target armed by an earlier one.
    g_armed_target.clear();
    builtin_picker = BuiltinPickerState{};
}

void builtin_picker_finish(const char* path) {
    // The completion is taken out before the reset, which would otherwise destroy it. It runs last
    // because it may open a new request, and a reset after that would wipe the new one. The path
    // must not point into the state for the same reason.
    std::function<void(const char*)> done = std::move(builtin_picker.on_done);
    builtin_picker_reset();
    if (done) done(path);
}

// Takes over the request's filters, label and completion by moving them, so the caller should not
// rely on those fields afterwards. If a browser was already open, its completion is dropped
// without being called.
void builtin_picker_open(LauncherModel* model, FilePickerRequest& request) {
    builtin_picker_reset();
    BuiltinPickerState& s = builtin_picker;
    s.open = true;
    s.kind = request.kind;
    s.in_wizard = request.in_wizard;
    s.filters = std::move(request.filters);
    s.filter_label = std::move(request.filter_label);
    s.on_done = std::move(request.on_done);
    const char* fallback = s.kind == 2 ? "Select folder" : s.kind == 1 ? "Save file" : "Select file";
    cyc_copy_text(s.title, sizeof s.title, request.title.empty() ? fallback : request.title.c_str());

    std::string location;
    const std::string& start = request.start_path;
    const char* appimage = std::getenv("ZINDEL_APPIMAGE_PATH");
    const char* home = std::getenv("HOME");
    // Candidates are tried in order: the requested start, the current content file, the AppImage's
    // folder, HOME, then the working directory. The length tests make an overlong candidate fall
    // through to the next one.
    if (!start.empty() && start.size() <= TEXT_MAX && (is_file(start) || is_dir(start))) {
        location = start;
    } else if (model && model->content_path[0] && is_file(model->content_path)) {
        location = model->content_path;
    } else if (appimage && is_dir(fs::path(appimage).parent_path()) &&
               fs::path(appimage).parent_path().string().size() <= TEXT_MAX) {
        location = fs::path(appimage).parent_path().string();
    } else if (home && std::strlen(home) <= TEXT_MAX) {
        location = home;
    } else {
        location = current_folder().string();
    }
    // A file is split between the two boxes: "/games/a.cue" gives name "/games/a.cue" and folder
    // "/games". Folder requests take the parent alone, as they show no name box.
    if (is_file(location)) {
        if (s.kind != 2) copy_whole(s.name, location);
        location = fs::path(location).parent_path().string();
    }
    // HOME was accepted above without a check that it exists, so this catches a stale value as
    // well as an empty parent.
    if (location.empty() || !is_dir(location)) location = current_folder().string();
    copy_whole(s.folder, location);
    // Asks the first drawn frame to put the keyboard in the name box; the drawing code clears the
    // flag once used.
    s.focus_name = true;
}

const char kUnableToOpen[] = "Unable to open this folder.";

std::vector<BuiltinPickerEntry> builtin_picker_list() {
    std::vector<BuiltinPickerEntry> rows;
    std::error_code ec;
    fs::directory_iterator it(fs::path(builtin_picker.folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        // This runs every frame, so an unconditional write would replace messages from the action
        // button or the folder box at once.
        if (!builtin_picker.status[0]) set_status(kUnableToOpen);
        return rows;
    }
    // A read error part way keeps the rows read so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& e = *it;
        std::error_code sec;
        fs::file_status st = e.status(sec);  // follows links; a broken one fails
        if (sec || !fs::exists(st)) continue;
        std::string full = e.path().string();
        // A longer path could not be copied whole into the name or folder box, so its row would do
        // nothing when clicked.
        if (full.size() > TEXT_MAX) continue;
        bool folder = fs::is_directory(st);
        // Filters apply to files alone: folders stay listed so the user can still walk through
        // them. A folder request lists no files.
        if (!folder && (builtin_picker.kind == 2 || !builtin_picker_filter_match(full.c_str()))) continue;
        rows.push_back({e.path(), folder});
    }
    std::sort(rows.begin(), rows.end(), builtin_picker_entry_less);
    return rows;
}

void builtin_picker_folder_entered() {
    if (is_dir(builtin_picker.folder))
        builtin_picker.status[0] = '\0';
    else
        set_status("That folder does not exist or cannot be opened.");
}

void builtin_picker_up() {
    std::string f = builtin_picker.folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    // Trailing slashes had to go first: the parent of "/a/b/" is "/a/b", which would seem to go
    // nowhere, while "/a/b" gives "/a". The root is its own parent, and a relative name such as
    // "games" has an empty one, which leaves the browser where it is.
    fs::path parent = fs::path(f).parent_path();
    if (parent.empty()) return;
    copy_whole(builtin_picker.folder, parent.string());
    builtin_picker.name[0] = '\0';
    builtin_picker.status[0] = '\0';
    builtin_picker.overwrite_armed = false;
}

void builtin_picker_home() {
    const char* home = std::getenv("HOME");
    // An unset or overlong HOME changes nothing, so the name and any armed overwrite stay with the
    // folder still shown.
    if (!home || !copy_whole(builtin_picker.folder, home)) return;
    builtin_picker.name[0] = '\0';
    builtin_picker.status[0] = '\0';
    builtin_picker.overwrite_armed = false;
}

// A folder row navigates and clears the name, since that belonged to the folder being left. A file
// row stores its full path, which is what the drawing code compares to highlight the selected row.
void builtin_picker_row_clicked(const BuiltinPickerEntry& row) {
    std::string full = row.path.string();
    if (row.folder) {
        if (!copy_whole(builtin_picker.folder, full)) return;
        builtin_picker.name[0] = '\0';
    } else {
        if (!copy_whole(builtin_picker.name, full)) return;
    }
    builtin_picker.status[0] = '\0';
    builtin_picker.overwrite_armed = false;
}

// Any edit withdraws the confirmation, so the button goes back to "Save here" and an existing file
// has to be confirmed again.
void builtin_picker_name_edited() { builtin_picker.overwrite_armed = false; }

const char* builtin_picker_action_label() {
    if (builtin_picker.kind == 2) return "Use this folder";
    if (builtin_picker.kind == 1) return builtin_picker.overwrite_armed ? "Overwrite" : "Save here";
    return "Use selected file";
}

bool builtin_picker_action(std::string* answer) {
    BuiltinPickerState& s = builtin_picker;
    if (s.kind == 2) {
        // The folder box can be typed into freely, so it is checked again here and not taken on
        // trust from the listing.
        if (is_dir(s.folder)) {
            *answer = s.folder;
            return true;
        }
        set_status("Open an existing folder first.");
        return false;
    }
    fs::path target = s.name;
    if (s.kind == 1) {
        // An input such as "saves/" ends in a slash and has no file name, so it is refused along
        // with an empty box.
        if (!s.name[0] || !target.has_filename()) {
            set_status("Type a file name to save as.");
            return false;
        }
        // A relative name joins the shown folder: "slot1.sav" in "/home/u" becomes
        // "/home/u/slot1.sav". A name starting at the root is kept as it is.
        if (!target.has_root_directory()) target = fs::path(s.folder) / target;
        fs::path parent = target.parent_path();
        if (parent.empty()) parent = s.folder;
        // The parent must already exist; the browser creates no folders.
        if (!is_dir(parent)) {
            set_status("That folder does not exist.");
            return false;
        }
        std::error_code ec;
        fs::file_status st = fs::status(target, ec);
        if (ec || !fs::exists(st)) {
            *answer = target.string();
            return true;
        }
        if (fs::is_directory(st)) {
            s.overwrite_armed = false;
            set_status("That name is a folder.");
            return false;
        }
        // Overwriting takes two presses for the same full path. The flag alone is not enough:
        // typing another folder leaves it set, but then a relative name resolves to a different
        // target, which falls through and is armed anew.
        if (s.overwrite_armed && g_armed_target == target.string()) {
            *answer = target.string();
            return true;
        }
        s.overwrite_armed = true;
        g_armed_target = target.string();
        set_status("That file already exists. Press Overwrite to replace it.");
        return false;
    }
    // A typed relative name means a file of the folder being shown.
    if (s.name[0] && !target.has_root_directory()) target = fs::path(s.folder) / target;
    // The filter is tested again because a typed name never went through the listing.
    if (s.name[0] && is_file(target) && builtin_picker_filter_match(target.string().c_str())) {
        *answer = target.string();
        return true;
    }
    if (!s.filter_label.empty())
        set_status(("Select an existing file matching: " + s.filter_label).c_str());
    else
        set_status("Select an existing file of the right type.");
    return false;
}

void draw_builtin_picker(const LauncherTheme& theme, bool in_popup) {
    BuiltinPickerState& s = builtin_picker;
    if (!s.open) return;
    // The answer is a copy: the state is reset before the completion runs.
    bool finish = false;
    bool cancelled = false;
    std::string answer;

    coloured_text(theme.accent, s.title);
    coloured_text(theme.text_muted, "Built-in browser (no desktop file-picker service required)");
    if (!s.filter_label.empty()) coloured_text(theme.text_muted, ("Showing: " + s.filter_label).c_str());
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::TextUnformatted(zui_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    if (ImGui::InputText("##builtin_picker_directory", s.folder, sizeof s.folder, ImGuiInputTextFlags_EnterReturnsTrue))
        builtin_picker_folder_entered();
    if (ImGui::Button("Up", ImVec2(82, 30))) builtin_picker_up();
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30))) builtin_picker_home();

    // Listed after the folder box and the Up and Home buttons, so a change of folder shows in the
    // same frame.
    std::vector<BuiltinPickerEntry> rows = builtin_picker_list();
    ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), true);
    // The click is noted here and handled after the child window ends, so the folder and name do
    // not change while rows are still being drawn. The pointer stays valid because rows is not
    // modified after this.
    const BuiltinPickerEntry* clicked = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BuiltinPickerEntry& row = rows[i];
        std::string full = row.path.string();
        std::string shown = (row.folder ? "[Folder] " : "") + row.path.filename().string();
        bool selected = !row.folder && full == s.name;
        // File names may hold "##" or "%": the row's id is its index and the
        // name is drawn as plain text over an empty label.
        ImGui::PushID(static_cast<int>(i));
        // The starting x is kept so that SameLine can bring the cursor back and lay the name over
        // the selectable.
        float x = ImGui::GetCursorPosX();
        if (ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowDoubleClick)) clicked = &row;
        ImGui::SameLine(x);
        ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (clicked) builtin_picker_row_clicked(*clicked);

    if (s.kind != 2) {
        ImGui::TextUnformatted(s.kind == 1 ? "Save as" : "File");
        ImGui::SameLine();
        // Focus is requested once, for the widget that follows; asking every frame would keep
        // pulling the keyboard back from the folder box.
        if (s.focus_name) {
            ImGui::SetKeyboardFocusHere();
            s.focus_name = false;
        }
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Enter in the field is the action button.
        const bool entered =
            ImGui::InputText("##builtin_picker_selected", s.name, sizeof s.name, ImGuiInputTextFlags_EnterReturnsTrue);
        // IsItemEdited refers to the last widget, so nothing may be drawn between it and the
        // input. Disarming before the Enter action below means an edit made in the same frame
        // cannot confirm an overwrite.
        if (ImGui::IsItemEdited()) builtin_picker_name_edited();
        if (entered) finish = builtin_picker_action(&answer);
    }
    if (s.status[0]) coloured_text(theme.warn, s.status);
    ImGui::Dummy(ImVec2(0, 6));

    if (ImGui::Button(builtin_picker_action_label(), ImVec2(180, 34))) finish = builtin_picker_action(&answer);
    ImGui::SameLine();
    // Cancel finishes too, but the flag makes the completion receive null in place of a path.
    if (ImGui::Button(zui_text("Cancel"), ImVec2(110, 34))) cancelled = finish = true;

    if (!finish) return;
    // The popup must be closed while it is still the current one, before the completion runs.
    // After builtin_picker_finish the state is reset, so nothing here may read it again.
    if (in_popup) ImGui::CloseCurrentPopup();
    builtin_picker_finish(cancelled ? nullptr : answer.c_str());
}

void draw_builtin_picker_host(LauncherModel*, const LauncherTheme& theme) {
    // A browser opened from the wizard is left for the wizard to draw; drawing it here too would
    // show the same state twice.
    if (!builtin_picker.open || builtin_picker.in_wizard) return;
    // The state decides whether the popup exists: it is opened when the browser is open and the
    // popup is not, which also covers a completion that opens a new request.
    if (!ImGui::IsPopupOpen("##builtin_picker_modal")) ImGui::OpenPopup("##builtin_picker_modal");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The half pivot puts the window's centre on the viewport's centre: a 1280 by 720 viewport at
    // the origin gives 640, 360. The zero height below lets the window fit its contents.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(720, 0), ImGuiCond_Always);
    if (ImGui::BeginPopupModal("##builtin_picker_modal", nullptr,
                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
        draw_builtin_picker(theme, true);
        ImGui::EndPopup();
    }
}
