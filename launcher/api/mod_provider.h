/* A host game's mod provider: a table of operations whose first member is the
 * provider's context, and the records that cross it. Any operation may be
 * null; the launcher tests each before calling it and zero-fills every record
 * it hands to a get_ operation. This game has no provider. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Both texts sit inline with fixed widths, 64 + 256 = 320 bytes, so a record holds no pointer to
// free and copies as plain bytes. Packages and features each embed eight of these, so widening a
// field here shifts every offset after author_links in both.
typedef struct ZindelLauncherCModAuthor {
    char name[64];
    char url[256];
} ZindelLauncherCModAuthor;

// The widths before author_count add up as 96 + 32 + 128 + 96 + 8 × 320 = 2912, the offset
// asserted below. Everything after it is a multiple of four bytes wide, so the record has no
// padding and ends at 4148.
typedef struct ZindelLauncherCModPackage {
    char id[96];
    char version[32];
    char title[128];
    char authors[96];
    ZindelLauncherCModAuthor author_links[8];
    // A reader has to hold this to the range 0 to 8 before it indexes author_links: it comes from
    // the provider as it stands, and mod_record_terminate cuts texts but leaves numbers alone.
    int32_t author_count;
    char description[512];
    char license[64];
    char source_label[128];
    char source_url[256];
    char problem[256];
    int32_t enabled;
    int32_t option_count;
    int32_t removable;
    int32_t has_problem;
} ZindelLauncherCModPackage;

// Carries package_id, package_version and package_title beside its own id, so a feature can be
// shown without fetching its package. The package_id and id pair is also what the feature
// operations of the table take to address one.
typedef struct ZindelLauncherCModFeature {
    char id[96];
    char package_id[96];
    char package_version[32];
    char package_title[128];
    char name[128];
    char authors[96];
    ZindelLauncherCModAuthor author_links[8];
    int32_t author_count;
    char description[512];
    char source_label[128];
    char source_url[256];
    char category[96];
    char note[256];
    int32_t enabled;
    int32_t option_count;
    int32_t note_is_warning;
    int32_t camera_controls;
    int32_t lockable;
    int32_t stability; /* 0 regular, 1 experimental, 2 developer build only */
    int32_t show_in_quick_mods;
    int32_t reserved;
} ZindelLauncherCModFeature;

// One record serves both package options and feature options; get_package_option and
// get_feature_option fill the same type. Value and default travel as text whatever the type is,
// and the set_ operations take the new value as text too.
typedef struct ZindelLauncherCModOption {
    char id[96];
    char label[128];
    char tooltip[512];
    char group[96];
    char value[128];
    char default_value[128];
    int32_t type; /* 0 boolean, 1 choice, 2 number, 3 text, 4 binding */
    // The six texts and type end at byte 1092, so the compiler leaves four bytes of padding to
    // bring this 64-bit field to 1096. A new 32-bit field before it would land in that gap and
    // leave the size unchanged, which only an offset assertion can reveal.
    int64_t min;
    int64_t max;
    int64_t step;
    int32_t choice_count;
    int32_t disabled;
    int32_t slider;
    int32_t accept_wheel;
    int64_t scale;
} ZindelLauncherCModOption;

// Its only text after a number is kind: required and verified take bytes 2272 to 2279, kind starts
// at 2280, and content_import closes the record at 2348. Moving kind up to the other texts would
// break both offset assertions.
typedef struct ZindelLauncherCModResource {
    char id[96];
    char label[128];
    char description[512];
    char path[1024];
    char status[256];
    char patterns[128];
    char filter_label[128];
    int32_t required;
    int32_t verified;
    char kind[64];
    int32_t content_import;
} ZindelLauncherCModResource;

// Filled by two operations, get_validation_item for one feature and get_load_error for the
// provider as a whole. The leading severity puts subject at offset 4.
typedef struct ZindelLauncherCModIssue {
    int32_t severity; /* 2 error, else a warning */
    char subject[192];
    char message[512];
    char related_package[96];
    char related_feature[96];
} ZindelLauncherCModIssue;

typedef struct ZindelLauncherCModChoice {
    char value[128];
    char label[128];
} ZindelLauncherCModChoice;

// Goes both ways across the boundary: get_version fills one, and select_version takes a pointer to
// one instead of a version text, unlike remove_package.
typedef struct ZindelLauncherCModVersion {
    char label[32];
    int32_t current;
    int32_t reserved;
} ZindelLauncherCModVersion;

// Returns an int to the provider that calls it, while the import callback below returns nothing.
// The two types are therefore not interchangeable, although their parameters have the same types.
typedef int (*ZindelLauncherCModProgressFn)(void* cookie, const char* message, float fraction);
typedef void (*ZindelLauncherCImportProgressFn)(void* cookie, const char* status, float fraction);

