// A start-up failure shown where its log line is not seen: a Windows program has no
// console, so there the line also appears in a message box.
#pragma once

#include <string>

// On Windows shows `failure` in an error box titled kAppName and returns once it is
// dismissed; elsewhere does nothing, the log line being the whole report.
void showStartFailure(const std::string& failure);
