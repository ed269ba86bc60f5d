// PNG files decoded to the shell's RGBA images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/shell.h"

namespace norva::shell::common {

// Straight-alpha RGBA; nullopt when the file cannot be decoded.
std::optional<Image> decode_png(std::span<const std::uint8_t> png);

}  // namespace norva::shell::common
