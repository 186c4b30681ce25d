// What listing the shader presets costs: the display panel's Shader row walks
// assets/shaders every frame it is drawn, so this scans a folder of 500
// presets (in 25 subfolders, with a few files the scan skips) per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/ui/settings/settings_panels.h"

namespace fs = std::filesystem;

namespace {

// A preset folder of its own, removed at the end.
struct PresetTree {
    fs::path root;
    PresetTree() {
        char tmpl[] = "/tmp/kestrova-shaders-XXXXXX";
        root = mkdtemp(tmpl) ? fs::path(tmpl) : fs::path();
        for (int d = 0; d < 25 && !root.empty(); ++d) {
            fs::path dir = root / ("family-" + std::to_string(d));
            fs::create_directories(dir);
            for (int k = 0; k < 20; ++k) touch(dir / ("preset_" + std::to_string(k) + (k % 2 ? ".glslp" : ".glsl")));
            touch(dir / "readme.txt");
            touch(dir / "_draft.glsl");
        }
    }
    ~PresetTree() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    static void touch(const fs::path& p) {
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fputs("void main() {}\n", f);
            std::fclose(f);
        }
    }
};

void BM_ScanShaderPresets(benchmark::State& state) {
    PresetTree tree;
    shader_preset_folder_set(tree.root.string());
    for (auto _ : state) {
        scan_shader_presets();
        benchmark::DoNotOptimize(shader_presets.data());
    }
    state.counters["presets"] = double(shader_presets.size());
    shader_preset_folder_set("");
}
BENCHMARK(BM_ScanShaderPresets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
