// The fixed-function check of a new context, from its version, profile, flags and extensions.
#include "render/gl_check.h"

#include <SDL3/SDL_opengl.h>

#include <cstdio>
#include <cstring>

namespace {

// Whether the space-separated list `extensions` names `wanted` as a whole word.
bool listsExtension(const char* extensions, const char* wanted) {
  const size_t length = std::strlen(wanted);
  for (const char* at = std::strstr(extensions, wanted); at; at = std::strstr(at + 1, wanted)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

GlCheck checkGlContext() {
  GlCheck check;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  check.version = version ? version : "?";
  int major = 0;
  int minor = 0;
  // "4.6 (Compatibility Profile) Mesa 24.0", "3.1 Mesa 22.3": the number comes first.
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
    // Nothing to go by: a context that cannot say its version is taken as it comes.
    check.offersFixedFunction = version != nullptr;
    return check;
  }
  bool offers = true;
  if (major > 3 || (major == 3 && minor >= 2)) {
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (profile & GL_CONTEXT_CORE_PROFILE_BIT) offers = false;
  }
  if (major >= 3) {
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) offers = false;
  }
  if (major == 3 && minor == 1) {
    // NOTE: a 3.1 context without the extension has dropped glGetString(GL_EXTENSIONS) too,
    // so no list counts as no extension.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !listsExtension(extensions, "GL_ARB_compatibility")) offers = false;
  }
  check.offersFixedFunction = offers;
  return check;
}
