// The launcher's debug script (TVQ_SCRIPT): commands separated by ';' that
// resize, click, type, press keys and pad buttons, switch screens, start
// binding captures, wait, take screenshots and quit, one command per frame.
// This half parses and dispatches; what touches the window goes through a
// table the platform layer fills.
#pragma once
#include <cstdint>

struct LauncherModel;

constexpr int DBG_SCRIPT_TEXT = 2048;
constexpr int DBG_SCRIPT_COMMANDS = 64;
constexpr int DBG_SCRIPT_TYPED = 256;
constexpr int DBG_SCRIPT_EVENT_TEXT = 31;

struct DebugScript {
    char text[DBG_SCRIPT_TEXT];
    char* commands[DBG_SCRIPT_COMMANDS];
    int32_t count;
    int32_t next;
    int32_t wait;
    bool active;
    char typed[DBG_SCRIPT_TYPED];
};

// What the script does to the window. Null slots make their commands do nothing.
struct DbgScriptHost {
    void* ctx;
    void (*resize)(void* ctx, int32_t width, int32_t height);
    void (*click)(void* ctx, float x, float y);
    bool (*key)(void* ctx, const char* name);   // false: no such key
    void (*text)(void* ctx, const char* text);  // at most 31 characters
    void (*shot)(void* ctx, const char* path);
    void (*pad_button)(void* ctx, int32_t button);
    void (*pad_axis)(void* ctx, int32_t axis, int32_t value);
};

// The content-import starter "resource-import:" uses: the launcher jobs' own
// unless a test points it elsewhere; null makes the command do nothing.
using DbgArmImportFn = void (*)(LauncherModel* m, const char* mod_id, const char* feature_id, const char* key,
                                const char* path);
extern DbgArmImportFn dbg_script_arm_import;

// Loads a script from text (null or empty leaves it inactive).
void dbg_script_load(const char* text);
// Loads TVQ_SCRIPT; called once when the frame loop starts.
void dbg_script_init();
bool dbg_script_active();
const DebugScript& dbg_script_state();

// Runs the next command; true when the script is finished. Without a model
// only the window commands run; the others wait for a frame with one.
bool dbg_script_run_step(const DbgScriptHost* host, LauncherModel* m);
// Once per frame with the model: counts down a wait, runs a step, and sets
// the model's action to close when the script has ended.
void dbg_script_tick_with(const DbgScriptHost* host, LauncherModel* m);
// Once per frame while a job runs: true when the script has ended.
bool dbg_script_tick_early_with(const DbgScriptHost* host);
