// The start-up failure box of the Windows program.
#include "app/start_failure.h"

#ifdef _WIN32
#include <SDL3/SDL.h>
#include <windows.h>
#endif

void showStartFailure([[maybe_unused]] const std::string& failure) {
#ifdef _WIN32
  constexpr const char* kTitle = "Velmora";
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, failure.c_str(), nullptr)) return;
  // SDL's box tries only the video drivers a hint names, so after SDL_Init failed on a
  // driver that does not exist it has none to show it with; Windows' own box always can.
  const int length = MultiByteToWideChar(CP_UTF8, 0, failure.c_str(), -1, nullptr, 0);
  std::wstring text(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, failure.c_str(), -1, text.data(), length);
  MessageBoxW(nullptr, text.c_str(), L"Velmora", MB_OK | MB_ICONERROR);
#endif
}
