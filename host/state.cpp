// The save-state serialiser and loader. A state file is outside input (slots,
// replay checkpoints, files people pass around), so loading checks every
// section, size, offset and position against this machine and this cartridge
// before it copies a single byte; any refusal leaves the machine untouched.
#include "host/state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "core/apu.h"
#include "core/bounded.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/crc32.h"
#include "core/event_ring.h"
#include "core/hw.h"
#include "core/machine.h"
#include "core/native.h"
#include "core/ppu.h"
#include "core/ram_views.h"
#include "core/run_loop.h"
#include "core/trace.h"
#include "core/zapper.h"
#include "disk/fds.h"
#include "disk/fds_hle.h"
#include "host/save_files.h"
#include "host/state_sections.h"

// Packs the running machine's global records into one growable buffer of tagged, length-prefixed
// sections, and unpacks such a buffer in two phases. The check phase builds an index of pointers
// into the caller's bytes and decodes a few small records; the apply phase then copies the
// sections over the globals and lets the host and the mods take theirs. The file functions wrap
// those two calls with writing and reading. A separate in-memory snapshot copies many of the same
// globals without tags or checks. Saving and capturing flush the pending span first, and sound
// state is synced before it is copied out or replaced.
u64 cyc_state_load_count;

namespace {

constexpr u32 TAG_CPU = cyc_state_tag("CPU ");
constexpr u32 TAG_HW = cyc_state_tag("HW  ");
constexpr u32 TAG_TIME = cyc_state_tag("TIME");
constexpr u32 TAG_REGN = cyc_state_tag("REGN");
constexpr u32 TAG_ZAPP = cyc_state_tag("ZAPP");
constexpr u32 TAG_CART = cyc_state_tag("CART");
constexpr u32 TAG_CHRR = cyc_state_tag("CHRR");
constexpr u32 TAG_PPU = cyc_state_tag("PPU ");
constexpr u32 TAG_PICI = cyc_state_tag("PICI");
constexpr u32 TAG_PICL = cyc_state_tag("PICL");
constexpr u32 TAG_PICB = cyc_state_tag("PICB");
constexpr u32 TAG_APU = cyc_state_tag("APU ");
constexpr u32 TAG_TRAC = cyc_state_tag("TRAC");
constexpr u32 TAG_FDSM = cyc_state_tag("FDSM");
constexpr u32 TAG_FDSH = cyc_state_tag("FDSH");
constexpr u32 TAG_HOST = cyc_state_tag("HOST");
constexpr u32 TAG_MOD = cyc_state_tag("MOD ");
constexpr u32 TAG_END = cyc_state_tag("END ");

// A tag holds its first character in the lowest byte, so the file shows it as readable text. "HW
// " is 48 57 20 20 in the file and 0x20205748 as a number. These asserts pin the on-disk values: a
// change in the tag helper would make existing files unreadable.
static_assert(TAG_HW == 0x20205748u && TAG_TIME == 0x454D4954u && TAG_REGN == 0x4E474552u);
static_assert(TAG_ZAPP == 0x5050415Au && TAG_CART == 0x54524143u && TAG_CHRR == 0x52524843u);
static_assert(TAG_PPU == 0x20555050u && TAG_PICI == 0x49434950u && TAG_PICL == 0x4C434950u);
static_assert(TAG_PICB == 0x42434950u && TAG_APU == 0x20555041u && TAG_TRAC == 0x43415254u);
static_assert(TAG_FDSM == 0x4D534446u && TAG_FDSH == 0x48534446u && TAG_HOST == 0x54534F48u);
static_assert(TAG_MOD == 0x20444F4Du);

constexpr size_t HEADER_SIZE = sizeof(CycStateHeader);
// Size of the entry array. The walk in check_state stops once 256 entries are stored, before it
// could read an END behind them, so an accepted file has at most 255 sections ahead of END.
constexpr int MAX_SECTIONS = 256;
constexpr size_t MOD_NAME = CYC_STATE_SECTION_NAME;
constexpr size_t PICI_SIZE = sizeof cyc_frame;
constexpr size_t PICL_SIZE = sizeof cyc_scanline_regs;
constexpr size_t PICB_SIZE = sizeof cyc_pixel_plane;
// Eight bytes of trace digest followed by four of cycle number, packed by hand so that struct
// padding has no part in it.
constexpr size_t TRAC_SIZE = 12;
// Pins the picture sizes to the format. The frame takes two bytes for each single byte of the
// pixel plane, 122880 against 61440, which is why picture_ok reads one in pairs and the other byte
// by byte.
static_assert(PICI_SIZE == 122880 && PICL_SIZE == 1440 && PICB_SIZE == 61440);
// The disk add-on's load-acceleration record, saved whole as "FDSH".
constexpr u64 FDS_HLE_SIZE = sizeof(FdsHleState);

// Either null or the address of the copy below, so the caller's struct need not outlive the call
// that registered it.
const CycStateHostSection* host_provider;
CycStateHostSection host_provider_copy;

u32 read_u32(const u8* p) {
    // Assembles the value low byte first, whatever the alignment of p or the byte order of the
    // host. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// A multiplicative hash over the sizes that decide the file's layout.
u32 layout_check() {
    // The same sizes give the same hash, so check_state can refuse a file from a build whose
    // records are laid out differently before it looks at a section. A new size that affects the
    // layout has to be mixed in here as well.
    u32 h = 0x9E3779B9u;
    auto mix = [&h](u64 v, int bytes) {
        // Feeds the value in from its lowest byte up. The byte count is fixed by the caller, so a
        // zero value still changes the hash.
        for (int i = 0; i < bytes; ++i) {
            h ^= static_cast<u8>(v >> (8 * i));
            h *= 0x01000193u;
        }
    };
    mix(sizeof(ApuState), 8);
    mix(FDS_HLE_SIZE, 8);
    mix(cyc_program->info ? cyc_program->info->view_count : 0, 4);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

u32 build_constant() { return cyc_program->info ? cyc_program->info->cart_constant : 0; }

u32 name_crc() {
    const char* name = cyc_program->program_name;
    // A program with no name, or an empty one, hashes to 0 on both the saving and the loading
    // side, so the header comparison still works.
    if (!name || !name[0]) return 0;
    return crc32_bytes(name, std::strlen(name));
}

// Decides whether a file carries CHRR. Save and load both ask this, so the section is required for
// a cartridge with pattern RAM and refused for one without.
bool has_chr_ram() { return cyc_cart.chr && cyc_cart.chr_ram_size != 0; }

// Where the CART record keeps the two image pointers that never travel in a file.
constexpr size_t CART_PRG_PTR = offsetof(CartState, prg_rom);
constexpr size_t CART_CHR_PTR = offsetof(CartState, chr);

// ---------------------------------------------------------------------------
// Saving.

struct Out {
    // Owned by the buffer until cyc_state_save hands it to its caller or frees it. It can move on
    // any reserve, so positions are kept as offsets.
    u8* data;
    size_t size;
    size_t capacity;
    // Sticky: once set, later reserves refuse at once, so a run of appends can go unchecked and be
    // judged a single time at the end.
    bool failed;
};

bool reserve(Out& o, size_t more) {
    if (o.failed) return false;
    // Compared by subtraction because o.size + more could wrap round to a small number and pass as
    // already reserved.
    if (more > SIZE_MAX - o.size) {
        o.failed = true;
        return false;
    }
    size_t need = o.size + more;
    if (need <= o.capacity) return true;
    // Starts at 1 MiB and doubles, which keeps the number of reallocations low. A need of
    // 1,500,000 bytes goes from 1,048,576 to 2,097,152.
    size_t cap = o.capacity ? o.capacity : 1u << 20;
    while (cap < need) cap *= 2;
    // The result goes to a temporary because a failed realloc leaves the old block allocated;
    // o.data must still point to it so that it can be freed.
    u8* p = static_cast<u8*>(std::realloc(o.data, cap));
    if (!p) {
        o.failed = true;
        return false;
    }
    o.data = p;
    o.capacity = cap;
    return true;
}

void append_bytes(Out& o, const void* data, size_t length) {
    if (!reserve(o, length)) return;
    // The END section passes a null pointer with length 0, and memcpy must not be given a null
    // pointer even for no bytes.
    if (length) std::memcpy(o.data + o.size, data, length);
    o.size += length;
}

// Appends a section head and returns the offset of its content (or SIZE_MAX).
size_t append_head(Out& o, u32 tag, size_t length) {
    // Reserves the content together with the head, so a caller may write up to length bytes
    // straight at the returned offset. The size grows by the 8 head bytes alone: with 100 bytes in
    // the buffer it returns 108 and leaves o.size at 108. A caller that fills the content itself
    // must then set o.size. Lengths beyond 32 bits cannot be stored in the head and fail.
    if (length > 0xFFFFFFFFu || !reserve(o, 8 + length)) {
        o.failed = true;
        return SIZE_MAX;
    }
    u8 head[8];
    for (int i = 0; i < 4; ++i) {
        head[i] = static_cast<u8>(tag >> (8 * i));
        head[4 + i] = static_cast<u8>(length >> (8 * i));
    }
    append_bytes(o, head, 8);
    return o.size;
}

void append_section(Out& o, u32 tag, const void* data, size_t length) {
    // The head has already reserved the content, so the append after it does not reallocate.
    if (append_head(o, tag, length) == SIZE_MAX) return;
    append_bytes(o, data, length);
}

}  // namespace

void cyc_state_set_host_section(const CycStateHostSection* provider) {
    if (provider) {
        host_provider_copy = *provider;
        host_provider = &host_provider_copy;
    } else {
        host_provider = nullptr;
    }
}

// On success the caller owns the buffer and releases it with free. On failure nothing is handed
// over and the message gives the reason. The machine is not left entirely untouched by a save: the
// span flush and the sound sync both run on it.
bool cyc_state_save(u8** out, size_t* out_size, char* message, size_t message_size) {
    if (!out || !out_size) {
        cyc_copy_text(message, message_size, "out of memory");
        return false;
    }
    *out = nullptr;
    *out_size = 0;
    // Comes before the first record is copied, so that whatever it settles is in all the sections
    // alike. capture() starts with the same call.
    cyc_span_flush();

    CycStateHeader h{};
    std::memcpy(h.magic, "CYCSTATE", 8);
    // Picks the lowest version that can describe the machine: 4 for PAL, 3 for a connected Zapper,
    // otherwise 2. PAL wins over the Zapper, so a PAL machine with one writes version 4 with both
    // REGN and ZAPP.
    h.version = cyc_region.pal ? 4 : cyc_zapper.port ? 3 : 2;
    h.prg_hash = cart_prg_hash();
    h.build_constant = build_constant();
    h.layout_check = layout_check();
    h.name_crc = name_crc();
    h.frame = cyc_event_ring.frame;

    Out o{};
    append_bytes(o, &h, sizeof h);
    append_section(o, TAG_CPU, &cyc_cpu, sizeof cyc_cpu);
    append_section(o, TAG_HW, &cyc_hw, sizeof cyc_hw);
    append_section(o, TAG_TIME, &cyc_timing, sizeof cyc_timing);
    if (cyc_region.pal) append_section(o, TAG_REGN, &cyc_region, sizeof cyc_region);
    if (cyc_zapper.port) append_section(o, TAG_ZAPP, &cyc_zapper, sizeof cyc_zapper);
    // The head gives back an offset, and the content is already reserved, so the two pointer
    // fields can be blanked in the buffer after the copy without touching the live cartridge.
    size_t cart_at = append_head(o, TAG_CART, sizeof(CartState));
    if (cart_at != SIZE_MAX) {
        append_bytes(o, &cyc_cart, sizeof(CartState));
        if (!o.failed) {
            static const u8 null_pointer[sizeof(void*)] = {};
            // Host addresses mean nothing in another process. Zeroing them also keeps two saves of
            // the same machine from differing by where its buffers happened to be allocated.
            std::memcpy(o.data + cart_at + CART_PRG_PTR, null_pointer, sizeof null_pointer);
            std::memcpy(o.data + cart_at + CART_CHR_PTR, null_pointer, sizeof null_pointer);
        }
    }
    if (has_chr_ram()) append_section(o, TAG_CHRR, cyc_cart.chr + cyc_cart.chr_ram_offset, cyc_cart.chr_ram_size);
    append_section(o, TAG_PPU, &cyc_ppu, sizeof cyc_ppu);
    append_section(o, TAG_PICI, cyc_frame, PICI_SIZE);
    append_section(o, TAG_PICL, cyc_scanline_regs, PICL_SIZE);
    append_section(o, TAG_PICB, cyc_pixel_plane, PICB_SIZE);
    // The sound state may lag behind the processor, so it is brought up to date before the record
    // is copied.
    apu_sync();
    append_section(o, TAG_APU, &cyc_apu, sizeof cyc_apu);
    u8 trac[TRAC_SIZE];
    std::memcpy(trac, &cyc_trace.digest, 8);
    std::memcpy(trac + 8, &cyc_trace.cycle_number, 4);
    append_section(o, TAG_TRAC, trac, TRAC_SIZE);
    if (cyc_cart.board == BOARD_FDS) {
        // The drive with every side's data, then the load-acceleration record.
        size_t need = fds_media_save(nullptr, 0);
        // The first call, with no buffer, gives the size; the second writes into the reserved
        // space. The size in the head is therefore the one from the first call.
        size_t at = append_head(o, TAG_FDSM, need);
        if (at != SIZE_MAX) {
            fds_media_save(o.data + at, need);
            // append_head counted the head alone, so the content written directly into the buffer
            // has to be added here.
            o.size = at + need;
        }
        size_t hle_size = 0;
        const FdsHleState* hle = fds_hle_record(&hle_size);
        append_section(o, TAG_FDSH, hle, hle_size);
    }

    const char* failure = nullptr;
    char mod_failure[160];
    if (host_provider && host_provider->save) {
        size_t need = host_provider->save(nullptr, 0);
        // A provider may have nothing to store. Asking for at least one byte still gives it a real
        // place to write to, and the length is corrected to 0 afterwards.
        size_t at = append_head(o, TAG_HOST, need ? need : 1);
        if (at != SIZE_MAX) {
            // The head promised at least one byte; the real length is written below.
            size_t got = host_provider->save(o.data + at, need ? need : 1);
            // A provider that writes a different amount than it announced spoils the whole save,
            // since its section could not be relied on to load.
            if (got != need) {
                failure = "host section failed";
            } else {
                // The length field is the four bytes just ahead of the content: with content at
                // 108 it lies at 104 to 107.
                u8* len = o.data + at - 4;
                for (int i = 0; i < 4; ++i) len[i] = static_cast<u8>(need >> (8 * i));
                o.size = at + need;
            }
        }
    }

    // Stops at the first failure or once memory has run out, so a mod's save function is not
    // called for a file that will be thrown away.
    for (int i = 0, n = cyc_state_section_count(); i < n && !failure && !o.failed; ++i) {
        const char* name = cyc_state_section_name(i);
        CycStateSaveFn save = cyc_state_section_save_fn(i);
        // A mod without a name or a save function leaves no section. On load, its check and load
        // functions are then called with null and 0.
        if (!name || !name[0] || !save) continue;
        // The final length is unknown until the mod has written, so the full capacity is reserved
        // and the length patched afterwards.
        size_t at = append_head(o, TAG_MOD, MOD_NAME + CYC_STATE_SECTION_CAPACITY);
        if (at == SIZE_MAX) break;
        // The name field is compared over its full width on load, so the bytes after the name must
        // be zero.
        std::memset(o.data + at, 0, MOD_NAME);
        std::snprintf(reinterpret_cast<char*>(o.data + at), MOD_NAME, "%s", name);
        i32 got = save(o.data + at + MOD_NAME, CYC_STATE_SECTION_CAPACITY);
        // Tests for negative first, as the cast would turn an error code into a huge length. One
        // mod that fails abandons the whole save, not just its own section.
        if (got < 0 || static_cast<u32>(got) > CYC_STATE_SECTION_CAPACITY) {
            std::snprintf(mod_failure, sizeof mod_failure, "mod state '%s' does not fit; nothing saved", name);
            failure = mod_failure;
            break;
        }
        // The name field counts towards the length. A mod that wrote 10 bytes gets a length of 64
        // + 10 = 74, and the unused rest of the reservation is taken over by the next section.
        size_t length = MOD_NAME + static_cast<size_t>(got);
        u8* len = o.data + at - 4;
        for (int k = 0; k < 4; ++k) len[k] = static_cast<u8>(length >> (8 * k));
        o.size = at + length;
    }
    // A head with length 0. The loader needs it to tell a complete file from one that was cut off
    // at a section boundary.
    append_section(o, TAG_END, nullptr, 0);

    if (!failure && o.failed) failure = "out of memory";
    // mod_failure is a local buffer, so its text is copied to the caller before this function
    // returns.
    if (failure) {
        std::free(o.data);
        cyc_copy_text(message, message_size, failure);
        return false;
    }
    // The first argument after the kind tells the state events apart: 0 for a save, 1 for a load,
    // 2 for a refused load.
    cyc_event_record_value(CYC_EV_STATE, 0, cyc_event_ring.frame, static_cast<u32>(o.size));
    *out = o.data;
    *out_size = o.size;
    return true;
}

// ---------------------------------------------------------------------------
// Loading.

namespace {

struct Entry {
    u32 tag;
    u32 length;
    // Points into the caller's file bytes, not to a copy, so an entry is usable only while that
    // buffer lives. It has no particular alignment.
    const u8* data;
};

struct Index {
    Entry* entries;
    int count;
};

const Entry* find(const Index& ix, u32 tag) {
    // The first section wins if a tag occurs twice, in contrast to find_mod, where the last one
    // does. Null means the file has none.
    for (int i = 0; i < ix.count; ++i)
        if (ix.entries[i].tag == tag) return &ix.entries[i];
    return nullptr;
}

// A missing section counts as a wrong size, so callers need no separate null test.
bool exact(const Entry* e, size_t length) { return e && e->length == length; }

// The last "MOD " section whose name field matches the name over all 64 bytes.
const Entry* find_mod(const Index& ix, const char* name) {
    // Built like the field in the file: zero-filled and cut to 63 characters plus the terminator,
    // so a long name still matches itself.
    char field[MOD_NAME] = {};
    std::snprintf(field, sizeof field, "%s", name);
    const Entry* found = nullptr;
    for (int i = 0; i < ix.count; ++i) {
        const Entry& e = ix.entries[i];
        // The length test guards the comparison and also gives callers a promise: an entry found
        // here is at least 64 bytes long, so subtracting the name field cannot wrap.
        if (e.tag == TAG_MOD && e.length >= MOD_NAME && std::memcmp(e.data, field, MOD_NAME) == 0) found = &e;
    }
    return found;
}

template <typename T>
void read_record(T* out, const Entry* e) {
    // The caller must have checked the length with exact() first. It copies instead of casting
    // because the section may lie at an address that does not suit T.
    std::memcpy(out, e->data, sizeof(T));
}

bool zeros(const u8* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

bool flags_01(const u8* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] > 1) return false;
    return true;
}

// Records decoded from the file, checked before any of them is applied.
struct Loaded {
    TimingState timing;
    ZapperState zapper;
    RegionState region;
};

// The processor record holds flags and interrupt latches that are 0 or 1.
bool cpu_record_ok(const CpuState& c) { return flags_01(&c.c, 6) && flags_01(&c.nmi_line, 7); }

// The size of the pattern buffer the loader allocated for this cartridge.
u64 chr_buffer_size() {
    // The buffer reaches to the end of the ROM banks or of the RAM behind them, whichever is
    // further. 128 banks give 131072; with 8192 bytes of RAM at offset 131072 the result is
    // 139264. The sums are done in 64 bits so that they cannot wrap.
    u64 size = static_cast<u64>(cyc_cart.chr_banks_1k) * 1024;
    if (cyc_cart.chr_ram_offset) {
        u64 ram_end = static_cast<u64>(cyc_cart.chr_ram_offset) + cyc_cart.chr_ram_size;
        if (ram_end > size) size = ram_end;
    }
    return size;
}

// Everything in the cartridge record that addresses the image or the RAM: the
// fields that describe the image must be the running cartridge's own, and every
// slot and bank offset must stay inside the buffers the loader allocated.
bool cart_record_ok(const CartState& s) {
    const CartState& c = cyc_cart;
    // These describe the cartridge and not its progress, so any difference means the file does not
    // fit. Later steps rely on it: the load uses chr_ram_offset from the copied record to address
    // the running buffer.
    if (s.prg_size != c.prg_size || s.prg_banks_4k != c.prg_banks_4k || s.chr_size != c.chr_size ||
        s.chr_banks_1k != c.chr_banks_1k || s.chr_is_ram != c.chr_is_ram || s.chr_ram_offset != c.chr_ram_offset ||
        s.chr_ram_size != c.chr_ram_size || s.prg_ram_size != c.prg_ram_size || s.board != c.board ||
        s.watches_ppu_bus != c.watches_ppu_bus || s.cycle_tick != c.cycle_tick || s.disk_tick != c.disk_tick ||
        s.wram_present != c.wram_present)
        return false;
    if (std::memcmp(&s.header, &c.header, sizeof s.header) != 0) return false;
    if (!flags_01(s.chr_writable, sizeof s.chr_writable)) return false;
    if (s.mirroring > 3 || s.wram_readable > 1 || s.wram_writable > 1) return false;
    if (s.prg_ram_size > sizeof s.prg_ram) return false;
    if (s.prg_ram_bank_offset >= sizeof s.prg_ram) return false;
    // With program RAM the selected bank must start inside the part in use; without it the offset
    // must be 0, as the next line demands.
    if (s.prg_ram_size && s.prg_ram_bank_offset >= s.prg_ram_size) return false;
    if (!s.prg_ram_size && s.prg_ram_bank_offset) return false;
    const u64 prg_buffer = static_cast<u64>(c.prg_banks_4k) * 4096;
    for (int i = 0; i < 8; ++i) {
        // Eight slots of 4 KB. The unmapped flag is tested first and ends the check for that slot;
        // then the RAM flag picks the buffer to measure against. A slot with neither is an offset
        // into the ROM: with 8 banks, 32768 bytes, 0x7000 passes because 0x7000 + 0x1000 is
        // exactly the end, while 0x7001 fails.
        const u32 slot = static_cast<u32>(s.prg_off[i]);
        if (slot & static_cast<u32>(CART_SLOT_UNMAPPED)) continue;
        if (slot & static_cast<u32>(CART_SLOT_RAM)) {
            // Strips the two top bits and tests the last byte of the 4 KB window. The sum is at
            // most 0x40000FFE, so 32 bits suffice.
            if ((slot & 0x3FFFFFFFu) + 0xFFFu >= sizeof s.prg_ram) return false;
        } else if (!c.prg_rom || static_cast<u64>(slot) + 0x1000 > prg_buffer) {
            return false;
        }
    }
    if (c.chr && c.chr_size) {
        const u64 chr_buffer = chr_buffer_size();
        for (int i = 0; i < 8; ++i) {
            if (s.chr_ciram_mask & (1u << i)) continue;  // nametable RAM, reached masked
            if (s.chr_is_ram) continue;                  // reduced modulo the RAM size
            // Setting the low ten bits gives the last byte of the 1 KB window. In an 8192-byte
            // buffer, offset 0x1C00 reaches 0x1FFF and passes; 0x2000 reaches 0x23FF and fails.
            if (static_cast<u64>(s.chr_off[i] | 0x3FFu) >= chr_buffer) return false;
        }
    }
    return true;
}

bool ppu_record_ok(const PpuState& p) {
    // Upper bounds are enough for these unsigned-style indexes. Each limit is the last valid
    // value, not the count.
    if (p.oam2_addr > 31 || p.oamc_index > 31) return false;
    if (p.emphasis > 7 || p.fine_x > 7 || p.render_count > 5) return false;
    for (int i = 0; i < 4; ++i)
        if (p.color[i] > 63) return false;
    return true;
}

bool picture_ok(const u8* pici, const u8* picb) {
    // Each picture entry is 16 bits, low byte first, and may be at most 511: FF 01 passes, 00 02
    // is 512 and fails. The size is even, so reading i + 1 stays inside.
    for (size_t i = 0; i < PICI_SIZE; i += 2)
        if ((pici[i] | pici[i + 1] << 8) > 511) return false;
    return flags_01(picb, PICB_SIZE);
}

bool apu_record_ok(const ApuState& a) {
    for (int i = 0; i < 2; ++i)
        if (a.pulse[i].duty_pos > 7) return false;
    if (a.triangle.step > 31 || a.triangle.output > 15) return false;
    if (a.dmc_bits > 8 || a.dmc_level > 127) return false;
    return true;
}

// What the checks found: the section index and the decoded small records.
struct Plan {
    // The entry array behind this index is allocated and freed by cyc_state_load. The section
    // pointers below point into it, so they die with it.
    Index ix;
    CycStateHeader h;
    Loaded L;
    const Entry *cpu, *hw, *cart, *chrr, *ppu, *pici, *picl, *picb, *apu, *trac, *host;
};

// Every check, in order; the first failing one gives its message. Nothing changes.
const char* check_state(const u8* data, size_t length, Plan& P, char* mod_message, size_t mod_size) {
    // Must come first: it proves there are enough bytes for the fixed-offset header reads that
    // follow, and that length - at in the walk starts from a valid difference.
    if (const char* refusal = cyc_state_header_refusal(data, length)) return refusal;
    P.h.version = read_u32(data + 8);
    P.h.prg_hash = read_u32(data + 12);
    P.h.build_constant = read_u32(data + 16);
    P.h.layout_check = read_u32(data + 20);
    P.h.name_crc = read_u32(data + 24);
    P.h.frame = read_u32(data + 28);
    // The program is compared before the build, so a file for a different game gets that message
    // even if the layout differs too.
    if (P.h.prg_hash != cart_prg_hash() || P.h.build_constant != build_constant() || P.h.name_crc != name_crc()) {
        return "save state of another program";
    }
    if (P.h.layout_check != layout_check()) {
        return "save state of another build";
    }

    // The walk: heads and lengths only, each length checked against what is left.
    size_t at = HEADER_SIZE;
    bool ended = false;
    // Keeps at <= length throughout, so the unsigned difference cannot wrap. Sections with a tag
    // nobody asks for go into the index and are otherwise ignored.
    while (length - at >= 8 && P.ix.count < MAX_SECTIONS) {
        u32 tag = read_u32(data + at);
        u32 len = read_u32(data + at + 4);
        at += 8;
        // Compared with what is left rather than as at + len, which could overflow. Leaving here
        // without END is reported as a truncated file.
        if (len > length - at) break;
        if (tag == TAG_END) {
            ended = true;
            break;
        }
        P.ix.entries[P.ix.count++] = {tag, len, data + at};
        at += len;
    }
    if (!ended) {
        return "truncated save state";
    }
    // Position at stands just after the END head, so this also refuses an END that claims content.
    // If END stops at 40 in a 48-byte file, the 8 extra bytes are an error.
    if (at != length) {
        return "trailing bytes after the save state";
    }

    P.cpu = find(P.ix, TAG_CPU);
    P.hw = find(P.ix, TAG_HW);
    P.cart = find(P.ix, TAG_CART);
    P.chrr = find(P.ix, TAG_CHRR);
    P.ppu = find(P.ix, TAG_PPU);
    P.pici = find(P.ix, TAG_PICI);
    P.picl = find(P.ix, TAG_PICL);
    P.picb = find(P.ix, TAG_PICB);
    P.apu = find(P.ix, TAG_APU);
    P.trac = find(P.ix, TAG_TRAC);
    // Everything after this may read these sections at their full record size without a further
    // length test.
    bool sizes = exact(P.cpu, sizeof(CpuState)) && exact(P.hw, sizeof(HwState)) && exact(P.cart, sizeof(CartState)) &&
                 exact(P.ppu, sizeof(PpuState)) && exact(P.pici, PICI_SIZE) && exact(P.picl, PICL_SIZE) &&
                 exact(P.picb, PICB_SIZE) && exact(P.apu, sizeof(ApuState)) && exact(P.trac, TRAC_SIZE);
    if (has_chr_ram())
        sizes = sizes && exact(P.chrr, cyc_cart.chr_ram_size);
    else
        sizes = sizes && !P.chrr;
    if (!sizes) {
        return "save state sections do not match this machine";
    }

    const Entry* time = find(P.ix, TAG_TIME);
    bool time_ok;
    if (P.h.version == 1) {
        // Version 1 has no TIME section. The timing record then keeps the zeros from the Plan's
        // initialisation, which pass the tests below and switch the extra scanlines off.
        time_ok = !time;
    } else {
        time_ok = exact(time, sizeof(TimingState));
        if (time_ok) read_record(&P.L.timing, time);
    }
    const TimingState& t = P.L.timing;
    if (!time_ok || t.extra_scanlines > 262 || t.extra_line > 262 || t.extra_active > 1 ||
        (t.extra_scanlines && cyc_cart.board != BOARD_MMC1 && cyc_cart.board != BOARD_MMC3) ||
        ((t.extra_line != 0) != (t.extra_active != 0)) || !zeros(t.reserved, sizeof t.reserved)) {
        return "invalid CPU budget enhancement state";
    }

    const Entry* zapp = find(P.ix, TAG_ZAPP);
    // Version 3 must have the section, version 4 may have it, and versions 1 and 2 must not.
    bool zapp_ok = P.h.version == 3 ? zapp != nullptr : P.h.version == 4 ? true : zapp == nullptr;
    if (zapp_ok && zapp) {
        zapp_ok = exact(zapp, sizeof(ZapperState));
        if (zapp_ok) {
            read_record(&P.L.zapper, zapp);
            const ZapperState& z = P.L.zapper;
            bool off = z.x == -1 && z.y == -1;
            bool aimed = z.x >= 0 && z.x <= 255 && z.y >= 0 && z.y <= 239;
            // A position is either off screen, with both coordinates -1, or inside the 256 by 240
            // picture; a mix such as -1 and 100 fails. The light time is first tested for lying in
            // the past, so the subtraction is done only when its result is positive.
            zapp_ok = (z.port == 1 || z.port == 2) && z.trigger <= 1 && (off || aimed) &&
                      zeros(z.reserved, sizeof z.reserved) &&
                      (z.light_until <= z.dot_counter || z.light_until - z.dot_counter <= 6820);
        }
    } else if (zapp_ok) {
        // No section stands for no Zapper: port 0, pointed off screen. Loading applies this record
        // too, so it replaces a Zapper connected at the time.
        P.L.zapper = {};
        P.L.zapper.x = -1;
        P.L.zapper.y = -1;
    }
    if (!zapp_ok) {
        return "invalid Zapper state";
    }

    // Region and the clock positions: every version, because the tick, the
    // alignment and the picture position index the step tables and the picture.
    const Entry* regn = find(P.ix, TAG_REGN);
    // REGN and version 4 go together. For older versions the region record stays zero, which means
    // pal 0, so such a file is refused while the machine runs as PAL.
    bool region_ok = P.h.version == 4 ? exact(regn, sizeof(RegionState)) : regn == nullptr;
    if (region_ok && regn) read_record(&P.L.region, regn);
    const RegionState& r = P.L.region;
    HwState hw_rec;
    read_record(&hw_rec, P.hw);
    u16 scanline, dot;
    // Only two fields are needed yet, so they are picked out by offset. This is in bounds because
    // the PPU section's size was matched above.
    std::memcpy(&scanline, P.ppu->data + offsetof(PpuState, scanline), 2);
    std::memcpy(&dot, P.ppu->data + offsetof(PpuState, dot), 2);
    // The limits depend on the region: PAL allows phases 0 to 4, ticks to 16 and lines to 311, the
    // other region phase 0, ticks to 12 and lines to 261.
    region_ok = region_ok && r.pal == cyc_region.pal && (r.pal ? r.phase <= 4 : r.phase == 0) &&
                zeros(r.reserved, sizeof r.reserved) && (P.h.version == 4) == (r.pal == 1) && hw_rec.align <= 3 &&
                hw_rec.tick <= (r.pal ? 16 : 12) && scanline <= (r.pal ? 311 : 261) && dot <= 340;
    if (!region_ok) {
        return "save state has incompatible region or invalid clock phase";
    }

    // The records themselves: every field that indexes a table or a buffer.
    CpuState cpu_rec;
    read_record(&cpu_rec, P.cpu);
    if (!cpu_record_ok(cpu_rec) || !flags_01(&hw_rec.cpu_reading, 1) || hw_rec.data_driven > 1 || hw_rec.irq_line > 1) {
        return "invalid processor state";
    }
    // The cartridge record is large; check it in place through a heap copy.
    CartState* cart_rec = static_cast<CartState*>(std::malloc(sizeof(CartState)));
    if (!cart_rec) {
        return "out of memory";
    }
    std::memcpy(cart_rec, P.cart->data, sizeof(CartState));
    bool cart_ok = cart_record_ok(*cart_rec);
    // Freed before the result is looked at, so the refusal path needs no clean-up of its own.
    std::free(cart_rec);
    if (!cart_ok) {
        return "invalid cartridge state";
    }
    PpuState ppu_rec;
    read_record(&ppu_rec, P.ppu);
    if (!ppu_record_ok(ppu_rec) || !picture_ok(P.pici->data, P.picb->data)) {
        return "invalid picture processor state";
    }
    ApuState apu_rec;
    read_record(&apu_rec, P.apu);
    if (!apu_record_ok(apu_rec)) {
        return "invalid sound processor state";
    }

    const Entry* fdsm = find(P.ix, TAG_FDSM);
    const Entry* fdsh = find(P.ix, TAG_FDSH);
    // With false as its last argument fds_media_load serves as the check; cyc_state_load passes
    // true for the same bytes later. A disk board needs both sections, and any other board must
    // have neither.
    if (cyc_cart.board == BOARD_FDS) {
        if (!fdsm || !fdsh || fdsh->length != FDS_HLE_SIZE || !fds_media_load(fdsm->data, fdsm->length, false))
            return "save state of another disk image or FDS options";
    } else if (fdsm || fdsh) {
        return "save state of a disk program";
    }

    P.host = find(P.ix, TAG_HOST);
    // The last argument of load separates the two phases, 0 here and 1 when applying. Past this
    // line a registered provider implies that P.host is not null, which the apply phase relies on.
    bool host_ok = host_provider ? (P.host && host_provider->load(P.host->data, P.host->length, 0)) : P.host == nullptr;
    if (!host_ok) {
        return "save state's host section does not match this host";
    }

    // Mods are asked last, so their check functions run only for a file that has passed the rest.
    for (int i = 0, n = cyc_state_section_count(); i < n; ++i) {
        CycStateCheckFn check = cyc_state_section_check_fn(i);
        if (!check) continue;
        const char* name = cyc_state_section_name(i);
        const Entry* m = find_mod(P.ix, name);
        // A mod whose section is absent still gets to decide, with null and 0. Otherwise it sees
        // its own bytes without the name field: a section of 74 bytes is passed as 10.
        bool ok = m ? check(m->data + MOD_NAME, m->length - static_cast<u32>(MOD_NAME)) : check(nullptr, 0);
        if (!ok) {
            std::snprintf(mod_message, mod_size, "mod state '%s' is incompatible; nothing loaded", name);
            return mod_message;
        }
    }
    return nullptr;
}

}  // namespace

const char* cyc_state_header_refusal(const u8* data, size_t length) {
    // The length is tested before the first read, so null or very short input is refused without
    // touching it.
    if (!data || length < HEADER_SIZE || std::memcmp(data, "CYCSTATE", 8) != 0) return "not a save state";
    const u32 version = read_u32(data + 8);
    if (version < 1 || version > 4) return "save state of another version";
    return nullptr;
}

bool cyc_state_load(const u8* data, size_t length, char* message, size_t message_size) {
    // The zero initialisation matters: it starts the index empty and supplies the timing and
    // region records for files that lack those sections.
    Plan P{};
    P.ix.entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * MAX_SECTIONS));
    if (!P.ix.entries) {
        cyc_copy_text(message, message_size, "out of memory");
        return false;
    }
    // Has to live here and not in check_state, since the returned failure may point into it.
    char mod_message[160];
    const char* failure = check_state(data, length, P, mod_message, sizeof mod_message);

    if (failure) {
        std::free(P.ix.entries);
        cyc_copy_text(message, message_size, failure);
        cyc_event_record(CYC_EV_STATE, 2, cyc_event_ring.frame);
        return false;
    }

    // Every check passed: apply.
    cyc_span_allowed = 0;
    cyc_span_budget = 0;
    cyc_span_pending = 0;
    // Plain copies from here on: the sizes were matched by exact(), and there is no path back to
    // the old state.
    std::memcpy(&cyc_cpu, P.cpu->data, sizeof cyc_cpu);
    std::memcpy(&cyc_hw, P.hw->data, sizeof cyc_hw);
    // These three come from the plan and not from the file, so files without the sections apply
    // the defaults set during the check.
    cyc_zapper = P.L.zapper;
    cyc_timing = P.L.timing;
    cyc_region = P.L.region;

    // The file holds zeros in both pointer fields, so the live ones are kept aside across the
    // copy. Losing them would leave the cartridge without its image.
    u8* prg_rom = cyc_cart.prg_rom;
    u8* chr = cyc_cart.chr;
    std::memcpy(&cyc_cart, P.cart->data, sizeof cyc_cart);
    cyc_cart.prg_rom = prg_rom;
    cyc_cart.chr = chr;
    // Uses the pointer just put back. P.chrr is non-null only for a cartridge with pattern RAM,
    // and its length was matched to that RAM's size.
    if (P.chrr) std::memcpy(cyc_cart.chr + cyc_cart.chr_ram_offset, P.chrr->data, P.chrr->length);
    if (const Entry* fdsm = find(P.ix, TAG_FDSM); fdsm && cyc_cart.board == BOARD_FDS) {
        fds_media_load(fdsm->data, fdsm->length, true);
        // The switches, the BIOS's ID-check address and the ID pointer keep their running values.
        const Entry* fdsh = find(P.ix, TAG_FDSH);
        size_t hle_size = 0;
        u8* hle = reinterpret_cast<u8*>(fds_hle_record(&hle_size));
        // The first six bytes are skipped on both sides so that they keep their running values;
        // the other hle_size - 6 bytes come from the file.
        if (fdsh && fdsh->length == hle_size) std::memcpy(hle + 6, fdsh->data + 6, hle_size - 6);
    }

    std::memcpy(&cyc_ppu, P.ppu->data, sizeof cyc_ppu);
    std::memcpy(cyc_frame, P.pici->data, PICI_SIZE);
    std::memcpy(cyc_scanline_regs, P.picl->data, PICL_SIZE);
    std::memcpy(cyc_pixel_plane, P.picb->data, PICB_SIZE);
    // Settles the outgoing sound state before it is overwritten, so that no catch-up work for the
    // old machine is later done on the loaded record.
    apu_sync();
    std::memcpy(&cyc_apu, P.apu->data, sizeof cyc_apu);
    apu_mark_mix_dirty();
    std::memcpy(&cyc_trace.digest, P.trac->data, 8);
    std::memcpy(&cyc_trace.cycle_number, P.trac->data + 8, 4);

    // These calls follow the record copies, so they work on the loaded machine and not on the one
    // it replaced.
    ppu_force_exact();
    vrc7_state_reapply();
    cyc_view_state_clear();
    // The old machine's frame and stop signals do not belong to the loaded one. Below, -1 equals
    // no 16-bit address, so the first hook cannot be taken for a repeat.
    cyc_frame_complete = 0;
    cyc_frame_event = 0;
    cyc_stop = 0;
    cyc_last_hook_pc = -1;
    cyc_native_break = 0;
    // Set before the host and the mods load, so they already see the restored frame number.
    cyc_event_ring.frame = P.h.frame;

    if (host_provider) host_provider->load(P.host->data, P.host->length, 1);

    for (int i = 0, n = cyc_state_section_count(); i < n; ++i) {
        const char* name = cyc_state_section_name(i);
        // Looked up by name here, while the check phase looks its function up by index.
        CycStateLoadFn load = cyc_state_section_load_fn(name);
        if (!load) continue;
        const Entry* m = find_mod(P.ix, name);
        bool ok = m ? load(m->data + MOD_NAME, m->length - static_cast<u32>(MOD_NAME)) : load(nullptr, 0);
        // By now the machine has been replaced, so a mod's refusal is only reported and the load
        // still counts as successful. A mod that wants to prevent a load has to do so in its check
        // function.
        if (!ok) std::fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", name);
    }
    // Not earlier, because find_mod and P.host read the entries up to this point.
    std::free(P.ix.entries);

    cyc_event_record_value(CYC_EV_STATE, 1, P.h.frame, static_cast<u32>(length));
    ++cyc_state_load_count;
    return true;
}

