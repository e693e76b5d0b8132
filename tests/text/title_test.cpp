// The window title status line: its fixed pieces, the three flags and their order.
#include <gtest/gtest.h>

#include <string>

#include "sim/state.h"
#include "text/title.h"

namespace {

constexpr const char* kKeys = "  |  SPACE Pause  |  R Reset  |  F11 Fullscreen  |  ESC Exit";

// One title case: how the state is set up and the exact title it must give.
struct TitleCase {
  const char* name;
  int32_t ballCount;
  int32_t lostCount;
  bool maxReached;
  bool gameOver;
  int32_t winner;
  bool paused;
  std::string expected;
};

// A fresh state with the case's counts and flags.
SimState stateFor(const TitleCase& c) {
  SimState state;
  state.balls.assign(static_cast<size_t>(c.ballCount), Ball{});
  state.lostCount = c.lostCount;
  state.maxReached = c.maxReached;
  state.gameOver = c.gameOver;
  state.winner = c.winner;
  state.paused = c.paused;
  return state;
}

TEST(Title, CasesGiveTheirExactText) {
  const TitleCase cases[] = {
      {"start of a game", 4, 0, false, false, 0, false,
       "Velmora  |  Balls: 4/64  |  Lost: 0" + std::string(kKeys)},
      {"cap, game over with window 0, paused", 0, 70, true, true, 0, true,
       "Velmora  |  Balls: 0/64  |  Lost: 70" + std::string(kKeys) +
           "  |  MAX REACHED  |  Fenster 1 gewinnt  |  PAUSED"},
      {"game over with no ball left", 0, 4, false, true, 1, false,
       "Velmora  |  Balls: 0/64  |  Lost: 4" + std::string(kKeys) + "  |  Fenster 2 gewinnt"},
      {"winner 3 is window 4", 0, 12, false, true, 3, false,
       "Velmora  |  Balls: 0/64  |  Lost: 12" + std::string(kKeys) + "  |  Fenster 4 gewinnt"},
      {"pause while over keeps the winner first", 0, 9, false, true, 2, true,
       "Velmora  |  Balls: 0/64  |  Lost: 9" + std::string(kKeys) +
           "  |  Fenster 3 gewinnt  |  PAUSED"},
      {"cap reached, game running, full room", 64, 0, true, false, 0, false,
       "Velmora  |  Balls: 64/64  |  Lost: 0" + std::string(kKeys) + "  |  MAX REACHED"},
      {"paused only; the cap stays 64 below the cap", 37, 105, false, false, 0, true,
       "Velmora  |  Balls: 37/64  |  Lost: 105" + std::string(kKeys) + "  |  PAUSED"},
      {"winner is ignored while the game runs", 5, 1, false, false, 3, false,
       "Velmora  |  Balls: 5/64  |  Lost: 1" + std::string(kKeys)},
  };
  for (const TitleCase& c : cases) {
    EXPECT_EQ(buildTitle(stateFor(c)), c.expected)
        << "case: " << c.name << " (balls " << c.ballCount << ", lost " << c.lostCount
        << ", maxReached " << c.maxReached << ", gameOver " << c.gameOver << ", winner " << c.winner
        << ", paused " << c.paused << ")";
  }
}

TEST(Title, NewStateReadsAsTheStartOfAGame) {
  // The real starting state, not a hand-made one: four balls, nothing lost, no flags.
  const SimState state;
  EXPECT_EQ(buildTitle(state), "Velmora  |  Balls: 4/64  |  Lost: 0" + std::string(kKeys));
}

}  // namespace
