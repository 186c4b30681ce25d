// libFuzzer target for the game window's config.ini: the reader (as config.ini
// with the game's section and as keybinds.ini without it), the key and
// controller name parsers on each line's value, and the writer putting the
// record back into the file it came from. Whatever the file held, the written
// file is settings text, and reading it gives the record that was written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tests/fuzz/run_folder.h"

#include "window/input_bindings.h"
#include "window/settings.h"

namespace {

// One folder for the whole run: the writer remembers each path it read.
const std::string& folder() {
    // Kept alive past static destruction: the run folder's removal at exit
    // takes it with it.
    static const std::string* dir = [] {
        auto* made = new std::string(fuzz_run::folder() + "/config-XXXXXX");
        if (!mkdtemp(made->data())) std::abort();
        return made;
    }();
    return *dir;
}

void write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string read_file(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// A text field keeps what a longer earlier value left past its end; only the
// text itself is the setting.
template <size_t N>
void clear_tail(char (&text)[N]) {
    const size_t n = strnlen(text, N);
    std::memset(text + n, 0, N - n);
}
void clear_tails(RuntimeSettings* s) {
    clear_tail(s->PlayerName);
    clear_tail(s->HdPackDir);
    clear_tail(s->Bios);
    clear_tail(s->GameProfile);
    for (auto& device : s->Bindings.device) clear_tail(device);
}

void require_text(const char* text, size_t size) {
    if (std::memchr(text, '\0', size) == nullptr || !settings_text_ok(text)) std::abort();
}

bool game_key(void*, const char* key, const char* value) {
    if (!key || !value) std::abort();
    return value[0] != '?';
}
void game_keys(void*, FILE* out) { std::fputs("PresentRate = 60\n", out); }

// A name that parses prints as a name that parses to the same binding.
void names_round_trip(const char* value) {
    i32 key = -1;
    if (key_parse(value, &key)) {
        char text[160];
        key_text(key, text, sizeof text);
        i32 again = -1;
        if (!key_parse(text, &again)) std::abort();
        char text2[160];
        key_text(again, text2, sizeof text2);
        if (std::strcmp(text, text2) != 0) std::abort();
    }
    BindingCode pad = -1;
    if (pad_parse(value, &pad)) {
        char text[160];
        pad_text(pad, text, sizeof text);
        BindingCode again = -1;
        if (!pad_parse(text, &again)) std::abort();
        char text2[160];
        pad_text(again, text2, sizeof text2);
        if (std::strcmp(text, text2) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = std::fopen("/dev/null", "w");
    const std::string path = folder() + "/config.ini";
    unlink((path + ".bad").c_str());
    write_file(path, data, size);

    // keybinds.ini is read with the same reader and no game.
    RuntimeSettings keybinds;
    runtime_settings_reset(&keybinds);
    config_ini_read(&keybinds, path.c_str(), nullptr, nullptr);

    RuntimeSettings s;
    runtime_settings_reset(&s);
    const GameConfigCallbacks game = {nullptr, game_key, game_keys};
    if (!config_ini_read(&s, path.c_str(), quiet, &game)) std::abort();
    require_text(s.PlayerName, sizeof s.PlayerName);
    require_text(s.HdPackDir, sizeof s.HdPackDir);
    require_text(s.Bios, sizeof s.Bios);
    require_text(s.GameProfile, sizeof s.GameProfile);
    for (const auto& device : s.Bindings.device) require_text(device, sizeof device);

    // Each line's value through the name parsers (at most a few hundred).
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int lines = 0; at < text.size() && lines < 300; ++lines) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const size_t eq = text.find('=', at);
        if (eq != std::string::npos && eq < end) names_round_trip(text.substr(eq + 1, end - eq - 1).c_str());
        at = end + 1;
    }

    if (!config_ini_write(&s, path.c_str(), &game)) std::abort();
    const std::string written = read_file(path);
    for (unsigned char c : written)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) std::abort();
    RuntimeSettings back;
    runtime_settings_reset(&back);
    if (!config_ini_read(&back, path.c_str(), quiet, &game)) std::abort();
    // Which light-gun keys the file named is no setting of the record.
    back.ZapperKeysSet = s.ZapperKeysSet;
    clear_tails(&s);
    clear_tails(&back);
    if (std::memcmp(&back, &s, sizeof s) != 0) std::abort();
    return 0;
}
