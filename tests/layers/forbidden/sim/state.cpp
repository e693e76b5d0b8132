// Breaks the layers: SDL in the simulation.
#include <SDL3/SDL.h>
#include <cmath>
