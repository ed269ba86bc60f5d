/*
 * Decodes a PNG held in memory through one libspng context, which is freed on every return path;
 * each failing step gives nullopt.
 */
#include "shell/common/png.h"

#include <spng.h>

#include <memory>

namespace norva::shell::common {
namespace {

// Icons are small: anything far larger is a broken build rather than something to allocate
// for.
constexpr std::uint32_t kMaxSide = 4096;

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

std::optional<Image> decode_png(std::span<const std::uint8_t> png) {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
  if (!ctx || png.empty()) return std::nullopt;
  // Set before the header is read, so an oversized image fails there, before its pixel buffer is
  // allocated.
  spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return std::nullopt;

  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;

  Image image{ihdr.width, ihdr.height, std::vector<std::uint8_t>(size)};
  // SPNG_DECODE_TRNS applies transparency stored in a tRNS chunk, which would otherwise be lost
  // and leave those pixels opaque.
  if (spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) !=
      0) {
    return std::nullopt;
  }
  return image;
}

}  // namespace norva::shell::common