// ---------------------------------------------------------------------------
// Files.

namespace {

bool state_save_to(const char* path, bool output, char* message, size_t message_size) {
    if (!path || !path[0]) {
        cyc_copy_text(message, message_size, "cannot write the save state file");
        return false;
    }
    u8* data = nullptr;
    size_t size = 0;
    // The message has already been filled in by cyc_state_save.
    if (!cyc_state_save(&data, &size, message, message_size)) return false;
    char why[1024] = "";
    // The flag selects one of two writers; both get mode 0600, which gives access to the file's
    // owner alone.
    bool ok = output ? file_write_output(path, data, size, 0600, why, sizeof why)
                     : cyc_write_file_atomic(path, data, size, 0600, why, sizeof why);
    // Taken before free, which may change errno. It is used only if the writer left no text of its
    // own.
    const int error = errno;
    std::free(data);
    if (!ok)
        std::snprintf(message, message_size, "cannot write the save state file: %s",
                      why[0] ? why : std::strerror(error));
    return ok;
}

}  // namespace

bool cyc_state_save_file(const char* path, char* message, size_t message_size) {
    return state_save_to(path, false, message, message_size);
}

bool cyc_state_save_output(const char* path, char* message, size_t message_size) {
    return state_save_to(path, true, message, message_size);
}

