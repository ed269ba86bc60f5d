/*
 * Checks how request paths become decoded assets, on a small table built in memory. The fixture's
 * streams are made by the brotli encoder at run time, and one is cut in half so that it cannot
 * decode. Requests go through serve_asset, which has to ignore the origin, the query and the
 * fragment, find the path, decode the stream and name its content type. A path that is unknown, or
 * whose stream does not decode, is answered with the page document; with no usable page document
 * there is no response.
 */
#include "shell/common/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace norva::shell::common {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  // Goes in as the capacity of the buffer and comes back as the number of bytes written, to which
  // the buffer is then cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, data.size(),
                                    data.data(), &size, out.data()));
  out.resize(size);
  return out;
}

// Bytes that do not compress: a font file is compressed inside already.
std::vector<std::uint8_t> incompressible(std::size_t size) {
  // The signature counts towards `size`; a size below 4 would still return these 4 bytes.
  std::vector<std::uint8_t> data = bytes("wOF2");
  std::uint32_t state = 12345;
  while (data.size() < size) {
    // The fixed seed gives the same bytes on each run. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    data.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return data;
}

const std::string page =
    "<!DOCTYPE html>\n<html lang=\"en\"><body><div id=\"root\"></div></body></html>\n";
const std::string script = "console.log('hi');\n";
const std::string style = "body{margin:0}\n";

struct Fixture : ::testing::Test {
  // Members are initialised in the order they are declared, so the streams have to stay above
  // `corrupt` and `entries`, which are made from them, and `entries` above `table`.
  std::vector<std::uint8_t> page_stream = compress(bytes(page));
  std::vector<std::uint8_t> script_stream = compress(bytes(script));
  std::vector<std::uint8_t> style_stream = compress(bytes(style));
  std::vector<std::uint8_t> font = incompressible(7420);
  std::vector<std::uint8_t> font_stream = compress(font);
  std::vector<std::uint8_t> corrupt = [this] {
    auto c = script_stream;
    c.resize(c.size() / 2);
    return c;
  }();
  std::vector<Asset> entries{
      {"/index.html", page_stream},
      {"/assets/index-DO8gwE_f.js", script_stream},
      {"/assets/index-I4NHmFCN.css", style_stream},
      {"/assets/geist-latin-wght-normal-BgDaEnEv.woff2", font_stream},
      {"/assets/broken-x.js", corrupt},
  };
  AssetTable table{entries};

  // A missing response fails the test here and gives an empty string, leaving `type` as it was, so
  // a caller's comparison fails too instead of reading an empty optional.
  std::string served(std::string_view path, std::string* type = nullptr) {
    auto response = serve_asset(table, path);
    EXPECT_TRUE(response.has_value()) << path;
    if (!response) return {};
    if (type) *type = response->content_type;
    return {response->body.begin(), response->body.end()};
  }
};

TEST_F(Fixture, PageDocumentForRootEmptyAndBareOrigin) {
  for (std::string_view path :
       {"/", "", "norva://localhost", "norva://localhost/", "/index.html", "index.html",
        "/?mode=popup", "/index.html?mode=popup", "index.html?mode=popup#top",
        "norva://localhost/index.html?mode=popup"}) {
    std::string type;
    EXPECT_EQ(served(path, &type), page) << path;
    EXPECT_EQ(type, "text/html") << path;
  }
}

TEST_F(Fixture, TypesOfScriptStyleAndFont) {
  std::string type;
  EXPECT_EQ(served("/assets/index-DO8gwE_f.js?v=1", &type), script);
  EXPECT_EQ(type, "text/javascript");
  EXPECT_EQ(served("/assets/index-I4NHmFCN.css#x", &type), style);
  EXPECT_EQ(type, "text/css");
  auto font_body = serve_asset(table, "/assets/geist-latin-wght-normal-BgDaEnEv.woff2");
  ASSERT_TRUE(font_body.has_value());
  EXPECT_EQ(font_body->body, font);
  EXPECT_EQ(font_body->content_type, "font/woff2");
}

// Near misses such as "/index.htm" and "/INDEX.HTML" show that lookup is exact and case matters.
// The type has to be the page's, even where the path asked for ends in .js.
TEST_F(Fixture, UnknownPathsAndCorruptStreamsGetThePageDocument) {
  for (std::string_view path : {"/assets/index-XXXXXXXX.js", "/nothing/here", "/index.htm",
                                "/INDEX.HTML", "/assets/broken-x.js", "/assets/"}) {
    std::string type;
    EXPECT_EQ(served(path, &type), page) << path;
    EXPECT_EQ(type, "text/html") << path;
  }
}

TEST_F(Fixture, CorruptStreamsDoNotDecode) {
  EXPECT_FALSE(brotli_decode(corrupt).has_value());
  auto trailing = page_stream;
  // One byte after a complete stream is enough to refuse it: the input has to end where the stream
  // does.
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decode(trailing).has_value());
  EXPECT_FALSE(brotli_decode(bytes("not brotli at all, certainly")).has_value());
}

TEST(ServeAsset, NothingToServeWithoutAUsablePageDocument) {
  const auto junk = bytes("\xff\xff\xff\xff");
  const Asset entries[] = {{"/index.html", junk}};
  EXPECT_FALSE(serve_asset(AssetTable{entries}, "/").has_value());
  EXPECT_FALSE(serve_asset(AssetTable{}, "/").has_value());
}

TEST(ContentType, RecognisesFilesByContentOrExtension) {
  struct Case {
    const char* key;
    std::string body;
    const char* expected;
  };
  // Extensions match in either case, and leading spaces or a UTF-8 byte order mark do not hide the
  // markup behind them.
  const Case cases[] = {
      {"/assets/font.bin", "wOF2rest", "font/woff2"},  // signature wins over the name
      {"/x.js", "wOF2", "font/woff2"},
      {"/a.JS", "x", "text/javascript"},
      {"/a.mjs", "x", "text/javascript"},
      {"/a.css", "x", "text/css"},
      {"/page", "  <!doctype HTML><p>", "text/html"},
      {"/page", "\xEF\xBB\xBF<html>", "text/html"},
      {"/logo.svg", "<svg/>", "image/svg+xml"},
      {"/data.bin", "plain", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type(c.key, bytes(c.body)), c.expected) << c.key << " " << c.body;
  }
}

}  // namespace
}  // namespace norva::shell::common
