// The few OpenGL calls the launcher makes itself (textures, clears, read-back),
// looked up through SDL_GL_GetProcAddress once a context is current.
#pragma once
#include <cstdint>

using LgEnum = unsigned int;
using LgInt = int;
using LgSizei = int;
using LgUint = unsigned int;
using LgBitfield = unsigned int;
using LgFloat = float;

constexpr LgEnum LG_TEXTURE_2D = 0x0DE1;
constexpr LgEnum LG_UNPACK_ALIGNMENT = 0x0CF5;
constexpr LgEnum LG_PACK_ALIGNMENT = 0x0D05;
constexpr LgEnum LG_TEXTURE_MIN_FILTER = 0x2801;
constexpr LgEnum LG_TEXTURE_MAG_FILTER = 0x2800;
constexpr LgEnum LG_TEXTURE_WRAP_S = 0x2802;
constexpr LgEnum LG_TEXTURE_WRAP_T = 0x2803;
constexpr LgEnum LG_LINEAR = 0x2601;
constexpr LgEnum LG_CLAMP_TO_EDGE = 0x812F;
constexpr LgEnum LG_RGBA = 0x1908;
constexpr LgEnum LG_UNSIGNED_BYTE = 0x1401;
constexpr LgEnum LG_MAX_TEXTURE_SIZE = 0x0D33;
constexpr LgEnum LG_COLOR_BUFFER_BIT = 0x00004000;
constexpr LgEnum LG_BACK = 0x0405;
constexpr LgEnum LG_TEXTURE_BINDING_2D = 0x8069;

struct LauncherGl {
    void (*GenTextures)(LgSizei n, LgUint* textures);
    void (*DeleteTextures)(LgSizei n, const LgUint* textures);
    void (*BindTexture)(LgEnum target, LgUint texture);
    void (*TexParameteri)(LgEnum target, LgEnum pname, LgInt param);
    void (*TexImage2D)(LgEnum target, LgInt level, LgInt internal_format, LgSizei width, LgSizei height, LgInt border,
                       LgEnum format, LgEnum type, const void* pixels);
    void (*GetTexImage)(LgEnum target, LgInt level, LgEnum format, LgEnum type, void* pixels);
    void (*PixelStorei)(LgEnum pname, LgInt param);
    void (*GetIntegerv)(LgEnum pname, LgInt* data);
    void (*ReadPixels)(LgInt x, LgInt y, LgSizei width, LgSizei height, LgEnum format, LgEnum type, void* pixels);
    void (*ReadBuffer)(LgEnum mode);
    void (*Viewport)(LgInt x, LgInt y, LgSizei width, LgSizei height);
    void (*ClearColor)(LgFloat r, LgFloat g, LgFloat b, LgFloat a);
    void (*Clear)(LgBitfield mask);
    void (*Finish)();
};

// The table for the current context, or null when there is none or a call is
// missing. Looked up again whenever the current context changes.
const LauncherGl* launcher_gl();
