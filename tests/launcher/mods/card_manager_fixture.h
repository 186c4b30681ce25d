// The card manager over the in-memory card service, with three card files on
// "disk": a.mcd (two saves), b.mcd (one save) and the empty c.mcd.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "launcher/core/launcher_model.h"
#include "launcher/mods/card_manager.h"
#include "test_card_service.h"

struct CardManagerFixture : ::testing::Test {
    TestCardService svc;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    card_manager_ui& m = card_manager();

    void SetUp() override {
        card_manager_reset();
        svc.files["a.mcd"] = {{"ONE", 2, 1}, {"TWO", 1, 1}};
        svc.files["b.mcd"] = {{"THREE", 1, 2}};
        svc.files["c.mcd"] = {};
        model->card_service = &svc.ops;
    }
    void TearDown() override { card_manager_reset(); }

    void open(const char* a = "a.mcd", const char* b = "b.mcd") { ASSERT_TRUE(card_manager_open(model.get(), a, b)); }
};
