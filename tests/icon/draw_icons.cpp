// Writes Velmora's PNG icons into a hicolor theme folder: draw_icons THEME_DIR writes
// THEME_DIR/NxN/apps/velmora.png for each size. scripts/icons.sh runs it.
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/icon/icon_scene.h"

namespace {

// No side may exceed kIconLargestSide: drawIcon renders at four times the side, so 256 already
// fills the 1024-pixel square canvas.
constexpr int32_t kIconSides[] = {48, 128, 256};  // pixels

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s THEME_DIR\n", argv[0]);
    return 2;
  }
  BedWindow canvas;
  std::string error;
  // drawIcon issues GL calls straight away, so the context must be open before the loop and stay
  // open until its end.
  if (!openIconCanvas(canvas, error)) {
    std::fprintf(stderr, "no offscreen GL context: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  for (int32_t side : kIconSides) {
    const IconImage icon = drawIcon(side);
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / size / "apps";
    // stbi_write_png does not create folders; on a rerun the existing ones are accepted.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "velmora.png").string();
    // Rows are packed RGBA, so the stride is 4 * side bytes, 192 for side 48.
    if (!stbi_write_png(path.c_str(), side, side, 4, icon.rgba.data(), 4 * side)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      // One failed size makes the exit status 1, but the remaining sizes are still tried.
      status = 1;
      continue;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  closeIconCanvas(canvas);
  return status;
}