bool cyc_state_load_file(const char* path, char* message, size_t message_size) {
    // Opened without waiting and through no link another user placed, a
    // regular file no larger than a save-state slot.
    size_t size = 0;
    struct stat st;
    char why[1024] = "";
    // A null path skips the open and counts as a failure. The limit is 64 shifted left by 20, or
    // 67108864 bytes.
    const int fd = path ? file_open_kept(path, u64{64} << 20, &st, why, sizeof why) : -1;
    if (fd < 0) {
        // The null path is tested before errno, because in that case no call has set it. A missing
        // file gets its own plain message, as an empty slot is an ordinary case.
        if (!path || errno == ENOENT)
            cyc_copy_text(message, message_size, "no save state there");
        else
            std::snprintf(message, message_size, "cannot read the save state file: %s",
                          why[0] ? why : std::strerror(errno));
        return false;
    }
    size = static_cast<size_t>(st.st_size);
    // An empty file allocates nothing and fails. The error below is then ENOMEM, but the message
    // tests the size first and says that the file is empty.
    u8* data = size ? static_cast<u8*>(std::malloc(size)) : nullptr;
    bool ok = data != nullptr;
    int error = ok ? 0 : ENOMEM;
    // One read may deliver less than asked for: 100 bytes can arrive as 60 and then 40. The loop
    // ends when the size taken at opening is reached, so bytes added to the file since then are
    // not read.
    for (size_t got = 0; ok && got < size;) {
        const ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended early. It stops the loop with error 0, which selects
        // the message about the file growing shorter.
        ok = n > 0;
        if (ok) got += static_cast<size_t>(n);
        // A file cut short while read ends early, with no error of its own.
        error = n < 0 ? errno : 0;
    }
    close(fd);
    if (!ok) {
        std::free(data);
        std::snprintf(message, message_size, "cannot read the save state file: %s",
                      !size   ? "it is empty"
                      : error ? std::strerror(error)
                              : "it grew shorter while read");
        return false;
    }
    ok = cyc_state_load(data, static_cast<size_t>(size), message, message_size);
    std::free(data);
    return ok;
}

