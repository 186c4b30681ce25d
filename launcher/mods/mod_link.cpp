// Opening links from mod packages. A package is outside input: a link of any
// other scheme could start a program or read a local file, so it never opens.
#include "launcher/mods/mod_link.h"

#include "host/desktop_open.h"

namespace {

bool starts_with_nocase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

}  // namespace

bool mod_link_allowed(const char* url) {
    if (!url) return false;
    bool web = starts_with_nocase(url, "http://") || starts_with_nocase(url, "https://");
    if (!web) return false;
    // A host must follow the scheme.
    const char* host = url + (starts_with_nocase(url, "https://") ? 8 : 7);
    return *host != '\0' && *host != '/';
}

ModLinkOpenFn& mod_link_open_hook() {
    static ModLinkOpenFn hook = desktop_open_url;
    return hook;
}

int mod_link_open(const char* url) {
    if (!mod_link_allowed(url)) return -1;
    ModLinkOpenFn fn = mod_link_open_hook();
    return fn ? fn(url) : -1;
}
