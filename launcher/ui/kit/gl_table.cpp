// The launcher's own GL entry points. Looking them up at run time keeps the
// program free of a link-time GL library; the table follows the context that
// is current, since a second launcher run makes a new one.
#include "launcher/ui/kit/gl_table.h"

#include <SDL.h>

namespace {

LauncherGl g_gl;
SDL_GLContext g_for = nullptr;
bool g_ok = false;

template <typename F>
bool look_up(F& slot, const char* name) {
    slot = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

}  // namespace

const LauncherGl* launcher_gl() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current) return nullptr;
    if (current == g_for) return g_ok ? &g_gl : nullptr;
    g_for = current;
    bool ok = look_up(g_gl.GenTextures, "glGenTextures");
    ok = look_up(g_gl.DeleteTextures, "glDeleteTextures") && ok;
    ok = look_up(g_gl.BindTexture, "glBindTexture") && ok;
    ok = look_up(g_gl.TexParameteri, "glTexParameteri") && ok;
    ok = look_up(g_gl.TexImage2D, "glTexImage2D") && ok;
    ok = look_up(g_gl.GetTexImage, "glGetTexImage") && ok;
    ok = look_up(g_gl.PixelStorei, "glPixelStorei") && ok;
    ok = look_up(g_gl.GetIntegerv, "glGetIntegerv") && ok;
    ok = look_up(g_gl.ReadPixels, "glReadPixels") && ok;
    ok = look_up(g_gl.ReadBuffer, "glReadBuffer") && ok;
    ok = look_up(g_gl.Viewport, "glViewport") && ok;
    ok = look_up(g_gl.ClearColor, "glClearColor") && ok;
    ok = look_up(g_gl.Clear, "glClear") && ok;
    ok = look_up(g_gl.Finish, "glFinish") && ok;
    g_ok = ok;
    return g_ok ? &g_gl : nullptr;
}
