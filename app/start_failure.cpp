// The start-up failure box of the Windows program.
#include "app/start_failure.h"

#ifdef _WIN32
#include <SDL3/SDL.h>
#include <windows.h>

#include "app/identity.h"

namespace {

// UTF-8 text as Windows' wide characters.
std::wstring widened(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

}  // namespace
#endif

void showStartFailure([[maybe_unused]] const std::string& failure) {
#ifdef _WIN32
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kAppName, failure.c_str(), nullptr)) return;
  // SDL's box tries only the video drivers a hint names, so after SDL_Init failed on a
  // driver that does not exist it has none to show it with; Windows' own box always can.
  MessageBoxW(nullptr, widened(failure.c_str()).c_str(), widened(kAppName).c_str(),
              MB_OK | MB_ICONERROR);
#endif
}
