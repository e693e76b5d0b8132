// The window title status line, rebuilt from the state in every pass.
#include "text/title.h"

#include "text/decimal.h"

namespace {

constexpr const char* kTitleStart = "Velmora  |  Balls: ";
constexpr const char* kTitleLost = "  |  Lost: ";
constexpr const char* kTitleKeys = "  |  SPACE Pause  |  R Reset  |  F11 Fullscreen  |  ESC Exit";
constexpr const char* kTitleCapFlag = "  |  MAX REACHED";
constexpr const char* kTitleWinnerStart = "  |  Fenster ";
constexpr const char* kTitleWinnerEnd = " gewinnt";
constexpr const char* kTitlePausedFlag = "  |  PAUSED";

}  // namespace

// The ten pieces in order: name, counts, key help, then the cap, winner and pause flags.
std::string buildTitle(const SimState& state) {
  std::string title = kTitleStart;
  title += toDecimal(static_cast<int32_t>(state.balls.size()));
  title += "/";
  title += toDecimal(kMaxBalls);
  title += kTitleLost;
  title += toDecimal(state.lostCount);
  title += kTitleKeys;
  // The three flags are independent and always in this order.
  if (state.maxReached) title += kTitleCapFlag;
  if (state.gameOver) {
    title += kTitleWinnerStart;
    title += toDecimal(state.winner + 1);  // windows are shown as 1..4
    title += kTitleWinnerEnd;
  }
  if (state.paused) title += kTitlePausedFlag;
  return title;
}
