// Small pictures made in code for the stamping tests, and readers for the
// written outputs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::cli::test {

// A pixel as the outputs hold it: blue, green, red.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;  // a: opacity, as PNG stores it
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Rgb> pixels;  // rows top to bottom
  Rgb at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

using RgbFn = std::function<Rgb(int32_t x, int32_t y)>;
using RgbaFn = std::function<Rgba(int32_t x, int32_t y)>;

// An empty directory of its own for the running test: prefix, the test's
// suite and name and the process id, under the test framework's temporary
// directory. Whatever an earlier run left there is removed first.
std::filesystem::path FreshTestDirectory(const std::string& prefix);

std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);

// 24-bit BMP, bottom row first.
std::vector<uint8_t> MakeBmp24(int32_t w, int32_t h, const RgbFn& fn);
std::vector<uint8_t> MakePngRgba(int32_t w, int32_t h, const RgbaFn& fn);
std::vector<uint8_t> MakeJpeg(int32_t w, int32_t h, int quality, const RgbFn& fn);

// A logo as drawing programs save one: black text on a see-through ground,
// kLogoWidth x kLogoHeight. Bars 10 pixels wide of opaque black in rows
// 8..31, a half see-through black line in rows 32..33, the rest invisible
// white (alpha 0). With `whiteBkgd` the file carries a white bKGD chunk, as
// ImageMagick writes one by default.
inline constexpr int32_t kLogoWidth = 90;
inline constexpr int32_t kLogoHeight = 40;
Rgba BlackLogoPixel(int32_t x, int32_t y);
std::vector<uint8_t> MakeBlackLogoPng(bool whiteBkgd);

// Readers of what vantrel-stamp writes; an empty picture on failure.
Picture ReadBmp32(const std::vector<uint8_t>& bytes);
Picture ReadPng(const std::string& path);
Picture ReadJpeg(const std::vector<uint8_t>& bytes);

}  // namespace vantrel::cli::test
