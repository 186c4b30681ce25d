// ROM patches: the IPS, IPS32 and BPS appliers, the patch chosen on the ROM
// patch panel, the patched copy prepared before play and the MSU-1 copy.
#pragma once
#include <cstddef>

#include "core/types.h"

struct LauncherModel;

// No patched image may grow past this; the appliers take their own limit so
// that a fuzzer can ask for a smaller one.
constexpr u64 PATCH_OUTPUT_CAP = u64(1) << 30;

enum PatchKind : int { PATCH_UNKNOWN = 0, PATCH_IPS = 1, PATCH_IPS32 = 2, PATCH_BPS = 3 };

int patch_kind(const u8* data, size_t size);

// Each returns a new malloc block in *out (the caller frees it) and its size;
// on failure nothing is handed out. A result larger than `cap` fails before it
// is allocated.
bool ips_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
               u64 cap = PATCH_OUTPUT_CAP);
bool bps_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
               u64 cap = PATCH_OUTPUT_CAP);
bool bps_apply_checked(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
                       u64 cap = PATCH_OUTPUT_CAP);
// By header: IPS and IPS32 through ips_apply, BPS through bps_apply_checked.
bool patch_apply(const u8* src, size_t src_size, const u8* patch, size_t patch_size, u8** out, size_t* out_size,
                 u64 cap = PATCH_OUTPUT_CAP);

// The ROM patch panel.
void zui_set_patch_file(LauncherModel* m, const char* path);
void zui_clear_patch(LauncherModel* m);
void zui_toggle_patch(LauncherModel* m);
// On PLAY: true when the game may start (unpatched, or from a checked copy in
// the cache); otherwise patch_status says why.
bool zui_prepare_patched_rom(LauncherModel* m);
// The MSU-1 offer's "Patch ROM": writes <name>.msu1<ext> beside the content
// and selects it.
void zui_make_msu1_rom(LauncherModel* m);