// ---------------------------------------------------------------------------
// Machine snapshot: the records an isolated call can change, copied whole with
// single block copies; the compact capture skips the unused program RAM of
// the common boards, which every scope would otherwise copy in full.

struct MachineSnapshot {
    CpuState cpu;
    HwState hw;
    ZapperState zapper;
    RegionState region;
    TimingState timing;
    // This and the other pointers are blocks owned by the snapshot, sized when it is made and
    // released by machine_snapshot_free.
    CartState* cart;
    u8* chr_ram;
    u32 chr_ram_size;  // the cartridge's CHR RAM size the snapshot was made for
    PpuState ppu;
    ApuState apu;
    u8* vrc7;
    u32 vrc7_size;
    u8* views;
    u32 views_size;
    u8 frame_complete;
    u8 frame_event;
    u8 stop;
    u32 dma_stall;
    // Tells restore which of the two cartridge copies was made, so that it writes back the same
    // ranges.
    u8 compact;
    // Bytes of program RAM that are valid in the cartridge copy. Beyond them the copy holds zeros
    // or leftovers from an earlier capture.
    u32 prg_ram_captured;
    u8 fds_drive[sizeof(DiskDrive)];
};

namespace {

constexpr size_t CART_RAM_AT = offsetof(CartState, prg_ram);
// The compact copy treats the cartridge record as three ranges: before the program RAM, the RAM
// itself, and after it. Fields may be added on either side without a change here.
constexpr size_t CART_RAM_END = CART_RAM_AT + sizeof(CartState::prg_ram);

bool compact_board() {
    u16 b = cyc_cart.board;
    // The size test keeps the shortened RAM copy inside the array.
    return (b == 0 || b == 1 || b == 4 || b == 66) && cyc_cart.prg_ram_size <= sizeof cyc_cart.prg_ram;
}

void capture(MachineSnapshot* s, bool compact) {
    // Run before the first copy, so the records agree with each other.
    cyc_span_flush();
    s->cpu = cyc_cpu;
    s->hw = cyc_hw;
    s->zapper = cyc_zapper;
    s->region = cyc_region;
    s->timing = cyc_timing;
    // Compact is a request: a board not on the list gets the full copy, and the flag stored next
    // records what was really done.
    compact = compact && compact_board();
    s->compact = compact ? 1 : 0;
    if (compact) {
        // With 8192 bytes of RAM present, 8192 are copied; without any, the middle copy is empty
        // and just the two outer ranges are taken.
        u32 used = cyc_cart.wram_present ? cyc_cart.prg_ram_size : 0;
        auto* dst = reinterpret_cast<u8*>(s->cart);
        const auto* src = reinterpret_cast<const u8*>(&cyc_cart);
        std::memcpy(dst, src, CART_RAM_AT);
        std::memcpy(dst + CART_RAM_AT, src + CART_RAM_AT, used);
        std::memcpy(dst + CART_RAM_END, src + CART_RAM_END, sizeof(CartState) - CART_RAM_END);
        s->prg_ram_captured = used;
    } else {
        std::memcpy(s->cart, &cyc_cart, sizeof(CartState));
        s->prg_ram_captured = sizeof cyc_cart.prg_ram;
    }
    // The block was sized when the snapshot was made. If the cartridge's RAM size has changed
    // since, the copy is skipped rather than run past the end; the two copies below follow the
    // same rule.
    if (s->chr_ram && has_chr_ram() && cyc_cart.chr_ram_size == s->chr_ram_size)
        std::memcpy(s->chr_ram, cyc_cart.chr + cyc_cart.chr_ram_offset, s->chr_ram_size);
    s->ppu = cyc_ppu;
    apu_sync();
    s->apu = cyc_apu;
    if (s->vrc7_size && vrc7_state_size() == s->vrc7_size) vrc7_state_save(s->vrc7);
    if (s->views_size && cyc_view_state_size() == s->views_size) cyc_view_state_save(s->views);
    s->frame_complete = cyc_frame_complete;
    s->frame_event = cyc_frame_event;
    s->stop = cyc_stop;
    s->dma_stall = cyc_dma_stall;
    fds_state_save(s->fds_drive);
}

}  // namespace

