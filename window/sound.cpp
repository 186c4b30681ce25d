// The window's live sound: one mono 16-bit SDL device at the game's rate, fed
// each pass from the machine's output ring through the game's filter. At most a
// tenth of a second waits in the queue; anything beyond is dropped rather than
// letting the sound fall behind the picture.
#include <cstdio>
#include <cstring>

#include "core/audio_out.h"
#include "core/text_escape.h"
#include "host/diag.h"
#include "host/game_module.h"
#include "window/window.h"

namespace {

constexpr u32 kDefaultRate = 48000;
constexpr int kBlock = 4096;

}  // namespace

void window_sound_open() {
    GameWindow& g = game_window;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(game_module_audio_rate(kDefaultRate));
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    SDL_zero(have);
    g.audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g.audio_device != 0) {
        g.audio_rate = have.freq;
        if (audio_start(g.audio_rate)) SDL_PauseAudioDevice(g.audio_device, 0);
    } else {
        g.audio_rate = 0;
        // SDL's reason may carry what the environment gave it (a driver's file name).
        diag_warn("SDL audio: %s (continuing without sound)\n", text_escaped(SDL_GetError()).c_str());
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    diag_log("audio device=%u driver=%s rate=%d game_controllers=%d", static_cast<unsigned>(g.audio_device),
             driver ? text_escaped(driver).c_str() : "none", g.audio_rate, SDL_NumJoysticks());
}

void window_sound_scale(i16* samples, size_t count, int volume) {
    if (volume >= 100) return;
    if (volume < 0) volume = 0;
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<i16>(samples[i] * volume / 100);
}

void window_sound_drain(bool queue_on) {
    GameWindow& g = game_window;
    static i16 block[kBlock];
    for (;;) {
        const i32 n = audio_read(block, kBlock);
        if (n <= 0) break;
        game_module_audio_filter(block, static_cast<size_t>(n));
        g.produced_samples += static_cast<u64>(n);
        if (g.audio_device == 0 || !queue_on || !runtime_settings.AudioEnabled) continue;
        const u32 queued = SDL_GetQueuedAudioSize(g.audio_device);
        if (queued >= 2u * static_cast<u32>(g.audio_rate / 10)) continue;
        window_sound_scale(block, static_cast<size_t>(n), runtime_settings.Volume);
        if (SDL_QueueAudio(g.audio_device, block, static_cast<u32>(n) * 2u) == 0)
            g.queued_samples += static_cast<u64>(n);
    }
}

void window_sound_clear() {
    if (game_window.audio_device != 0) SDL_ClearQueuedAudio(game_window.audio_device);
}

void window_sound_close() {
    GameWindow& g = game_window;
    if (g.audio_device != 0) SDL_CloseAudioDevice(g.audio_device);
    g.audio_device = 0;
    g.audio_rate = 0;
}
