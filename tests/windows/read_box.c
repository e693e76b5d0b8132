/* Waits up to 30 s for a message box titled "Velmora" (a dialog of any process on this
   desktop) and prints the text of each of its controls, one "text: ..." line each in
   UTF-8, so a test on the build machine can read what the box says. Exit code 0 once a box
   was read, 1 if none came. */
#include <stdio.h>
#include <windows.h>

static BOOL CALLBACK printText(HWND control, LPARAM unused) {
  (void)unused;
  wchar_t text[1024];
  char utf8[4096];
  if (GetWindowTextW(control, text, 1024) > 0 &&
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) > 0) {
    printf("text: %s\n", utf8);
  }
  return TRUE;
}

int main(void) {
  const int kTries = 600; /* 50 ms apart */
  for (int i = 0; i < kTries; ++i) {
    HWND box = FindWindowW(L"#32770", L"Velmora");
    if (box) {
      EnumChildWindows(box, printText, 0);
      fflush(stdout);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}