MachineSnapshot* machine_snapshot_new() {
    // Zeroed so that the clean-up below can free a half-built snapshot: pointers not yet assigned
    // are null.
    auto* s = static_cast<MachineSnapshot*>(std::calloc(1, sizeof(MachineSnapshot)));
    if (!s) return nullptr;
    s->chr_ram_size = has_chr_ram() ? cyc_cart.chr_ram_size : 0;
    s->vrc7_size = vrc7_state_size();
    s->cart = static_cast<CartState*>(std::calloc(1, sizeof(CartState)));
    // Asks for at least one byte, since calloc may return null for a size of 0 and that would look
    // like running out of memory.
    s->chr_ram = static_cast<u8*>(std::calloc(s->chr_ram_size ? s->chr_ram_size : 1, 1));
    s->vrc7 = static_cast<u8*>(std::calloc(s->vrc7_size ? s->vrc7_size : 1, 1));
    s->views_size = cyc_view_state_size();
    s->views = static_cast<u8*>(std::calloc(s->views_size ? s->views_size : 1, 1));
    if (!s->cart || !s->chr_ram || !s->vrc7 || !s->views) {
        machine_snapshot_free(s);
        return nullptr;
    }
    return s;
}

void machine_snapshot_free(MachineSnapshot* s) {
    if (!s) return;
    std::free(s->cart);
    std::free(s->chr_ram);
    std::free(s->vrc7);
    std::free(s->views);
    std::free(s);
}

