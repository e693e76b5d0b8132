/* Stands in for an earlier version's uninstaller that fails: exits with code 5 at once and
   touches nothing, whatever its arguments. */
int main(void) {
  return 5;
}
