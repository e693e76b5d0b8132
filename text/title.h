// The window title status line.
#pragma once

#include <string>

#include "sim/state.h"

// The status line: counts, key help and the cap, winner and pause flags.
std::string buildTitle(const SimState& state);
