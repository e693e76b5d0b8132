// The GL state the whole run keeps: depth test, one positional light with colour material,
// and the light's colours. Set once after the context is made current.
#pragma once

// Turns on the depth test, lighting, light 0, colour material and normalisation, and sets
// light 0's ambient and diffuse colours; each draw function hands this state back.
void setFixedGlState();
