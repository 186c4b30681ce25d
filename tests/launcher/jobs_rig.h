// Scaffolding of the job tests: a scratch folder (the executable's folder for
// the remembered selection), a model built from a description offering every
// job through the gated stub callbacks, and a run of polls until the job is in.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "content_scratch.h"
#include "launcher/core/jobs.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_util.h"
#include "stubs/job_callbacks_stub.h"

class JobRig : public ContentScratch {
public:
    ZindelLauncherCGameDesc desc{};
    std::unique_ptr<LauncherModel> m;

    void SetUp() override {
        ContentScratch::SetUp();
        JobCallbackStub::reset();
        desc = JobCallbackStub::description();
        m = model(desc);
    }

    void TearDown() override {
        // A test that failed half-way must not leave a worker behind for the next one.
        JobCallbackStub::release_all();
        zui_job_wait(m.get());
        EXPECT_EQ(launcher_job.owner, nullptr);
        EXPECT_EQ(launcher_job.worker_started, 0);
        ContentScratch::TearDown();
    }

    static void select_content(LauncherModel* model, const std::string& path) {
        model->content_selected = 1;
        lc_copy(model->content_path, path.c_str());
        lc_copy(model->size_text, "1.00 MB (8 Mbit)");
    }

    // Polls, as the frame loop does, until the model's job is in.
    static void settle(LauncherModel* model) {
        while (model->busy && launcher_job.owner == model) {
            zui_poll_job(model);
            std::this_thread::yield();
        }
    }
};
