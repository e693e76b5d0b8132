// A program linked without -static, so it imports the MinGW C++ runtime DLLs: the case the
// package's import check must reject.
#include <iostream>
#include <string>

int main(int argc, char**) {
  std::cout << std::string(static_cast<size_t>(argc), '.') << "\n";
  return 0;
}
