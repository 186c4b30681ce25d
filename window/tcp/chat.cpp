// The chat commands of the control port and the chat layer's per-frame hooks.
// The features that would put viewers' text or effects into the game are off
// in this program: their commands refuse and change nothing. The panel's
// settings, the state report and clearing work.
#include "window/tcp/chat.h"

#include <SDL.h>

#include <cstring>

#include "core/bounded.h"
#include "host/services.h"
#include "window/tcp/tcp_server.h"

namespace {

const char kRefusal[] = "Enable Twitch chat and effects in Mods first";

const ChatPanel kDefaultPanel = {1, 0, 0, 8, 0, 3, 20000};

u32 now_ms() { return SDL_GetTicks(); }

void cmd_refused(void*, i32 id, const char*) { tcp_reply_error(id, kRefusal); }

void clear_all() {
    ChatLayer& c = chat_layer;
    std::memset(c.lines, 0, sizeof c.lines);
    c.head = 0;
    c.count = 0;
    std::memset(&c.banner, 0, sizeof c.banner);
    std::memset(&c.poll, 0, sizeof c.poll);
    std::memset(c.pad, 0, sizeof c.pad);
    std::memset(c.ram, 0, sizeof c.ram);
}

void cmd_chat_config(void*, i32 id, const char* line) {
    ChatPanel& p = chat_layer.panel;
    u8 show;
    if (tcp_json_bool(line, "show", &show)) p.show = show;
    char word[16];
    if (tcp_json_string(line, "side", word, sizeof word)) p.side = std::strcmp(word, "right") == 0 ? 1 : 0;
    if (tcp_json_string(line, "valign", word, sizeof word)) p.top = std::strcmp(word, "top") == 0 ? 1 : 0;
    i64 v;
    if (tcp_json_int(line, "lines", &v)) p.lines = static_cast<i32>(cyc_clamp<i64>(v, 1, 16));
    if (tcp_json_int(line, "ms", &v)) p.duration = static_cast<u32>(cyc_clamp<i64>(v, 500, 600000));
    if (tcp_json_int(line, "scale", &v)) p.scale = static_cast<i32>(cyc_clamp<i64>(v, 0, 8));
    if (tcp_json_int(line, "offset", &v)) p.offset = static_cast<i32>(cyc_clamp<i64>(v, 0, 80));
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f, "\"show\":%s,\"side\":\"%s\",\"valign\":\"%s\",\"offset\":%d,\"lines\":%d,\"ms\":%u,\"scale\":%d",
                  p.show ? "true" : "false", p.side ? "right" : "left", p.top ? "top" : "bottom", p.offset, p.lines,
                  p.duration, p.scale);
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

void cmd_chat_clear(void*, i32 id, const char*) {
    clear_all();
    tcp_reply_ok(id, nullptr);
}

void cmd_chat_state(void*, i32 id, const char*) {
    const ChatLayer& c = chat_layer;
    const u32 now = now_ms();
    int messages = 0;
    for (int k = 0; k < c.count; ++k) {
        const ChatLine& l = c.lines[((c.head - 1 - k) % CHAT_LINE_COUNT + CHAT_LINE_COUNT) % CHAT_LINE_COUNT];
        if (now - l.start < l.duration) ++messages;
    }
    const bool banner = c.banner.duration > 0 && now - c.banner.start < c.banner.duration;
    int pads = 0, rams = 0;
    for (const ChatPadEffect& e : c.pad) pads += e.active ? 1 : 0;
    for (const ChatRamEffect& e : c.ram) rams += e.active ? 1 : 0;
    TcpText f;
    tcp_text_init(&f);
    tcp_text_addf(&f,
                  "\"enabled\":false,\"messages\":%d,\"banner\":%s,\"pad_effects\":%d,\"ram_effects\":%d,"
                  "\"show\":%s",
                  messages, banner ? "true" : "false", pads, rams, c.panel.show ? "true" : "false");
    tcp_reply_text(id, &f);
    tcp_text_free(&f);
}

}  // namespace

ChatLayer chat_layer = {kDefaultPanel, {}, 0, 0, {}, {}, {}, {}, {nullptr, 0, 0}};

void chat_register_commands() {
    tcp_register("chat", "a chat line over the game: user, text, color (RRGGBB), ms", cmd_refused);
    tcp_register("chat_banner", "a big line across the picture: text, color, ms", cmd_refused);
    tcp_register("chat_poll", "a poll over the game: title, options a|b|c, votes 1|0|2, ms, countdown, winner, y (%)",
                 cmd_refused);
    tcp_register("chat_pad", "player 1 input effect: buttons, mode press|tap|block|invert, frames, label", cmd_refused);
    tcp_register("chat_ram", "RAM effect: addr, set|add|or|and, min, max, frames, every, if_addr, if_eq, label",
                 cmd_refused);
    tcp_register("chat_call", "run a routine of the program now and keep its RAM effects: addr, a, x, y", cmd_refused);
    tcp_register("chat_config",
                 "the chat panel: show, side left|right, valign top|bottom, offset (% of height), lines, ms, scale",
                 cmd_chat_config);
    tcp_register("chat_clear", "drop chat lines, the banner and every chat effect", cmd_chat_clear);
    tcp_register("chat_state", "chat lines up, banner, active effects", cmd_chat_state);
}

void chat_reset() {
    clear_all();
    chat_layer.panel = kDefaultPanel;
    chat_layer.target = ChatTarget{nullptr, 0, 0};
}

u8 chat_pad_filter(u8 pad) {
    std::memset(chat_layer.pad, 0, sizeof chat_layer.pad);
    std::memset(chat_layer.ram, 0, sizeof chat_layer.ram);
    return pad;
}

void chat_overlay_draw() {}

void chat_ram_effect_apply(const ChatRamEffect* e) {
    if (!e) return;
    if (e->if_address >= 0) {
        u8 seen = 0;
        if (e->if_address > 0xFFFF || !cyc_peek_ok(static_cast<u16>(e->if_address), &seen) || seen != e->if_value)
            return;
    }
    const i64 current = cyc_peek(e->address);
    i64 next = current;
    switch (e->op) {
    case CHAT_RAM_SET: next = e->value; break;
    case CHAT_RAM_ADD: next = cyc_clamp<i64>(current + e->value, e->min, e->max); break;
    case CHAT_RAM_OR: next = current | e->value; break;
    case CHAT_RAM_AND: next = current & e->value; break;
    default: return;
    }
    // A byte holds 0..255 whatever the effect's limits say.
    cyc_poke(e->address, static_cast<u8>(cyc_clamp<i64>(next, 0, 255)));
}
