/*
 * Checks how a tray picture is put together from two layers, a shape and a backdrop. Both are
 * scaled to the side asked for, the shape takes the panel's foreground colour, and it is laid over
 * the backdrop by its alpha. Colours are stored unmultiplied, so a half-clear pixel keeps its full
 * colour.
 */
#include "shell/common/tray_picture.h"

#include <gtest/gtest.h>

namespace norva {
namespace {

using shell::Image;
using shell::common::finished;
using shell::common::resample_rgba;
using shell::common::Rgb;

using Pixels = std::vector<std::uint8_t>;

Image one_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {1, 1, {r, g, b, a}};
}

TEST(TrayPicture, TheShapeGoesOverTheBackdropInThePanelsColour) {
  // Three different channel values, so swapped channels would show.
  const Rgb foreground{200, 100, 0};
  struct Case {
    const char* what;
    Image shape, backdrop;
    Pixels shown;
  };
  // Half over half: the alphas join to 128 + 128 × 127 / 255 = 191.75, so 192. Red is the shape's
  // 200 × 128 divided by that alpha, about 134, and the backdrop's blue keeps the remaining third,
  // 33. Where both layers are clear there is no alpha to divide by, and the pixel is all zeros.
  const Case cases[] = {
      {"opaque shape hides the backdrop",
       one_pixel(9, 9, 9, 255),
       one_pixel(10, 20, 30, 255),
       {200, 100, 0, 255}},
      {"clear shape shows the backdrop",
       one_pixel(9, 9, 9, 0),
       one_pixel(10, 20, 30, 255),
       {10, 20, 30, 255}},
      {"half a shape over an opaque backdrop",
       one_pixel(0, 0, 0, 128),
       one_pixel(0, 0, 100, 255),
       {100, 50, 50, 255}},
      {"half a shape over nothing",
       one_pixel(0, 0, 0, 128),
       one_pixel(0, 0, 100, 0),
       {200, 100, 0, 128}},
      {"half a shape over half a backdrop",
       one_pixel(0, 0, 0, 128),
       one_pixel(0, 0, 100, 128),
       {134, 67, 33, 192}},
      {"no backdrop at all", one_pixel(0, 0, 0, 77), Image{}, {200, 100, 0, 77}},
      {"nothing", one_pixel(0, 0, 0, 0), Image{}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The shape's own colour differs from the foreground in each case and must not reach the
    // result.
    const Image shown = finished({c.shape, c.backdrop}, 1, foreground);
    EXPECT_EQ(shown.width, 1u) << c.what;
    EXPECT_EQ(shown.rgba, c.shown) << c.what;
  }
}

TEST(TrayPicture, ClearPixelsLendNoColourWhenScaled) {
  // Opaque red top-left, clear black elsewhere: scaled down, still red, a quarter covered.
  const Image red_corner{2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  // Alpha is 255 / 4, rounded to 64. Colour is weighted by alpha; a plain average would count the
  // clear black pixels and darken the red to 64 as well.
  EXPECT_EQ(resample_rgba(red_corner, 1).rgba, (Pixels{255, 0, 0, 64}));
  // Upscaling repeats pixels.
  const Image up = resample_rgba(red_corner, 4);
  EXPECT_EQ(Pixels(up.rgba.begin(), up.rgba.begin() + 4), (Pixels{255, 0, 0, 255}));
  // The last four bytes are the bottom-right pixel, which comes from a clear one.
  EXPECT_EQ(Pixels(up.rgba.end() - 4, up.rgba.end()), (Pixels{0, 0, 0, 0}));
  // Nothing to scale: a clear square of the side asked for.
  EXPECT_EQ(resample_rgba(Image{}, 2).rgba, Pixels(16, 0));
}

TEST(TrayPicture, ShapeAndBackdropAreScaledToTheSideAsked) {
  // The shape's left column over an opaque blue square.
  const Image shape{2, 2, {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0}};
  const Image blue{1, 1, {0, 0, 255, 255}};
  const Rgb white{255, 255, 255};
  // The single blue pixel is enlarged to 2 × 2 before the layers meet.
  EXPECT_EQ(finished({shape, blue}, 2, white).rgba,
            (Pixels{255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255}));
  // Half white, half blue.
  EXPECT_EQ(finished({shape, blue}, 1, white).rgba, (Pixels{128, 128, 255, 255}));
}

}  // namespace
}  // namespace norva
