// The launcher's shared text and option helpers. The text hook is the one place
// a translation would go; the mod option cache is bounded so that a provider
// cannot make the launcher hold an unbounded number of values.
#include "launcher/core/launcher_text.h"

#include <cstdlib>
#include <cstring>

#include "launcher/core/launcher_util.h"

namespace {

// Static storage starts zeroed, so the label reads as an empty string until one is set. Callers of
// the getter receive this buffer itself, so a later set changes the text behind pointers they
// already hold.
char version_label[128];

// One cached value, keyed by provider address plus three strings. Entries are calloc'd, owned by
// the list, and freed by a put with a null value or by dropping their provider.
struct ModOptionCacheEntry {
    const void* provider;
    char mod_id[ZUI_MOD_ID_SIZE];
    char option_id[ZUI_MOD_ID_SIZE];
    char key[ZUI_MOD_ID_SIZE];
    ModOptionValue value;
    ModOptionCacheEntry* next;
};

ModOptionCacheEntry* cache_head;
// Equals the list's length: each link or unlink must adjust it, or the limit in put drifts.
int cache_count;

bool terminated_within(const char* s, size_t size) { return std::memchr(s, '\0', size) != nullptr; }

// Checks that the text and each used slot end inside their arrays, so later string copies cannot
// run past them. Empty text passes, but an empty string among the first count values is refused.
bool value_valid(const ModOptionValue* v) {
    if (!terminated_within(v->text, sizeof v->text)) return false;
    if (v->count < 0 || v->count > 8) return false;
    for (int i = 0; i < v->count; ++i)
        if (!v->values[i][0] || !terminated_within(v->values[i], sizeof v->values[i])) return false;
    return true;
}

// Longest accepted id is 95 characters, leaving one byte for the terminator. Refusing longer ids
// keeps two that differ only past the limit from sharing an entry.
bool id_fits(const char* s) { return std::strlen(s) <= ZUI_MOD_ID_SIZE - 1; }

// The refusals shared by put and get.
bool keys_ok(const void* provider, const char* mod_id, const char* option_id, const char* key) {
    if (!provider || lc_empty(mod_id) || lc_empty(key)) return false;
    return id_fits(mod_id) && id_fits(option_id) && id_fits(key);
}

// Returns the pointer that leads to the entry rather than the entry itself, so put can unlink the
// head or a middle node the same way.
ModOptionCacheEntry** cache_find(const void* provider, const char* mod_id, const char* option_id, const char* key) {
    for (ModOptionCacheEntry** link = &cache_head; *link; link = &(*link)->next) {
        ModOptionCacheEntry* e = *link;
        if (e->provider == provider && !std::strcmp(e->mod_id, mod_id) && !std::strcmp(e->option_id, option_id) &&
            !std::strcmp(e->key, key))
            return link;
    }
    return nullptr;
}

void copy_value(ModOptionValue* dst, const ModOptionValue* src) {
    // Clearing first leaves no remains of a longer old value in unused slots. It also means src
    // and dst must not be the same object.
    std::memset(dst, 0, sizeof *dst);
    lc_copy(dst->text, src->text);
    dst->count = src->count;
    for (int i = 0; i < src->count; ++i) lc_copy(dst->values[i], src->values[i]);
}

}  // namespace

const char* zui_text(const char* text) { return text ? text : ""; }

const char* zui_ui_language() { return "en"; }

const char* zui_version_label() { return version_label; }

void zui_set_version_label(const char* text) { lc_copy(version_label, text); }

int zui_launcher_arg_filter(int* argc, char** argv) {
    if (!argc || !argv || *argc <= 0) return ZUI_SWITCH_NONE;
    int n = *argc;
    // With only the program name there is nothing to filter, but slot 1 is still written, so argv
    // needs room for argc + 1 pointers.
    if (n == 1) {
        argv[1] = nullptr;
        return ZUI_SWITCH_NONE;
    }
    // A null among the arguments abandons filtering before anything moves, leaving argv and the
    // count untouched.
    for (int i = 1; i < n; ++i)
        if (!argv[i]) return ZUI_SWITCH_NONE;
    int result = ZUI_SWITCH_NONE;
    int out = 1;
    int i = 1;
    // Compacts in place: out never passes i, so no unread argument is overwritten. The last switch
    // wins. For example, "app --launcher x --no-launcher" becomes "app x" with count 2 and returns
    // ZUI_SWITCH_SKIP.
    for (; i < n; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--")) break;
        if (!std::strcmp(a, "--no-launcher") || !std::strcmp(a, "--skip-launcher"))
            result = ZUI_SWITCH_SKIP;
        else if (!std::strcmp(a, "--launcher"))
            result = ZUI_SWITCH_SHOW;
        else
            argv[out++] = argv[i];
    }
    // The "--" and all that follows are kept, even words that look like launcher switches.
    for (; i < n; ++i) argv[out++] = argv[i];
    argv[out] = nullptr;
    *argc = out;
    return result;
}

// A switch outranks the saved setting: ZUI_SWITCH_SHOW gives false even with the setting on, and
// the setting decides only when neither switch was given.
bool zui_launcher_skipped(int launcher_switch, int skip_setting, int) {
    return launcher_switch == ZUI_SWITCH_SKIP || (skip_setting != 0 && launcher_switch != ZUI_SWITCH_SHOW);
}

