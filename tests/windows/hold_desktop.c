/* Keeps Wine's desktop process up for a whole test run. Without a Windows program holding
   it, Wine ends its desktop process with the last program and starts it again for the next
   one, which makes every drawing test wait for it. Runs until it is killed. */
#include <windows.h>

int main(void) {
  GetDesktopWindow();
  Sleep(INFINITE);
  return 0;
}
