// Where tests leave files for a person to look at: the build tree's test-output folder.
#pragma once

#include <string>

// The path of `name` inside the test-output folder.
inline std::string testOutputPath(const std::string& name) {
  return std::string(VELMORA_TEST_OUTPUT_DIR) + "/" + name;
}
