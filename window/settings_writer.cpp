// The settings writer: one worker thread that writes config.ini for the frame
// loop, newest text first and only once, and says on stderr when it could not.
#include "window/settings_writer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "window/settings.h"
#include "window/window.h"

namespace {

struct Writer {
    std::mutex lock;
    std::condition_variable wake, settled;
    std::thread* worker = nullptr;
    bool stopping = false;
    std::string path, text;  // the newest settings handed over
    u64 asked = 0;           // the newest ticket handed over
    u64 taken = 0;           // the newest ticket the worker took
    u64 written = 0;         // the newest ticket whose write ended
    bool last_ok = true;
    SettingsFileWrite write = nullptr;
};
// Never destroyed: a worker waiting at exit must not meet a destroyed condition.
Writer& writer = *new Writer;

void write_settings() {
    std::unique_lock<std::mutex> held(writer.lock);
    for (;;) {
        if (writer.taken == writer.asked) {
            if (writer.stopping) return;
            writer.wake.wait(held);
            continue;
        }
        const u64 ticket = writer.asked;
        const std::string path = writer.path;
        const std::string text = std::move(writer.text);
        writer.taken = ticket;
        const SettingsFileWrite write = writer.write ? writer.write : config_ini_write_text;
        held.unlock();
        const bool ok = write(path.c_str(), text);
        if (!ok) std::fprintf(stderr, "cannot write the settings file %s\n", path.c_str());
        held.lock();
        writer.written = ticket;
        writer.last_ok = ok;
        writer.settled.notify_all();
    }
}

}  // namespace

void settings_writer_set_file_write(SettingsFileWrite write) {
    std::lock_guard<std::mutex> held(writer.lock);
    writer.write = write;
}

u64 settings_write_queue(bool* failed) {
    if (failed) *failed = false;
    if (!runtime_settings_saved_this_run()) return 0;
    std::string text;
    if (!config_ini_build(&runtime_settings, game_config_callbacks(), &text)) {
        std::fprintf(stderr, "cannot write the settings file %s\n", window_options.config);
        if (failed) *failed = true;
        return 0;
    }
    u64 ticket;
    {
        std::lock_guard<std::mutex> held(writer.lock);
        writer.path = window_options.config;
        writer.text = std::move(text);
        ticket = ++writer.asked;
        if (!writer.worker) writer.worker = new std::thread(write_settings);
    }
    writer.wake.notify_all();
    return ticket;
}

int settings_write_outcome(u64 ticket) {
    std::lock_guard<std::mutex> held(writer.lock);
    if (writer.written < ticket) return 0;
    return writer.last_ok ? 1 : -1;
}

void settings_writer_flush() {
    std::unique_lock<std::mutex> held(writer.lock);
    writer.settled.wait(held, [] { return writer.written == writer.asked; });
}

void settings_writer_stop() {
    {
        std::lock_guard<std::mutex> held(writer.lock);
        writer.stopping = true;
    }
    writer.wake.notify_all();
    if (writer.worker) {
        writer.worker->join();
        delete writer.worker;
        writer.worker = nullptr;
    }
    std::lock_guard<std::mutex> held(writer.lock);
    writer.stopping = false;
}
