/*
 * Checks the Unicode helpers against fixed tables: UTF-8 validation, decoding and encoding,
 * trimming, lower-casing and code point properties. Text cases are mostly spelled as raw bytes, so
 * the expected result is exact down to the encoding. The tests share no state and can run in any
 * order.
 */
#include "unicode/unicode.h"

#include <gtest/gtest.h>

namespace {

TEST(Unicode, Utf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", true},  // سلام
      {"\xF0\x9F\x98\x80", true},                  // U+1F600
      {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF
      {"\xC0\xAF", false},                         // overlong "/"
      {"\xE0\x80\xAF", false},                     // overlong, three bytes
      {"\xED\xA0\x80", false},                     // surrogate U+D800
      {"\xF4\x90\x80\x80", false},                 // past U+10FFFF
      {"\x80", false},                             // stray continuation
      {"a\xE2\x82", false},                        // truncated at the end
      {"\xE2\x28\xA1", false},                     // bad continuation
      {std::string("a\0b", 3), true},              // NUL is a scalar
  };
  for (const auto& c : cases) {
    // The validator and the decoder must give the same verdict on a row, so a caller may rely on
    // either one. PrintToString escapes the bytes, since a failing row may not be printable text.
    EXPECT_EQ(velmo::unicode::is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(velmo::unicode::decode_utf8(c.bytes).has_value(), c.valid)
        << testing::PrintToString(c.bytes);
  }
}

TEST(Unicode, DecodeAndEncodeRoundTrip) {
  // Both sides of each change in encoded length: 0x7F is the last one-byte scalar and 0x80 the
  // first of two bytes, 0x7FF and 0x800 straddle two and three, 0xFFFF and 0x10000 three and four.
  // 0x10FFFF is the last scalar.
  const std::u32string scalars = {U'a', 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  std::string bytes;
  for (char32_t cp : scalars) velmo::unicode::append_utf8(bytes, cp);
  auto decoded = velmo::unicode::decode_utf8(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(std::u32string(decoded->begin(), decoded->end()), scalars);

  // Values that are not scalars append nothing: the two ends of the surrogate range and the first
  // value past the last scalar.
  std::string none;
  velmo::unicode::append_utf8(none, 0xD800);
  velmo::unicode::append_utf8(none, 0xDFFF);
  velmo::unicode::append_utf8(none, 0x110000);
  EXPECT_EQ(none, "");
}

TEST(Unicode, TrimWhiteSpace) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\r\f\v", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},                              // NBSP and ideographic space
      {"\xE2\x80\xA8x\xC2\x85", "x"},                              // line separator, NEL
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // ZWSP is not White_Space
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                          // BOM is not White_Space
      {"\xD8\xB3 ", "\xD8\xB3"},
  };
  for (const auto& c : cases) EXPECT_EQ(velmo::unicode::trim_white_space(c.in), c.out) << c.in;
  EXPECT_TRUE(velmo::unicode::is_white_space(0x2003));
  EXPECT_FALSE(velmo::unicode::is_white_space(0x200B));
}

TEST(Unicode, LowerCase) {
  struct Case {
    std::string in, out;
  };
  // The output can't be sized from the input or mapped one code point at a time: U+0130 grows from
  // two bytes to three, and the same capital sigma gives two different letters depending on its
  // place in the word.
  const Case cases[] = {
      {"", ""},
      {"MiXeD 123", "mixed 123"},
      {"\xC4\xB0", "i\xCC\x87"},  // İ becomes i + combining dot (root locale)
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ -> σας (final sigma)
      {"\xC3\x84\xC3\x96", "\xC3\xA4\xC3\xB6"},                  // ÄÖ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                  // Deseret, outside the BMP
      {"\xD9\x81\xD8\xA7", "\xD9\x81\xD8\xA7"},                  // Arabic script is caseless
      {std::string(300, 'A'), std::string(300, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(velmo::unicode::to_lower(c.in), c.out) << c.in;
}

TEST(Unicode, CategoryAndGraphemeExtend) {
  struct Case {
    char32_t cp;
    std::string_view category;
    bool extend;
  };
  // The extend flag doesn't follow from the category: 0x200D and 0x200C are both Cf, yet just the
  // second extends. An unassigned code point such as 0x0378 reports Cn instead of failing.
  const Case cases[] = {
      {U'A', "Lu", false},   {U'a', "Ll", false},   {U'1', "Nd", false},    {U' ', "Zs", false},
      {0x0007, "Cc", false}, {0x0301, "Mn", true},  {0x200D, "Cf", false},  {0x200C, "Cf", true},
      {0x064B, "Mn", true},  {0x0903, "Mc", false}, {0xFE0F, "Mn", true},   {0x0378, "Cn", false},
      {0xE000, "Co", false}, {0x2028, "Zl", false}, {0x1F600, "So", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::unicode::general_category(c.cp), c.category)
        << std::hex << static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(velmo::unicode::is_grapheme_extend(c.cp), c.extend)
        << std::hex << static_cast<std::uint32_t>(c.cp);
  }
}

}  // namespace
