// The INI primitives every binding edit goes through. The setter touches one
// line of one section and writes every other line back unchanged, because the
// console ports read these files too and users edit them by hand.
#include "launcher/input/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/input/binds_io.h"

namespace {

constexpr size_t INI_LINE_MAX = 767;
constexpr size_t INI_SECTION_MAX = 95;
constexpr size_t NO_LIMIT = static_cast<size_t>(-1);

// The header's name when the line is one: text after "[" up to the first "]".
bool header_name(const std::string& view, std::string* name) {
    if (view.empty() || view[0] != '[') return false;
    size_t close = view.find(']', 1);
    *name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return true;
}

// Does the text start with the key, then optional blanks, then "="?
bool starts_with_key(const char* text, const char* key, size_t key_length) {
    if (!binds_iequal_n(text, key, key_length)) return false;
    if (std::strlen(text) < key_length) return false;
    const char* p = text + key_length;
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '=';
}

}  // namespace

char* binds_read_file(const char* path, size_t* out_length) {
    std::string text;
    if (binds_read_text(path, &text) != BINDS_READ_OK) {
        *out_length = 0;
        return nullptr;
    }
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (!buffer) return nullptr;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *out_length = text.size();
    return buffer;
}

bool ini_set_value(const char* path, const char* section, const char* key, const char* value) {
    if (!path || !*path || !section || !key) return false;
    if (!value) value = "";
    // A line break would add lines of the caller's choosing; a cut text or a
    // "]" in the section or "=" in the key would never be found again.
    if (!binds_single_line(section) || !binds_single_line(key) || !binds_single_line(value)) return false;
    if (std::strchr(section, ']') || std::strchr(key, '=')) return false;
    size_t key_length = std::strlen(key);
    std::string new_line = std::string(key) + " = " + value;
    if (new_line.size() > INI_LINE_MAX || std::strlen(section) > INI_SECTION_MAX) return false;
    std::string header = std::string("[") + section + "]";

    std::string text;
    BindsReadResult read = binds_read_text(path, &text);
    if (read == BINDS_READ_FAILED) return false;
    std::vector<std::string> lines;
    if (read == BINDS_READ_OK && !text.empty()) lines = binds_split_lines(text, true);

    if (lines.empty()) {
        lines = {header, new_line};
    } else {
        size_t section_length = std::strlen(section);
        std::vector<std::string> views(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) binds_line_view(lines[i], NO_LIMIT, &views[i]);
        size_t header_at = lines.size(), body_end = lines.size();
        std::string name;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!header_name(views[i], &name)) continue;
            if (header_at == lines.size()) {
                if (name.size() == section_length && binds_iequal_n(name.c_str(), section, section_length))
                    header_at = i;
            } else {
                body_end = i;
                break;
            }
        }
        if (header_at == lines.size()) {
            if (!lines.back().empty()) lines.push_back("");
            lines.push_back(header);
            lines.push_back(new_line);
        } else {
            size_t found = lines.size();
            for (size_t i = header_at + 1; i < body_end && found == lines.size(); ++i) {
                const std::string& v = views[i];
                if (!v.empty() && v[0] != '#' && starts_with_key(v.c_str(), key, key_length)) found = i;
            }
            for (size_t i = header_at + 1; i < body_end && found == lines.size(); ++i) {
                const std::string& v = views[i];
                if (v.empty() || v[0] != '#') continue;
                const char* p = v.c_str() + 1;
                while (*p == ' ' || *p == '\t') ++p;
                if (starts_with_key(p, key, key_length)) found = i;
            }
            if (found != lines.size()) {
                lines[found] = new_line;
            } else {
                size_t insert_at = header_at + 1;
                for (size_t i = header_at + 1; i < body_end; ++i)
                    if (!views[i].empty()) insert_at = i + 1;
                lines.insert(lines.begin() + static_cast<long>(insert_at), new_line);
            }
        }
    }
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return binds_write_text(path, out.data(), out.size());
}
