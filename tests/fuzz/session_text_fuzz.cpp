// libFuzzer target for the session configuration text: any text is refused
// with a message or applied to the registered keys, and the one-line escape
// gives back every text it folds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/session_text.h"

namespace {

char speed[CYC_SESSION_VALUE_CAP];
char title[CYC_SESSION_VALUE_CAP];

void speed_default(char* buffer, size_t size) { std::snprintf(buffer, size, "1"); }
void title_default(char* buffer, size_t size) { std::snprintf(buffer, size, "Kestrova"); }
bool speed_set(const char* value) {
    char* end = nullptr;
    long v = std::strtol(value, &end, 10);
    if (end == value || *end || v < 0 || v > 8) return false;
    std::snprintf(speed, sizeof speed, "%ld", v);
    return true;
}
bool title_set(const char* value) {
    cyc_session_unescape(value, title, sizeof title);
    return true;
}
void title_current(char* buffer, size_t size) { cyc_session_escape(title, buffer, size); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cyc_session_clear();
    if (!cyc_session_register_key("speed", speed_default, speed_set, nullptr) ||
        !cyc_session_register_key("title", title_default, title_set, nullptr) ||
        !cyc_session_set_current("title", title_current))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    char message[128] = "";
    if (cyc_session_apply(text.c_str(), message, sizeof message)) {
        char written[1024];
        cyc_session_write(written, sizeof written);
    }

    // The escape round trip, with room for a text made only of escapes.
    const std::string plain = text.substr(0, std::strlen(text.c_str()));
    std::string folded(plain.size() * 2 + 1, '\0');
    cyc_session_escape(plain.c_str(), folded.data(), folded.size());
    if (std::strchr(folded.c_str(), '\n')) {
        std::fputs("the escape left a line break\n", stderr);
        std::abort();
    }
    std::string back(plain.size() + 1, '\0');
    cyc_session_unescape(folded.c_str(), back.data(), back.size());
    if (std::strcmp(back.c_str(), plain.c_str()) != 0) {
        std::fprintf(stderr, "the escape did not give the text back: '%s' -> '%s'\n", folded.c_str(), back.c_str());
        std::abort();
    }
    // Unescaping any text stays within the buffer it is given.
    char small[8];
    cyc_session_unescape(plain.c_str(), small, sizeof small);
    return 0;
}