/* Operations return nonzero on success; counts of 0 or less mean none. */
typedef struct ZindelLauncherCModProvider {
    // Each operation in the table takes this pointer back as its first argument. The progress
    // callbacks get the separate cookie instead, which is passed in beside them.
    void* user;
    int (*package_count)(void* user);
    int (*get_package)(void* user, int index, ZindelLauncherCModPackage* out);
    int (*get_package_option)(void* user, const char* package_id, int index, ZindelLauncherCModOption* out);
    int (*get_package_option_choice)(void* user, const char* package_id, const char* option_id, int index,
                                     ZindelLauncherCModChoice* out);
    int (*version_count)(void* user, const char* package_id);
    int (*get_version)(void* user, const char* package_id, int index, ZindelLauncherCModVersion* out);
    int (*install_package)(void* user, const char* path);
    int (*remove_package)(void* user, const char* package_id, const char* version);
    int (*set_package_enabled)(void* user, const char* package_id, int enabled);
    int (*select_version)(void* user, const char* package_id, const ZindelLauncherCModVersion* version);
    int (*set_package_option)(void* user, const char* package_id, const char* option_id, const char* value);
    int (*commit)(void* user, const char* content_path);
    const char* (*last_error)(void* user);
    int (*feature_count)(void* user);
    int (*get_feature)(void* user, int index, ZindelLauncherCModFeature* out);
    int (*get_feature_option)(void* user, const char* package_id, const char* feature_id, int index,
                              ZindelLauncherCModOption* out);
    int (*get_feature_option_choice)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                                     int index, ZindelLauncherCModChoice* out);
    int (*set_feature_enabled)(void* user, const char* package_id, const char* feature_id, int enabled);
    int (*set_feature_option)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);
    int (*validation_count)(void* user, const char* package_id, const char* feature_id);
    int (*get_validation_item)(void* user, const char* package_id, const char* feature_id, int index,
                               ZindelLauncherCModIssue* out);
    // This and the next member are plain text pointers among the operations. They fill slots 23
    // and 24 and count toward the 30 pointers that the assertion on locked expects.
    const char* package_extension;
    const char* package_filter_label;
    int (*apply_match_mods)(void* user, const char* content_path);
    int (*resource_count)(void* user, const char* package_id, const char* feature_id);
    int (*get_resource)(void* user, const char* package_id, const char* feature_id, int index,
                        ZindelLauncherCModResource* out);
    int (*set_resource_path)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                             const char* path);
    int (*load_error_count)(void* user);
    int (*get_load_error)(void* user, int index, ZindelLauncherCModIssue* out);
    // These two 32-bit fields together take eight bytes. With 8-byte pointers locked sits at 240
    // and prepare at 248, so no padding appears between them and the operations that follow.
    int32_t locked;
    int32_t async_commit;
    int (*prepare)(void* user, const char* content_path);
    const void* (*plan_token)(void* user);
    int (*set_feature_quick)(void* user, const char* package_id, const char* feature_id, int show);
    int (*commit_with_progress)(void* user, const char* content_path, ZindelLauncherCModProgressFn progress,
                                void* cookie);
    // Reports failure through the caller's error buffer of error_size bytes, in addition to the
    // result, so its text need not pass through last_error.
    int (*import_content)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                          const char* path, const char* content_path, ZindelLauncherCImportProgressFn progress,
                          void* cookie, char* error, int error_size);
    /* The netplay hand-off drops the user's mods before a match it starts. */
    int (*clear_mods_for_match)(void* user, const char* content_path);
} ZindelLauncherCModProvider;

#ifdef __cplusplus
}

