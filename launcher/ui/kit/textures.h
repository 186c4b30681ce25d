// Image files (PNG, JPEG, TGA) decoded with stb_image into RGBA pixels and GL
// textures, with an optional colour key taken from the first pixel.
#pragma once
#include <cstdint>

struct LauncherTexture {
    uint32_t id;  // 0: none
    int32_t width;
    int32_t height;
};

// The most pixels an image may have, whatever it is decoded for.
constexpr int64_t LAUNCHER_IMAGE_MAX_PIXELS = 16777216;

LauncherTexture zui_load_texture(const char* path);
// A negative tolerance keys only the exact colour.
LauncherTexture zui_load_texture_with_key(const char* path, int tolerance);
// A negative tolerance keys nothing.
LauncherTexture zui_load_texture_keyed(const char* path, int tolerance);
void zui_delete_texture(LauncherTexture* t);

// RGBA pixels, or null; images over LAUNCHER_IMAGE_MAX_PIXELS are refused
// from their header, before anything is decoded.
unsigned char* zui_load_image_rgba(const char* path, int* width, int* height);
void zui_free_image(unsigned char* pixels);
