// libFuzzer entry point: every input is a game state and a run of frame times; a broken
// invariant aborts, so libFuzzer keeps the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_case.h"

// Plays one input and aborts at the first broken invariant.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = playFuzzCase(decodeFuzzCase(data, size));
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
