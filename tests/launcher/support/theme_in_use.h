// The theme the screens read without being handed one (current_theme: the
// section headers, the glow buttons), held for one scope. The frame loop sets
// it for its run and clears it at the end; a test drawing screens outside the
// frame loop holds one of these, so that the pointer never outlives the theme
// it points at nor colours the screens of a later test.
#pragma once
#include "launcher/core/launcher_theme.h"
#include "launcher/ui/kit/launcher_kit.h"

namespace lt {

class ThemeInUse {
public:
    // The theme must outlive this object.
    explicit ThemeInUse(const LauncherTheme& theme) : before_(current_theme) { current_theme = &theme; }
    explicit ThemeInUse(LauncherTheme&&) = delete;
    ~ThemeInUse() { current_theme = before_; }
    ThemeInUse(const ThemeInUse&) = delete;
    ThemeInUse& operator=(const ThemeInUse&) = delete;

private:
    const LauncherTheme* before_;
};

}  // namespace lt
