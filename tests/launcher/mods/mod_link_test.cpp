// Links from mod packages: only web addresses reach the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/mods/mod_link.h"

namespace {

std::vector<std::string> opened;
int record(const char* url) {
    opened.push_back(url);
    return 0;
}

TEST(ModLink, OnlyHttpAndHttpsOpen) {
    struct Row {
        const char* url;
        bool opens;
    } rows[] = {
        {"http://example.org/mod", true},
        {"HTTPS://example.org/mod", true},
        {"https://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"", false},
        {nullptr, false},
        {" https://example.org", false},
        {"example.org/mod", false},
        {"https://", false},
        {"https:///local", false},
    };
    ModLinkOpenFn saved = mod_link_open_hook();
    mod_link_open_hook() = record;
    for (const Row& r : rows) {
        opened.clear();
        SCOPED_TRACE(r.url ? r.url : "(null)");
        EXPECT_EQ(mod_link_allowed(r.url), r.opens);
        EXPECT_EQ(mod_link_open(r.url), r.opens ? 0 : -1);
        ASSERT_EQ(opened.size(), r.opens ? 1u : 0u);
        if (r.opens) {
            EXPECT_EQ(opened[0], r.url);
        }
    }
    mod_link_open_hook() = saved;
}

}  // namespace
