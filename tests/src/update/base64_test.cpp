/*
 * Checks the base64 decoder against fixed inputs and against generated data wrapped into lines. It
 * is lenient about padding and blanks but refuses foreign bytes that come before the first "=".
 */
#include <gtest/gtest.h>

#include <string>

#include "support/update_test_key.h"
#include "main/update/base64.h"

namespace {

using velmo::update::decode_base64;

std::string decoded(std::string_view text) {
  auto bytes = decode_base64(text);
  // Keeps a refusal apart from an empty result, which is a valid decoding.
  if (!bytes) return "<refused>";
  return std::string(bytes->begin(), bytes->end());
}

TEST(UpdateBase64, Decodes) {
  // Leftover characters carry 6 bits each: two give one byte, three give two, and one is too few
  // for any. In "TR==" the 12 bits are 01001101, which is "M", and an unused 0001.
  struct Case {
    std::string_view input, expected;
  } cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},  // padding never required
      {"TQ==", "M"},
      {"TQ", "M"},
      {"T", ""},  // one leftover character gives nothing
      {"TWFuT", "Man"},
      {"TWFuTW", "ManM"},
      {"TWFuTWE", "ManMa"},
      {"TWF\r\nu\t T W E", "ManMa"},    // blanks skipped anywhere
      {"TW FuTWFuT WFu", "ManManMan"},  // around whole groups too
      {"TQ==TWFu", "M"},                // the first "=" ends the text
      {"TW=!!!~", "M"},                 // whatever follows it
      {"=TWFu", ""},
      {"+/+/", "\xfb\xff\xbf"},
      {"TR==", "M"},  // leftover bits are not checked
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.input), c.expected) << c.input;
}

TEST(UpdateBase64, RefusesBytesOutsideTheAlphabet) {
  // Includes `-` and `_` from the URL variant, and a vertical tab, which is not among the skipped
  // blanks.
  for (std::string_view input : {"TW-u", "TW_u", "TWFu\x01", "TWF\xc3\xa4", "TW.u", "TWFu\v"}) {
    EXPECT_FALSE(decode_base64(input)) << input;
  }
}

TEST(UpdateBase64, LineBreaksEvery76CharactersDecodeAsWithout) {
  std::string plain;
  // Multiplying by 7 and keeping the low 8 bits reaches every byte value within the first 256
  // steps.
  for (int i = 0; i < 300; ++i) plain.push_back(static_cast<char>(i * 7));
  const std::string encoded = velmo::testing::base64_of(plain);
  std::string wrapped;
  // The 300 bytes encode to 400 characters: five full lines and one of 20.
  for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  EXPECT_EQ(decoded(wrapped), plain);
}

}  // namespace