void machine_snapshot_capture_full(MachineSnapshot* s) {
    // A null snapshot is ignored, as it is by the other functions on snapshots.
    if (s) capture(s, false);
}

void machine_snapshot_capture_compact(MachineSnapshot* s) {
    if (s) capture(s, true);
}

// Needs an earlier capture, because a new snapshot is all zeros and would be written over the
// machine as it is. The image pointers are saved first and put back after the cartridge copy.
void machine_snapshot_restore(MachineSnapshot* s) {
    if (!s) return;
    cyc_cpu = s->cpu;
    cyc_hw = s->hw;
    cyc_zapper = s->zapper;
    cyc_region = s->region;
    cyc_timing = s->timing;
    u8* prg_rom = cyc_cart.prg_rom;
    u8* chr = cyc_cart.chr;
    if (s->compact) {
        auto* dst = reinterpret_cast<u8*>(&cyc_cart);
        const auto* src = reinterpret_cast<const u8*>(s->cart);
        std::memcpy(dst, src, CART_RAM_AT);
        // Writes back as much RAM as was captured. Whatever lies beyond keeps its current
        // contents.
        std::memcpy(dst + CART_RAM_AT, src + CART_RAM_AT, s->prg_ram_captured);
        std::memcpy(dst + CART_RAM_END, src + CART_RAM_END, sizeof(CartState) - CART_RAM_END);
    } else {
        std::memcpy(&cyc_cart, s->cart, sizeof(CartState));
    }
    // The image buffers belong to the loader, whatever the snapshot saw.
    cyc_cart.prg_rom = prg_rom;
    cyc_cart.chr = chr;
    // The sizes come from the cartridge record just restored, the pointer from the running
    // machine, so this has to follow both.
    if (has_chr_ram() && cyc_cart.chr_ram_size == s->chr_ram_size)
        std::memcpy(cyc_cart.chr + cyc_cart.chr_ram_offset, s->chr_ram, s->chr_ram_size);
    cyc_ppu = s->ppu;
    // The same order as in a load: settle the current sound state, replace it, then mark the mix
    // for recomputing.
    apu_sync();
    cyc_apu = s->apu;
    apu_mark_mix_dirty();
    if (s->vrc7_size && vrc7_state_size() == s->vrc7_size) vrc7_state_load(s->vrc7);
    if (s->views_size && cyc_view_state_size() == s->views_size) cyc_view_state_load(s->views);
    cyc_frame_complete = s->frame_complete;
    cyc_frame_event = s->frame_event;
    cyc_stop = s->stop;
    cyc_dma_stall = s->dma_stall;
    fds_state_load(s->fds_drive);
    // Cleared and not flushed, since pending cycles belong to the machine that has just been
    // replaced.
    cyc_span_allowed = 0;
    cyc_span_budget = 0;
    cyc_span_pending = 0;
    ppu_force_exact();
}

// Points into the snapshot, so it is valid until the snapshot is freed, and a new capture changes
// what it shows.
const u8* machine_snapshot_ram(const MachineSnapshot* s) { return s ? s->hw.ram : nullptr; }

const u8* machine_snapshot_prg_ram(const MachineSnapshot* s, u32* size) {
    u32 n = 0;
    if (s) {
        if (s->cart->board == BOARD_FDS)
            n = 32768;
        else if (s->cart->wram_present)
            n = s->cart->prg_ram_size;
        // Keeps the reported size within the bytes that were captured, so a reader does not run
        // into stale or zero bytes.
        if (n > s->prg_ram_captured) n = s->prg_ram_captured;
    }
    // Written even for a null snapshot, where it becomes 0. A size of 0 goes with a null pointer.
    if (size) *size = n;
    return s && n ? s->cart->prg_ram : nullptr;
}

u32 machine_snapshot_chr_ram_size(const MachineSnapshot* s) { return s ? s->chr_ram_size : 0; }
