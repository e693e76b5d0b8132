// A stand-in for a carried SDL3: the sonames and symbol names its video drivers would open
// and look up at run time, as strings, beside ones only optional features try.
#include <math.h>

__attribute__((visibility("default"))) const char* const velmoraFakeSdlNames[] = {
    // The drivers' own: in Depends.
    "libXi.so.6",
    "libwayland-client.so.0",
    // Looked up by name; this one is only in libwayland-client 1.20 and later.
    "wl_proxy_marshal_flags",
    // Optional features and libdecor: not in Depends.
    "libGLESv2.so.2",
    "libGL.so.1",
    "libvulkan.so.1",
    "libudev.so.1",
    "libdbus-1.so.3",
    "libX11-xcb.so.1",
    "liburing-ffi.so.2",
    "libpipewire-0.3.so.0",
    "libthai.so.0",
    "libdecor-0.so.0",
    // Its own soname and the libraries it links: dpkg-shlibdeps sees those already.
    VELMORA_FAKE_SDL_SONAME,
    "libm.so.6",
#ifdef VELMORA_FAKE_SDL_ABSENT
    // A driver's library that no package here holds.
    "libvelmora-absent.so.7",
#endif
};

// Links the maths library for real, so that it is among what the library needs.
__attribute__((visibility("default"))) double velmoraFakeSdlCubeRoot(double value) {
  return cbrt(value);
}