// The records cross into code built elsewhere: their sizes and the offsets
// after padding are part of the contract.
static_assert(sizeof(ZindelLauncherCModAuthor) == 320, "author record width");
// A failed assertion here means the layout changed, and code built against the old one would read
// the wrong bytes. Undo the change to the record; do not adjust the number.
static_assert(sizeof(ZindelLauncherCModPackage) == 4148, "package record width");
static_assert(offsetof(ZindelLauncherCModPackage, author_count) == 2912, "package author_count");
static_assert(offsetof(ZindelLauncherCModPackage, enabled) == 4132, "package enabled");
static_assert(sizeof(ZindelLauncherCModFeature) == 4420, "feature record width");
static_assert(offsetof(ZindelLauncherCModFeature, author_count) == 3136, "feature author_count");
static_assert(offsetof(ZindelLauncherCModFeature, enabled) == 4388, "feature enabled");
static_assert(offsetof(ZindelLauncherCModFeature, reserved) == 4416, "feature last field");
static_assert(offsetof(ZindelLauncherCModOption, type) == 1088, "option type");
// Holds where 64-bit integers align to eight bytes: 1088 + 4 for type gives 1092, rounded up to
// 1096.
static_assert(offsetof(ZindelLauncherCModOption, min) == 1096, "option 64-bit fields are 8-aligned");
static_assert(offsetof(ZindelLauncherCModOption, choice_count) == 1120, "option choice_count");
static_assert(offsetof(ZindelLauncherCModOption, scale) == 1136, "option scale");
static_assert(sizeof(ZindelLauncherCModOption) == 1144, "option record width");
static_assert(offsetof(ZindelLauncherCModResource, required) == 2272, "resource required");
static_assert(offsetof(ZindelLauncherCModResource, kind) == 2280, "resource kind");
static_assert(sizeof(ZindelLauncherCModResource) == 2348, "resource record width");
static_assert(offsetof(ZindelLauncherCModIssue, subject) == 4, "issue subject");
static_assert(sizeof(ZindelLauncherCModIssue) == 900, "issue record width");
static_assert(sizeof(ZindelLauncherCModChoice) == 256, "choice record width");
static_assert(sizeof(ZindelLauncherCModVersion) == 40, "version record width");
// Counts in pointers and not bytes, so it holds for both 4-byte and 8-byte pointers. Inserting,
// removing or reordering across this point shifts the slots that a provider has already filled.
static_assert(offsetof(ZindelLauncherCModProvider, locked) == 30 * sizeof(void*), "provider flags follow slot 30");

// A provider is trusted with nothing: after a get_ call filled a record,
// every text field is cut to its width before the launcher reads it.
template <size_t N>
inline void mod_text_terminate(char (&text)[N]) {
    // N comes from the array's own type, so a plain pointer does not compile and no width is
    // passed by hand. For id[96] this writes text[95]: a shorter text keeps its content, and one
    // that fills all 96 bytes loses its last character.
    text[N - 1] = '\0';
}
// The overloads share one name and are picked by the record's type. Overloads and templates need
// C++ linkage, so they stand after the extern "C" block is closed.
inline void mod_record_terminate(ZindelLauncherCModAuthor* r) {
    mod_text_terminate(r->name);
    mod_text_terminate(r->url);
}
// Lists the text fields by hand, so a char array added to the record needs a line here too;
// nothing in the compiler will ask for it.
inline void mod_record_terminate(ZindelLauncherCModPackage* r) {
    mod_text_terminate(r->id);
    mod_text_terminate(r->version);
    mod_text_terminate(r->title);
    mod_text_terminate(r->authors);
    // Walks all eight entries whatever author_count says, so a wrong count cannot leave an entry
    // without its end.
    for (ZindelLauncherCModAuthor& a : r->author_links) mod_record_terminate(&a);
    mod_text_terminate(r->description);
    mod_text_terminate(r->license);
    mod_text_terminate(r->source_label);
    mod_text_terminate(r->source_url);
    mod_text_terminate(r->problem);
}
inline void mod_record_terminate(ZindelLauncherCModFeature* r) {
    mod_text_terminate(r->id);
    mod_text_terminate(r->package_id);
    mod_text_terminate(r->package_version);
    mod_text_terminate(r->package_title);
    mod_text_terminate(r->name);
    mod_text_terminate(r->authors);
    for (ZindelLauncherCModAuthor& a : r->author_links) mod_record_terminate(&a);
    mod_text_terminate(r->description);
    mod_text_terminate(r->source_label);
    mod_text_terminate(r->source_url);
    mod_text_terminate(r->category);
    mod_text_terminate(r->note);
}
// Touches the six texts only. The type, range and count numbers pass through as the provider set
// them and need their own checks where they are used.
inline void mod_record_terminate(ZindelLauncherCModOption* r) {
    mod_text_terminate(r->id);
    mod_text_terminate(r->label);
    mod_text_terminate(r->tooltip);
    mod_text_terminate(r->group);
    mod_text_terminate(r->value);
    mod_text_terminate(r->default_value);
}
inline void mod_record_terminate(ZindelLauncherCModResource* r) {
    mod_text_terminate(r->id);
    mod_text_terminate(r->label);
    mod_text_terminate(r->description);
    mod_text_terminate(r->path);
    mod_text_terminate(r->status);
    mod_text_terminate(r->patterns);
    mod_text_terminate(r->filter_label);
    mod_text_terminate(r->kind);
}
inline void mod_record_terminate(ZindelLauncherCModIssue* r) {
    mod_text_terminate(r->subject);
    mod_text_terminate(r->message);
    mod_text_terminate(r->related_package);
    mod_text_terminate(r->related_feature);
}
inline void mod_record_terminate(ZindelLauncherCModChoice* r) {
    mod_text_terminate(r->value);
    mod_text_terminate(r->label);
}
inline void mod_record_terminate(ZindelLauncherCModVersion* r) { mod_text_terminate(r->label); }
#endif
