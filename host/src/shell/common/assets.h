// A page's files carried in the executable, each one Brotli stream, and how a request under
// the page origin is answered from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace norva::shell::common {

struct Asset {
  std::string_view path;  // from the build output's root, with a leading "/"
  std::span<const std::uint8_t> brotli;
};

using AssetTable = std::span<const Asset>;

// The table key a request path or address stands for: query and fragment dropped,
// "" and "/" meaning the page document.
std::string asset_key(std::string_view path);

// Decodes one whole Brotli stream; nullopt when it is corrupt or truncated.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

std::string_view content_type(std::string_view key, std::span<const std::uint8_t> body);

// Every request is answered: an unknown path or an undecodable entry gets the page
// document. Only an unusable page document itself gives nullopt.
std::optional<PageResponse> serve_asset(AssetTable table, std::string_view path);

}  // namespace norva::shell::common
