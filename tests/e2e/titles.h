// The game's status titles as the end-to-end tests expect to read them, on every desktop.
// The unit table of the title's texts (tests/text/title_test.cpp) keeps its own literals, so
// a change of wording shows there first.
#pragma once

#include <string>

// A new game's title: four balls, none lost, the keys.
inline const std::string kStartTitle =
    "Velmora  |  Balls: 4/64  |  Lost: 0  |  SPACE Pause  |  R Reset  |  F11 Fullscreen  |  "
    "ESC Exit";
// What a paused game's title ends with.
inline const std::string kPausedSuffix = "  |  PAUSED";
// How every status title begins; the window's creation title is "Velmora" alone.
inline const std::string kStatusTitleStart = "Velmora  |";
