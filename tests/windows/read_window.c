/* Prints where the game's window lies as Windows sees it, so a test on the build machine can
   check it against the screen: the screen, the work area the task bar leaves, the window's
   frame and its client area in screen pixels, and its title in UTF-8:
     screen: X Y W H / work: X Y W H / frame: X Y W H / client: X Y W H / title: TEXT
   Exit code 0 once a visible top-level window whose title starts with "Velmora" was read,
   1 if there is none. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

/* Keeps the first visible top-level window whose title starts with "Velmora". */
static BOOL CALLBACK findGame(HWND window, LPARAM found) {
  wchar_t title[256];
  if (IsWindowVisible(window) && GetWindowTextW(window, title, 256) > 0 &&
      wcsncmp(title, L"Velmora", 7) == 0 && wcscmp(title, L"Velmora") != 0) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

static void printRect(const char* name, RECT r) {
  printf("%s: %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int main(void) {
  /* Pixels, not the coordinates Windows scales for a program that knows no DPI. */
  SetProcessDPIAware();
  HWND game = NULL;
  EnumWindows(findGame, (LPARAM)&game);
  if (!game) return 1;
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work = screen;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame;
  RECT client;
  GetWindowRect(game, &frame);
  GetClientRect(game, &client);
  POINT origin = {0, 0};
  ClientToScreen(game, &origin);
  OffsetRect(&client, origin.x, origin.y);
  wchar_t title[256];
  char utf8[1024];
  GetWindowTextW(game, title, 256);
  WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, NULL, NULL);
  printRect("screen", screen);
  printRect("work", work);
  printRect("frame", frame);
  printRect("client", client);
  printf("title: %s\n", utf8);
  fflush(stdout);
  return 0;
}
