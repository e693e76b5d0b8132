// The failed step's line, written and read in one place.
#include "app/failure_line.h"

namespace {

constexpr std::string_view kSeparator = " failed: ";  // between the step and the reason

}  // namespace

std::string failureLine(std::string_view step, std::string_view reason) {
  std::string line(step);
  line += kSeparator;
  line += reason;
  return line;
}

std::optional<FailureLine> readFailureLine(std::string_view line) {
  const size_t separator = line.find(kSeparator);
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  return FailureLine{std::string(line.substr(0, separator)),
                     std::string(line.substr(separator + kSeparator.size()))};
}
