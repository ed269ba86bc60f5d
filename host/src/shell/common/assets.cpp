/*
 * Answers page requests from a table of Brotli-compressed files. A request path is first reduced
 * to a table key, the entry found under that key is decompressed in full, and its type is then
 * chosen from the decoded bytes and the key together. When the lookup or the decoding fails, the
 * same steps run once more for the page document. Nothing is cached, so each request decodes its
 * entry again.
 */
#include "shell/common/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace norva::shell::common {
namespace {

constexpr std::string_view index_key = "/index.html";

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// The cast matters where char is signed: a prefix byte such as 0x89 would otherwise be negative
// and never equal the body's unsigned byte.
bool starts_with_bytes(std::span<const std::uint8_t> body, std::string_view prefix) {
  return body.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), body.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Skips a UTF-8 byte order mark and leading white space, then compares at most 14 lowercased
// bytes, the length of "<!doctype html".
bool looks_like_html(std::span<const std::uint8_t> body) {
  std::size_t i = 0;
  if (starts_with_bytes(body, "\xEF\xBB\xBF")) i = 3;
  while (i < body.size() && std::isspace(body[i])) ++i;
  std::string head;
  for (; i < body.size() && head.size() < 14; ++i) {
    head.push_back(static_cast<char>(std::tolower(body[i])));
  }
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

// The result points into the table's own storage; with duplicate paths the first entry wins.
const Asset* find(AssetTable table, std::string_view key) {
  auto it = std::find_if(table.begin(), table.end(), [&](const Asset& a) { return a.path == key; });
  return it == table.end() ? nullptr : &*it;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::string asset_key(std::string_view path) {
  // Accept a whole address too: drop "scheme://host".
  if (auto scheme_end = path.find("://"); scheme_end != std::string_view::npos) {
    auto after = path.substr(scheme_end + 3);
    auto slash = after.find_first_of("/?#");
    path = slash == std::string_view::npos ? std::string_view{} : after.substr(slash);
  }
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string(index_key);
  std::string key(path);
  if (key.front() != '/') key.insert(key.begin(), '/');
  return key;
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  // A first guess at the decoded size: a 100-byte stream starts with 4096 bytes, a 5000-byte one
  // with 20000. The buffer doubles whenever the decoder asks for more room.
  out.resize(std::max<std::size_t>(stream.size() * 4, 4096));
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    // Worked out afresh on each pass, because the resize below may move the buffer. The decoder
    // itself advances `next_in` and lowers `available_in`, so input carries on where it stopped.
    std::uint8_t* next_out = out.data() + written;
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    written = static_cast<std::size_t>(next_out - out.data());
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not what the table says.
      if (available_in != 0) return std::nullopt;
      out.resize(written);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    // NEEDS_MORE_INPUT with all input consumed is a truncated stream.
    return std::nullopt;
  }
}

// The order decides: font signatures win over the name, and script and style names are settled
// before the body is searched for HTML, so a script that begins with "<html" keeps its type.
std::string_view content_type(std::string_view key, std::span<const std::uint8_t> body) {
  if (starts_with_bytes(body, "wOF2")) return "font/woff2";
  if (starts_with_bytes(body, "wOFF")) return "font/woff";
  if (ends_with_ci(key, ".js") || ends_with_ci(key, ".mjs")) return "text/javascript";
  if (ends_with_ci(key, ".css")) return "text/css";
  if (ends_with_ci(key, ".html") || looks_like_html(body)) return "text/html";
  if (starts_with_bytes(body, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (ends_with_ci(key, ".svg")) return "image/svg+xml";
  if (ends_with_ci(key, ".json") || ends_with_ci(key, ".webmanifest")) return "application/json";
  if (ends_with_ci(key, ".ico")) return "image/x-icon";
  return "application/octet-stream";
}

std::optional<PageResponse> serve_asset(AssetTable table, std::string_view path) {
  const std::string key = asset_key(path);
  if (const Asset* asset = find(table, key)) {
    if (auto body = brotli_decode(asset->brotli)) {
      // Chosen before the body is moved into the response, since the choice reads its bytes.
      auto type = content_type(key, *body);
      return PageResponse{std::move(*body), std::string(type)};
    }
  }
  if (const Asset* index = find(table, index_key)) {
    if (auto body = brotli_decode(index->brotli)) {
      return PageResponse{std::move(*body), "text/html"};
    }
  }
  return std::nullopt;
}

}  // namespace norva::shell::common
