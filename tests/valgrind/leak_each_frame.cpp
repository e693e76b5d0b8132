// Linked only into velmora_leaking_variant, a test build of the game whose calls to
// SDL_GL_SwapWindow are wrapped at link time: every presented frame first loses one block
// allocated on the game's own call path, the kind of leak the valgrind check must catch.
#include <SDL3/SDL.h>

#include <cstdlib>

namespace {
constexpr std::size_t kLostBytesPerFrame = 64;
}  // namespace

extern "C" bool __real_SDL_GL_SwapWindow(SDL_Window* window);

// Loses one block, then presents the frame as the game would.
extern "C" bool __wrap_SDL_GL_SwapWindow(SDL_Window* window) {
  void* lost = std::malloc(kLostBytesPerFrame);
  // NOTE: the empty asm makes the block look used, so the compiler keeps the allocation.
  asm volatile("" : : "r"(lost) : "memory");
  return __real_SDL_GL_SwapWindow(window);
}
