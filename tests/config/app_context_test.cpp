// Identity, icons, the placeholder page and the page-side scripts of the application context.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/app_context.h"

namespace {

// Builds the application context on the first call and hands that one object to the tests below,
// which only read it, so they can run in any order. They hold it against values written out here
// and against files under VELMO_CONFIG_DIR: the embedded page is decompressed and compared with
// its source, the window icon is sampled at chosen pixels, and the icon files are judged by their
// header bytes. Size checks use ASSERT, which leaves the test, wherever later lines index by that
// size.
const host::Context& context() {
  static const host::Context ctx = config::build_app_context();
  return ctx;
}

// Decodes into a fixed 64 KiB buffer, so a page that unpacks to more also yields "<corrupt>".
// `size` goes in as the capacity and comes back as the length written.
std::string brotli_decode(std::span<const std::uint8_t> in) {
  std::string out(64 * 1024, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(in.size(), in.data(), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    return "<corrupt>";
  }
  out.resize(size);
  return out;
}

// A file that can't be opened gives an empty vector, which the callers' minimum-size checks then
// report.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach the
  // sign bit. The caller must make sure that at + 3 is inside the vector.
  return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(AppContext, IdentityAndPackage) {
  const host::Context& ctx = context();
  EXPECT_EQ(ctx.config.product_name, "Velmo-pelarinth");
  EXPECT_EQ(ctx.config.version, "1.0.0");
  EXPECT_EQ(ctx.config.identifier, "io.velmo.desktop.pelarinth");
  EXPECT_TRUE(ctx.config.global_page_api);
  EXPECT_FALSE(ctx.config.gtk_app_id_from_identifier);
  EXPECT_EQ(ctx.config.frontend_dir, "../dist-stub");

  EXPECT_EQ(ctx.package.name, "Velmo-pelarinth");
  EXPECT_EQ(ctx.package.version.major, 1u);
  EXPECT_EQ(ctx.package.version.minor, 0u);
  EXPECT_EQ(ctx.package.version.patch, 0u);
  EXPECT_EQ(ctx.package.version.pre, "");
  EXPECT_EQ(ctx.package.version.build, "");
  EXPECT_EQ(ctx.package.authors, "Velmo");
  EXPECT_EQ(ctx.package.description, "Velmo desktop standalone \xE2\x80\x94 pelarinth");
  // Counts bytes, not characters: the dash takes three bytes in UTF-8, so 36 characters make 38.
  EXPECT_EQ(ctx.package.description.size(), 38u);
  EXPECT_EQ(ctx.package.app_name, "velmo_pelarinth");
  EXPECT_FALSE(ctx.app_icon.has_value());
}

TEST(AppContext, PageApiScriptsAreTheHostLibraryAlone) {
  const host::Context& ctx = context();
  ASSERT_EQ(ctx.page_api_scripts.size(), 1u);
  // Compares addresses, so a copy of the script with equal text would fail.
  EXPECT_EQ(ctx.page_api_scripts[0].data(), host::global_api_script().data());
  EXPECT_EQ(ctx.page_api_scripts[0].size(), host::global_api_script().size());
}

TEST(AppContext, PlaceholderPageIsTheOnlyAsset) {
  const host::Context& ctx = context();
  ASSERT_EQ(ctx.assets.size(), 1u);
  EXPECT_EQ(ctx.assets[0].key, "/index.html");

  const std::string page = brotli_decode(ctx.assets[0].brotli);
  std::ifstream source(VELMO_CONFIG_DIR "/dist-stub/index.html", std::ios::binary);
  const std::string on_disk{std::istreambuf_iterator<char>(source), {}};
  EXPECT_EQ(page, on_disk);
  ASSERT_EQ(page.size(), 472u);
  // As the host serves it: decompressed under its one key, nothing under any other.
  EXPECT_EQ(host::load_asset(ctx, "/index.html"), page);
  // Near misses of the key: the lookup may not add a slash, fold case, trim or fall back to an
  // index page.
  for (const char* other : {"index.html", "/", "", "/index.htm", "/INDEX.HTML", "/index.html/",
                            "//index.html", "/dist-stub/index.html"}) {
    EXPECT_EQ(host::load_asset(ctx, other), std::nullopt) << other;
  }

  // Ten lines: doctype, an eight-line comment, the empty document.
  std::vector<std::string> lines;
  for (size_t at = 0; at < page.size();) {
    size_t nl = page.find('\n', at);
    // Must stop the test: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(nl, std::string::npos) << "last line without a line feed";
    lines.push_back(page.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "<!doctype html>");
  EXPECT_EQ(lines[1], "<!--");
  for (size_t i = 2; i < 8; ++i) {
    EXPECT_FALSE(lines[i].empty());
    // A "--" inside the text could end the HTML comment early or make it malformed.
    EXPECT_EQ(lines[i].find("--"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(lines[8], "-->");
  EXPECT_EQ(lines[9], "<html><body></body></html>");
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(AppContext, DefaultWindowIcon) {
  const host::Icon& icon = context().default_window_icon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto px = [&](unsigned x, unsigned y) {
    // Rows run from the top with four bytes per pixel: (6, 9) starts at (9 * 32 + 6) * 4 = 1176,
    // and (31, 31) ends at byte 4095, the last one.
    const std::uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_EQ(px(x, y)[3], 0) << x << "," << y;
  }
  // The square's rim: opaque dark blue.
  for (auto [x, y] : {std::pair{16u, 2u}, {2u, 16u}, {16u, 30u}}) {
    auto p = px(x, y);
    EXPECT_EQ(p[3], 255);
    EXPECT_GT(p[2], p[0]);
    EXPECT_LT(p[0], 64);
  }
  // The card, left of the silhouette: light.
  auto card = px(6, 9);
  EXPECT_EQ(card[3], 255);
  EXPECT_GT(card[0], 200);
}

TEST(AppContext, BundleIconFiles) {
  const std::vector<std::string>& icons = context().config.bundle_icons;
  const char* names[] = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"};
  // Runs parallel to `names`; 0 marks the ICO file, which holds several sizes.
  const std::uint32_t sizes[] = {32, 128, 256, 512, 0};
  ASSERT_EQ(icons.size(), std::size(names));
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(icons[i]);
    // Where the installed program finds them, under the install prefix; the files are those of the
    // source folder, which the install copies there.
    EXPECT_EQ(icons[i], std::string(VELMO_BUNDLE_ICON_DIR "/") + names[i]);
    EXPECT_EQ(icons[i].front(), '/');
    const std::vector<std::uint8_t> b =
        read_file(std::string(VELMO_CONFIG_DIR "/desktop-icons/") + names[i]);
    if (sizes[i] != 0) {
      // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
      // checksum 4.
      ASSERT_GE(b.size(), 33u);
      EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "\x89PNG\r\n\x1a\n");
      EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
      EXPECT_EQ(be32(b, 16), sizes[i]);
      EXPECT_EQ(be32(b, 20), sizes[i]);
      EXPECT_EQ(b[24], 8);  // bit depth
      EXPECT_EQ(b[25], 6);  // RGBA
    } else {
      ASSERT_GE(b.size(), 6u);
      EXPECT_EQ(b[0] | b[1] << 8, 0);
      EXPECT_EQ(b[2] | b[3] << 8, 1);  // icon
      const int count = b[4] | b[5] << 8;
      // An ICO has a 6-byte header and 16 bytes per directory entry, with numbers stored low byte
      // first. This bound covers the entry reads in the loop.
      ASSERT_GE(b.size(), 6u + 16u * count);
      bool has32 = false, has256 = false;
      for (int e = 0; e < count; ++e) {
        const std::uint8_t* d = &b[6 + 16 * e];
        const std::uint32_t size = d[8] | d[9] << 8 | d[10] << 16 | std::uint32_t{d[11]} << 24;
        const std::uint32_t offset = d[12] | d[13] << 8 | d[14] << 16 | std::uint32_t{d[15]} << 24;
        // Added in 64 bits, as a 32-bit sum could wrap round to a small number and pass.
        EXPECT_LE(std::uint64_t{offset} + size, b.size());
        has32 |= d[0] == 32;
        // The width field is one byte, so the format writes 256 as 0.
        has256 |= d[0] == 0;
      }
      EXPECT_TRUE(has32);
      EXPECT_TRUE(has256);
    }
  }
}

}  // namespace
