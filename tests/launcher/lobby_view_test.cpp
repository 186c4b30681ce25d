// The lobby room's snapshot over a scripted service: seats and spectators
// placed by number, the seat count's bounds, who is not ready or still needs
// mod files, and the display names of those files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/netplay_ops.h"
#include "tests/launcher/stubs/netplay_scripted_service.h"

namespace {

// A provider that knows one feature, "maps/hd", needing two files.
struct FileProvider {
    // Value-initialized, so the callbacks the constructor doesn't set stay null; the lambdas
    // capture nothing, which lets them convert to plain function pointers.
    ZindelLauncherCModProvider table{};
    FileProvider() {
        // "maps/hd" has three resources, of which two are required. A feature unknown here answers
        // 0, which makes the view fall back to the feature's own name.
        table.resource_count = [](void*, const char* p, const char* f) -> int {
            return !std::strcmp(p, "maps") && !std::strcmp(f, "hd") ? 3 : 0;
        };
        // The index is not checked: callers must stay below the count given above, or labels is
        // read past its end.
        table.get_resource = [](void*, const char*, const char*, int i, ZindelLauncherCModResource* r) -> int {
            static const char* const labels[] = {"Atlas ROM", "Tiles", "Optional art"};
            std::strcpy(r->label, labels[i]);
            r->required = i < 2;
            return 1;
        };
    }
};

// The model only points at svc.ops, so svc must outlive it. The tests declare the service first,
// so it is destroyed last.
std::unique_ptr<LauncherModel> model_with(ScriptedNetplay& svc) {
    auto m = std::make_unique<LauncherModel>();
    zui_model_init(m.get(), nullptr, nullptr, nullptr);
    m->netplay = &svc.ops;
    m->netplay_available = 1;
    return m;
}

TEST(LobbyView, SeatsCountsAndBounds) {
    // The service's answer is held between 2 and 8: 1 is raised to 2, 12 is cut to 8, and 4 passes
    // unchanged.
    struct Case {
        const char* what;
        int max_players;
        int seat_count;
    } cases[] = {{"service answers 1", 1, 2}, {"service answers 12", 12, 8}, {"service answers 4", 4, 4}};
    for (const Case& c : cases) {
        ScriptedNetplay svc;
        svc.max_players = c.max_players;
        auto m = model_with(svc);
        LobbyView v;
        build_lobby_view(m.get(), &svc.ops, &v);
        EXPECT_EQ(v.seat_count, c.seat_count) << c.what;
    }
    ScriptedNetplay svc;
    svc.max_players = 4;
    svc.spectators = 1;
    svc.spectator_seat_count = 2;
    // Spectator seats are numbered from the base, so two seats from 8 are numbers 8 and 9, stored
    // at index 0 and 1.
    svc.spectator_base = 8;
    svc.members.push_back(ScriptedNetplay::member(0, "Host", 0, 1, 1));
    // Number 9 would be a spectator seat, but this member is not marked as one, and 9 is beyond
    // the four player seats. It is left out of both lists.
    svc.members.push_back(ScriptedNetplay::member(9, "Lost"));
    NetplayMemberInfo watcher = ScriptedNetplay::member(9, "Watcher");
    watcher.spectator = 1;
    svc.members.push_back(watcher);
    // 11 - 8 = 3, which lies past the two spectator seats, so the record is dropped even though it
    // is marked as a spectator.
    NetplayMemberInfo outside = ScriptedNetplay::member(11, "Far");
    outside.spectator = 1;
    svc.members.push_back(outside);
    svc.members.push_back(ScriptedNetplay::member(2, ""));  // a nameless record takes no seat
    auto m = model_with(svc);
    LobbyView v;
    build_lobby_view(m.get(), &svc.ops, &v);
    EXPECT_EQ(v.seated, 1);
    EXPECT_EQ(v.spectator_seats, 2);
    EXPECT_EQ(v.spectator_taken[1], 1);
    EXPECT_STREQ(v.spectators[1].name, "Watcher");
    EXPECT_EQ(v.spectator_taken[0], 0);
    EXPECT_EQ(v.seat_taken[2], 0);
    EXPECT_EQ(m->lobby_max_players, 4) << "the service's count is remembered";
}

TEST(LobbyView, ReadinessAndMissingModFiles) {
    ScriptedNetplay svc;
    svc.max_players = 4;
    svc.members.push_back(ScriptedNetplay::member(0, "Host", 0, 0, 1, 0));  // the host never counts
    NetplayMemberInfo mods = ScriptedNetplay::member(1, "Modless");
    mods.mods_known = 1;
    mods.missing_mods = 2;  // ready, yet missing mods
    svc.members.push_back(mods);
    NetplayMemberInfo files = ScriptedNetplay::member(2, "Filer");
    files.mods_known = 1;
    files.missing_files = 1;
    // The tokens cover each path: "maps/hd" gives its two required labels, the empty and repeated
    // tokens add nothing, "other/feat" has no resources and shows as "feat", and "broken" has no
    // slash and is dropped.
    std::strcpy(files.needed_files, "maps/hd;;maps/hd;other/feat;broken");
    svc.members.push_back(files);
    svc.members.push_back(ScriptedNetplay::member(3, "Slow", 40, 0, 0, 0));
    auto m = model_with(svc);
    FileProvider provider;
    m->mod_provider = &provider.table;
    LobbyView v;
    build_lobby_view(m.get(), &svc.ops, &v);
    EXPECT_EQ(v.seated, 4);
    // Modless counts because of the missing mods, Slow because it isn't ready. Filer is counted
    // only under needed files, and the host under neither.
    EXPECT_EQ(v.not_ready_count, 2);
    EXPECT_STREQ(v.not_ready_names, "Modless, Slow");
    EXPECT_EQ(v.needs_files_count, 1);
    EXPECT_STREQ(v.needs_files_text, "Filer (Atlas ROM, Tiles, feat)");
    EXPECT_EQ(v.content_missing, 1) << "no game chosen in this model";
    EXPECT_STREQ(netplay_lobby_play_block(v), "Select your copy of the game first");
    // Without a provider each token stands for itself, once.
    m->mod_provider = nullptr;
    EXPECT_EQ(mod_resource_names(m.get(), "maps/hd;;maps/hd"), "hd");
    EXPECT_EQ(mod_resource_names(m.get(), ""), "");
}

TEST(LobbyView, LinkedConsolesOnlyAboveThreeSeats) {
    ScriptedNetplay svc;
    svc.ops.lobby_kind = [](void*) -> int32_t { return 1; };
    svc.max_players = 4;
    auto m = model_with(svc);
    LobbyView v;
    build_lobby_view(m.get(), &svc.ops, &v);
    EXPECT_EQ(v.psx_link, 1);
    // The same model and view are used again, so the build must overwrite the 1 left by the
    // four-seat pass.
    svc.max_players = 2;
    build_lobby_view(m.get(), &svc.ops, &v);
    EXPECT_EQ(v.psx_link, 0);
}

}  // namespace