int zui_mod_option_cache_put(const void* provider, const char* mod_id, const char* option_id, const char* key,
                             const ModOptionValue* value) {
    // Null and empty option ids name the same entry; get does the same.
    if (!option_id) option_id = "";
    if (!keys_ok(provider, mod_id, option_id, key)) return 0;
    if (value && !value_valid(value)) return 0;
    ModOptionCacheEntry** link = cache_find(provider, mod_id, option_id, key);
    if (link) {
        ModOptionCacheEntry* e = *link;
        if (value) {
            copy_value(&e->value, value);
        } else {
            *link = e->next;
            std::free(e);
            --cache_count;
        }
        return 1;
    }
    // Erasing an absent entry counts as success.
    if (!value) return 1;
    // Tested only after the lookup, so a full cache still accepts updates and erasures of existing
    // keys.
    if (cache_count >= ZUI_MOD_OPTION_CACHE_MAX) return 0;
    auto* e = static_cast<ModOptionCacheEntry*>(std::calloc(1, sizeof(ModOptionCacheEntry)));
    if (!e) return 0;
    e->provider = provider;
    lc_copy(e->mod_id, mod_id);
    lc_copy(e->option_id, option_id);
    lc_copy(e->key, key);
    copy_value(&e->value, value);
    ModOptionCacheEntry** tail = &cache_head;
    while (*tail) tail = &(*tail)->next;
    *tail = e;
    ++cache_count;
    return 1;
}

int zui_mod_option_cache_get(const void* provider, const char* mod_id, const char* option_id, const char* key,
                             ModOptionValue* out) {
    // Cleared before any check, so a refusal or a miss leaves zeros instead of stale data.
    if (out) std::memset(out, 0, sizeof *out);
    if (!option_id) option_id = "";
    if (!keys_ok(provider, mod_id, option_id, key)) return 0;
    ModOptionCacheEntry** link = cache_find(provider, mod_id, option_id, key);
    if (!link) return 0;
    if (out) *out = (*link)->value;
    return 1;
}

void zui_mod_option_cache_drop_provider(const void* provider) {
    ModOptionCacheEntry** link = &cache_head;
    while (*link) {
        ModOptionCacheEntry* e = *link;
        // After an unlink, link already points at the following entry; advancing here too would
        // skip it.
        if (e->provider == provider) {
            *link = e->next;
            std::free(e);
            --cache_count;
        } else {
            link = &e->next;
        }
    }
}

int zui_mod_set_option(const ZindelLauncherCModProvider* provider, const char* mod_id, const char* feature_id,
                       const char* option_id, const char* value) {
    if (!provider || !mod_id || !option_id || !value) return 0;
    // At most 127 characters, which with the terminator fills ModOptionValue's 128-byte text.
    if (std::strlen(value) > 127) return 0;
    if (!lc_empty(feature_id)) {
        if (!provider->set_feature_option) return 0;
        return provider->set_feature_option(provider->user, mod_id, feature_id, option_id, value) ? 1 : 0;
    }
    if (!provider->set_package_option) return 0;
    return provider->set_package_option(provider->user, mod_id, option_id, value) ? 1 : 0;
}

bool zui_mod_feature_locked(const ZindelLauncherCModProvider* provider, const ZindelLauncherCModFeature* feature) {
    return provider && feature && feature->lockable && provider->locked;
}

// A lockable feature can be switched only while it is enabled and the provider is unlocked; a null
// provider counts as unlocked.
bool zui_mod_feature_switchable(const ZindelLauncherCModProvider* provider, const ZindelLauncherCModFeature* feature) {
    if (!feature) return false;
    if (!feature->lockable) return true;
    if (provider && provider->locked) return false;
    return feature->enabled != 0;
}

// Answers false only when the provider is locked and the package has at least one readable
// feature, all of them lockable. One feature that is not lockable, or no match at all, gives true.
bool zui_mod_can_disable(const ZindelLauncherCModProvider* provider, const char* mod_id) {
    if (!provider || !provider->feature_count || !provider->get_feature || !mod_id || !provider->locked) return true;
    int count = provider->feature_count(provider->user);
    if (count <= 0) return true;
    bool matched_lockable = false;
    for (int i = 0; i < count; ++i) {
        ZindelLauncherCModFeature f;
        // Zeroed on each pass, so fields the provider leaves unset read as zero, not as the
        // previous feature's data.
        std::memset(&f, 0, sizeof f);
        if (!provider->get_feature(provider->user, i, &f)) continue;
        if (!terminated_within(f.package_id, sizeof f.package_id) || std::strcmp(f.package_id, mod_id)) continue;
        if (!f.lockable) return true;
        matched_lockable = true;
    }
    return !matched_lockable;
}

int zui_count_switchable_features(const ZindelLauncherCModProvider* provider) {
    if (!provider || !provider->feature_count || !provider->get_feature) return 0;
    int count = provider->feature_count(provider->user);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        ZindelLauncherCModFeature f;
        std::memset(&f, 0, sizeof f);
        if (!provider->get_feature(provider->user, i, &f)) continue;
        // Same rule as zui_mod_feature_switchable, with the provider known to be non-null.
        if (!f.lockable || (f.enabled && !provider->locked)) ++n;
    }
    return n;
}

std::string path_to_file_uri(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().generic_string();
    std::string uri;
    if (text.compare(0, 2, "//") == 0)
        uri = "file:";
    else if (!text.empty() && text[0] == '/')
        uri = "file://";
    else
        uri = "file:///";
    bool drive = text.size() > 2 && text[2] == '/';
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so bytes from 0x80 up give a table index of 0 to 15 when shifted; a space,
        // 0x20, becomes "%20".
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '/' || c == '_' || c == '~' || (c == ':' && i == 1 && drive);
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}
