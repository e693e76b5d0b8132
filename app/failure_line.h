// The one line a failed start-up step logs, "STEP failed: REASON": written here for the
// shell and the test bed, and taken apart here for the web entry, which words an empty
// reason for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// A failed step's line in its two parts.
struct FailureLine {
  std::string step;    // the step that failed, as the shell names it: "SDL_Init", ...
  std::string reason;  // why, in the failing call's words; empty when it gave none
};

// "STEP failed: REASON".
std::string failureLine(std::string_view step, std::string_view reason);

// The parts of a line that failureLine wrote, or nothing for any other text. The step ends
// at the first separator, so a reason may quote another failure line.
std::optional<FailureLine> readFailureLine(std::string_view line);
