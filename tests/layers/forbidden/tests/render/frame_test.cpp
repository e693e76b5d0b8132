// Broken on purpose: a test that includes from the benchmarks.
#include "bench/bench_states.h"
