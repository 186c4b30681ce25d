// Names of value-parametrised cases: a table row's text made into a test name
// (letters, digits and single underscores), so that listings and filters read
// the case by what it holds rather than by its position.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace kt {

// Every run of characters other than letters and digits becomes one underscore,
// none at either end; a text with no letter or digit names "blank".
inline std::string case_name(std::string_view text) {
    std::string out;
    bool gap = false;
    for (char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (gap && !out.empty()) out += '_';
            out += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out.empty() ? "blank" : out;
}

}  // namespace kt
