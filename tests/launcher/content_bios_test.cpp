// The BIOS: evaluating the stored path with and without the host's verifier,
// and accepting, refusing or holding back a newly picked file.
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "content_scratch.h"
#include "launcher/core/content.h"
#include "stubs/bios_verifier_stub.h"

using BiosStatus = ContentScratch;

// Each test builds a model from a host descriptor and a stored path, which evaluates the BIOS
// once, and then reads the outcome from the model's usable flag, message and prompts. The verifier
// stub stands for the host: its answer is set before the step that should see it, and it records
// the calls and the path it was given. Picking a file, storing a path and rechecking all act on
// that same model, so their checks depend on what the first evaluation left there.
TEST_F(BiosStatus, EvaluationTable) {
    std::string bios = put("bios.bin", "bios");
    struct Case {
        const char* what;
        bool required;
        bool verifier;
        std::string path;
        // Null leaves the stub as constructed, which suits the rows that install no verifier.
        std::function<void(BiosVerifierStub&)> answer;
        const char* label;
        bool usable;
        const char* message;
        // In each row this is the opposite of usable; a BIOS that is not required counts as
        // usable.
        bool unusable;
    };
    // When answer's first argument is 0 the call itself failed: the launcher then shows its own
    // text, and neither the 1 after it nor the "ignored" text counts. A call that succeeds has its
    // text shown, and with no stored path an empty text becomes "Using OpenBIOS." unless the host
    // names its BIOS.
    const Case cases[] = {
        {"not required", false, false, "", nullptr, nullptr, true, "", false},
        {"no verifier, file missing", true, false, path("gone.bin"), nullptr, nullptr, false, "BIOS file not found.",
         true},
        {"no verifier, file present", true, false, bios, nullptr, nullptr, true, "", false},
        {"no verifier, no path", true, false, "", nullptr, nullptr, true, "Using OpenBIOS.", false},
        {"verifier fails", true, true, bios, [](BiosVerifierStub& v) { v.answer(0, 1, 0, "ignored"); }, nullptr, false,
         "BIOS verification failed.", true},
        {"verifier accepts", true, true, bios, [](BiosVerifierStub& v) { v.answer(1, 1, 0, "FDS BIOS OK"); }, nullptr,
         true, "FDS BIOS OK", false},
        {"content needs no BIOS", true, true, bios, [](BiosVerifierStub& v) { v.answer(1, 0, 0, "", 1); }, nullptr,
         true, "", false},
        {"no path, built-in BIOS", true, true, "", [](BiosVerifierStub& v) { v.answer(1, 1, 0, ""); }, nullptr, true,
         "Using OpenBIOS.", false},
        {"no path, named BIOS", true, true, "", [](BiosVerifierStub& v) { v.answer(1, 1, 0, ""); }, "Disk BIOS", true,
         "", false},
        {"no path, refused", true, true, "", [](BiosVerifierStub& v) { v.answer(1, 0, 0, "Pick a BIOS."); }, nullptr,
         false, "Pick a BIOS.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosVerifierStub verifier;
        if (c.answer) c.answer(verifier);
        ZindelLauncherCGameDesc d{};
        d.system_name = "NINTENDO";
        d.bios_required = c.required;
        d.bios_label = c.label;
        if (c.verifier) {
            d.verify_bios_ex = BiosVerifierStub::verify_ex;
            d.verify_bios_cookie = &verifier;
        }
        LauncherSettings s{};
        std::snprintf(s.bios_path, sizeof s.bios_path, "%s", c.path.c_str());
        auto m = model(d, &s);
        EXPECT_EQ(m->bios_usable, c.usable);
        EXPECT_STREQ(m->bios_message, c.message);
        EXPECT_EQ(zui_bios_unusable(m.get()), c.unusable);
        // The verifier must be given the stored path unchanged, an empty one included.
        if (c.verifier) {
            EXPECT_EQ(verifier.last_bios, c.path);
        }
    }
}

// A FIFO at the stored path is no BIOS: looked at, never waited on.
TEST_F(BiosStatus, AFifoAtTheStoredPathIsNotFoundWithoutWaiting) {
    const std::string fifo = path("bios.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO to read blocks until a writer comes, and none does here, so the model is
    // built through ends_in_child instead of directly in the test.
    EXPECT_TRUE(ends_in_child([&] {
        ZindelLauncherCGameDesc d{};
        d.system_name = "NINTENDO";
        d.bios_required = true;
        LauncherSettings s{};
        std::snprintf(s.bios_path, sizeof s.bios_path, "%s", fifo.c_str());
        auto m = model(d, &s);
        // The lambda hands back a single bool, so both conditions are folded into it.
        return !m->bios_usable && std::strcmp(m->bios_message, "BIOS file not found.") == 0;
    }));
}

TEST_F(BiosStatus, PickingAFile) {
    std::string stored = put("stored.bin", "old");
    std::string chosen = put("chosen.bin", "new");
    struct Case {
        const char* what;
        std::string pick;
        std::function<void(BiosVerifierStub&)> answer;
        bool rebuild_route;
        // Counts the evaluation at start too. Picking the stored path again adds none and leaves
        // 1, a pick that is refused or held back adds one and gives 2, and a pick that replaces
        // the stored path gives 3.
        int calls;
        std::string bios_path;
        const char* message;
        bool rejected_prompt, retail_prompt;
        // pending is the picked file that waits for a decision or a rebuild; previous is the path
        // it displaced, filled only when a retail BIOS is adopted for the rebuild.
        std::string pending, previous;
    };
    // clang-format off
    const Case cases[] = {
        {"the stored path again", stored, [](BiosVerifierStub& v) { v.answer(1, 1, 0, "OK"); }, false, 1, stored,
         "OK", false, false, "", ""},
        {"usable", chosen, [](BiosVerifierStub& v) { v.answer(1, 1, 0, "OK"); }, false, 3, chosen, "OK", false,
         false, "", ""},
        {"refused without a text", chosen, [](BiosVerifierStub& v) { v.answer(1, 0, 0, ""); }, false, 2, stored,
         "That file is not a usable BIOS.", true, false, "", ""},
        {"verifier fails: held back", chosen, [](BiosVerifierStub& v) { v.answer(0, 0, 0, ""); }, false, 2, stored,
         "BIOS verification failed.", false, true, chosen, ""},
        {"retail BIOS needs a build", chosen, [](BiosVerifierStub& v) { v.answer(1, 1, 1, ""); }, false, 2, stored,
         "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS).",
         false, true, chosen, ""},
        {"retail BIOS adopted for the rebuild", chosen, [](BiosVerifierStub& v) { v.answer(1, 1, 1, ""); }, true, 3,
         chosen,
         "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS).",
         false, false, chosen, stored},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosVerifierStub verifier;
        // The stored BIOS passes at start in every case, so what changes later comes from the
        // pick.
        verifier.answer(1, 1, 0, "OK");
        ZindelLauncherCGameDesc d{};
        d.system_name = "NINTENDO";
        d.bios_required = 1;
        d.verify_bios_ex = BiosVerifierStub::verify_ex;
        d.verify_bios_cookie = &verifier;
        LauncherSettings s{};
        std::snprintf(s.bios_path, sizeof s.bios_path, "%s", stored.c_str());
        auto m = model(d, &s);  // one call: the evaluation at start
        // Has to be set between building the model and the pick: it decides whether a retail BIOS
        // is only held back or adopted at once.
        m->bios_rebuild_route = c.rebuild_route;
        // Replaces the first answer only now, so that the evaluation at start does not see it.
        c.answer(verifier);
        zui_pick_bios(m.get(), c.pick.c_str());
        EXPECT_EQ(verifier.calls, c.calls);
        EXPECT_EQ(std::string(m->settings.bios_path), c.bios_path);
        EXPECT_STREQ(m->bios_message, c.message);
        EXPECT_EQ(m->bios_rejected_prompt, c.rejected_prompt);
        EXPECT_EQ(m->bios_retail_prompt, c.retail_prompt);
        EXPECT_EQ(std::string(m->pending_bios_path), c.pending);
        EXPECT_EQ(std::string(m->previous_bios_path), c.previous);
    }
}

TEST_F(BiosStatus, StoredPathIsAbsoluteAndRemembered) {
    put("bios.bin", "bios");
    ZindelLauncherCGameDesc d{};
    d.system_name = "NINTENDO";
    d.bios_required = 1;
    auto m = model(d);
    zui_set_bios_path(m.get(), "bios.bin");  // relative to the working folder
    // canonical also resolves links, so the stored path must be the real location and not just the
    // folder joined with the name.
    EXPECT_EQ(std::string(m->settings.bios_path), std::filesystem::canonical(path("bios.bin")).string());
    EXPECT_TRUE(m->bios_usable);
    // The remembered path is one line ended by a newline, and it must equal the path in the
    // settings.
    EXPECT_EQ(text(path("bios.cfg")), std::string(m->settings.bios_path) + "\n");

    // Puts the model by hand into the state of a pick that was held back; the recheck must drop
    // the prompt and the pending path and open the rebuild route.
    m->bios_retail_prompt = 1;
    m->bios_deferred = 1;
    std::snprintf(m->pending_bios_path, sizeof m->pending_bios_path, "x");
    zui_recheck_bios(m.get());
    EXPECT_FALSE(m->bios_retail_prompt);
    EXPECT_TRUE(m->bios_rebuild_route);
    EXPECT_STREQ(m->pending_bios_path, "");
}
