/* Waits up to 30 s for a message box titled "Velmora", or the title given as the one
   argument (a dialog of any process on this desktop), and prints the text of each of its
   controls, one "text: ..." line each in UTF-8, so a test on the build machine can read what
   the box says. Exit code 0 once a box was read, 1 if none came. */
#include <stdio.h>
#include <windows.h>

/* Prints one control's text and counts it in *printed. */
static BOOL CALLBACK printText(HWND control, LPARAM printed) {
  wchar_t text[1024];
  char utf8[4096];
  if (GetWindowTextW(control, text, 1024) > 0 &&
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) > 0) {
    printf("text: %s\n", utf8);
    ++*(int*)printed;
  }
  return TRUE;
}

int main(int argc, char** argv) {
  const int kTries = 600; /* 50 ms apart */
  wchar_t title[256] = L"Velmora";
  if (argc > 1 && MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, title, 256) == 0) return 1;
  for (int i = 0; i < kTries; ++i) {
    /* NOTE: a dialog exists before its controls do; it is shown once they all are. */
    HWND box = FindWindowW(L"#32770", title);
    if (box && IsWindowVisible(box)) {
      int printed = 0;
      EnumChildWindows(box, printText, (LPARAM)&printed);
      fflush(stdout);
      if (printed > 0) return 0;
    }
    Sleep(50);
  }
  return 1;
}
