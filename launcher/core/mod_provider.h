/* A host game's mod provider: a table of operations whose first member is the
 * provider's context, and the records that cross it. Any operation may be
 * null; the launcher tests each before calling it and zero-fills every record
 * it hands to a get_ operation. This game has no provider. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the C interface between the launcher and a mod provider: fixed-size records and a table
   of function pointers. A caller passes the table's user pointer first, asks for a count, then
   fetches records by index into memory of its own. The records carry their text in char arrays and
   hold no pointers, so nothing in them has to be freed, and they refer to one another by id text.
   Array sizes and member order are part of the binary contract, so both sides must be built from
   the same declarations. */
typedef struct ZindelLauncherCModAuthor {
    char name[64];
    char url[256];
} ZindelLauncherCModAuthor;

/* author_links has room for eight entries, so a reader has to keep its index below 8 as well as
   below author_count. */
typedef struct ZindelLauncherCModPackage {
    char id[96];
    char version[32];
    char title[128];
    char authors[96];
    ZindelLauncherCModAuthor author_links[8];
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

/* A feature is addressed by the pair of package_id and id, the two texts the feature operations
   take. As in a package, author_links ends at eight entries whatever author_count says. */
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
    int32_t stability;  /* 0 regular, 1 experimental, 2 developer build only */
    int32_t show_in_quick_mods;
    int32_t reserved;
} ZindelLauncherCModFeature;

/* The current and default values travel as text for each type, while the limits are integers. The
   texts of a choice are not in the record; they are fetched one at a time by the
   get_..._option_choice operations. */
typedef struct ZindelLauncherCModOption {
    char id[96];
    char label[128];
    char tooltip[512];
    char group[96];
    char value[128];
    char default_value[128];
    int32_t type;  /* 0 boolean, 1 choice, 2 number, 3 text, 4 binding */
    /* The six texts take 1088 bytes and type four more, so where int64_t is aligned to 8 bytes
       four bytes of padding follow and min starts at 1096. */
    int64_t min;
    int64_t max;
    int64_t step;
    int32_t choice_count;
    int32_t disabled;
    int32_t slider;
    int32_t accept_wheel;
    int64_t scale;
} ZindelLauncherCModOption;

/* The netplay code counts a resource as missing when required is set and verified is not, and
   shows label to the user. */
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

/* One record serves two sources: get_validation_item for a package's feature and get_load_error
   for loading. */
typedef struct ZindelLauncherCModIssue {
    int32_t severity;  /* 2 error, else a warning */
    char subject[192];
    char message[512];
    char related_package[96];
    char related_feature[96];
} ZindelLauncherCModIssue;

typedef struct ZindelLauncherCModChoice {
    char value[128];
    char label[128];
} ZindelLauncherCModChoice;

/* select_version takes this whole record, while remove_package takes the version as text. */
typedef struct ZindelLauncherCModVersion {
    char label[32];
    int32_t current;
    int32_t reserved;
} ZindelLauncherCModVersion;

/* The two callback types differ in their return value, int here and void for imports, so one
   function cannot serve as both. */
typedef int (*ZindelLauncherCModProgressFn)(void* cookie, const char* message, float fraction);
typedef void (*ZindelLauncherCImportProgressFn)(void* cookie, const char* status, float fraction);

/* Operations return nonzero on success; counts of 0 or less mean none. */
typedef struct ZindelLauncherCModProvider {
    /* Goes back as the first argument of each function below, so one set of functions can serve
       several provider instances. */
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
    /* Returns text and not a status, so the nonzero-is-success rule does not apply to it. */
    const char* (*last_error)(void* user);
    int (*feature_count)(void* user);
    int (*get_feature)(void* user, int index, ZindelLauncherCModFeature* out);
    int (*get_feature_option)(void* user, const char* package_id, const char* feature_id, int index,
                              ZindelLauncherCModOption* out);
    int (*get_feature_option_choice)(void* user, const char* package_id, const char* feature_id,
                                     const char* option_id, int index, ZindelLauncherCModChoice* out);
    int (*set_feature_enabled)(void* user, const char* package_id, const char* feature_id, int enabled);
    int (*set_feature_option)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);
    int (*validation_count)(void* user, const char* package_id, const char* feature_id);
    int (*get_validation_item)(void* user, const char* package_id, const char* feature_id, int index,
                               ZindelLauncherCModIssue* out);
    /* Plain data between the function pointers; its place in the struct has to stay as fixed as
       theirs. */
    const char* package_extension;
    const char* package_filter_label;
    int (*apply_match_mods)(void* user, const char* content_path);
    int (*resource_count)(void* user, const char* package_id, const char* feature_id);
    /* A return of 0 means that out must not be used; the netplay code skips such an index and goes
       on with the next. */
    int (*get_resource)(void* user, const char* package_id, const char* feature_id, int index,
                        ZindelLauncherCModResource* out);
    int (*set_resource_path)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                             const char* path);
    int (*load_error_count)(void* user);
    int (*get_load_error)(void* user, int index, ZindelLauncherCModIssue* out);
    int32_t locked;
    int32_t async_commit;
    int (*prepare)(void* user, const char* content_path);
    const void* (*plan_token)(void* user);
    int (*set_feature_quick)(void* user, const char* package_id, const char* feature_id, int show);
    int (*commit_with_progress)(void* user, const char* content_path, ZindelLauncherCModProgressFn progress,
                                void* cookie);
    /* Failure text goes into the caller's error buffer, whose capacity is error_size. */
    int (*import_content)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                          const char* path, const char* content_path, ZindelLauncherCImportProgressFn progress,
                          void* cookie, char* error, int error_size);
    /* The netplay hand-off drops the user's mods before a match it starts. */
    int (*clear_mods_for_match)(void* user, const char* content_path);
} ZindelLauncherCModProvider;

#ifdef __cplusplus
}
#endif
