// Writes Velmora's PNG icons: draw_icons THEME_DIR writes THEME_DIR/NxN/apps/velmora.png for
// each desktop size (scripts/icons.sh runs it); draw_icons --web DIR writes the web app's
// icons, 192 and 512 pixels and a maskable 512, which the web build draws at build time.
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/icon/icon_scene.h"

namespace {

constexpr int32_t kIconSides[] = {48, 128, 256};  // pixels
constexpr int32_t kWebSides[] = {192, 512};       // pixels: what an installable page needs
constexpr int32_t kMaskableSide = 512;            // pixels
// A maskable icon may be cut to any shape that keeps the centred circle of 80 % of its side:
// the artwork's square goes inside that circle, its diagonal the circle's diameter.
constexpr float kSafeZoneDiameter = 0.8f;  // of the side
// The page's background (#101014), under the maskable icon's artwork.
constexpr uint8_t kPageBackground[3] = {0x10, 0x10, 0x14};

bool writePng(const std::filesystem::path& path, const IconImage& icon) {
  if (!stbi_write_png(path.string().c_str(), icon.side, icon.side, 4, icon.rgba.data(),
                      4 * icon.side)) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("wrote %s\n", path.string().c_str());
  return true;
}

// The artwork, smaller, over the page's background, wholly inside the safe zone.
IconImage maskableIcon() {
  const int32_t artSide =
      static_cast<int32_t>(std::floor(kMaskableSide * kSafeZoneDiameter / std::sqrt(2.0f)));
  const IconImage art = drawIcon(artSide);
  IconImage icon;
  icon.side = kMaskableSide;
  icon.rgba.resize(static_cast<size_t>(4 * kMaskableSide * kMaskableSide));
  const int32_t offset = (kMaskableSide - artSide) / 2;
  for (int32_t y = 0; y < kMaskableSide; ++y) {
    for (int32_t x = 0; x < kMaskableSide; ++x) {
      uint8_t* out = &icon.rgba[static_cast<size_t>(4 * (y * kMaskableSide + x))];
      const bool inArt = x >= offset && x < offset + artSide && y >= offset && y < offset + artSide;
      const uint8_t* source = inArt ? art.at(x - offset, y - offset) : nullptr;
      const int32_t alpha = source ? source[3] : 0;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t over = source ? source[c] : 0;
        out[c] =
            static_cast<uint8_t>((over * alpha + kPageBackground[c] * (255 - alpha) + 127) / 255);
      }
      out[3] = 255;
    }
  }
  return icon;
}

bool writeThemeIcons(const std::filesystem::path& theme) {
  bool written = true;
  for (int32_t side : kIconSides) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::filesystem::path folder = theme / size / "apps";
    std::filesystem::create_directories(folder);
    written = writePng(folder / "velmora.png", drawIcon(side)) && written;
  }
  return written;
}

bool writeWebIcons(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool written = true;
  for (int32_t side : kWebSides) {
    written =
        writePng(folder / ("icon-" + std::to_string(side) + ".png"), drawIcon(side)) && written;
  }
  return writePng(folder / "icon-maskable-512.png", maskableIcon()) && written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc == 3 && std::strcmp(argv[1], "--web") == 0;
  if (argc != 2 && !web) {
    std::fprintf(stderr, "usage: %s THEME_DIR | --web DIR\n", argv[0]);
    return 2;
  }
  BedWindow canvas;
  std::string error;
  if (!openIconCanvas(canvas, error)) {
    std::fprintf(stderr, "no offscreen GL context: %s\n", error.c_str());
    return 1;
  }
  const bool written = web ? writeWebIcons(argv[2]) : writeThemeIcons(argv[1]);
  closeIconCanvas(canvas);
  return written ? 0 : 1;
}
