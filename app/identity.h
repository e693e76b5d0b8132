// What the game is called where the user meets it: the window's first title, the start-up
// failure box, and the name and id SDL hands to the desktop.
#pragma once

constexpr const char* kAppName = "Velmora";
constexpr const char* kAppId = "velmora";  // the desktop entry's id: velmora.desktop
