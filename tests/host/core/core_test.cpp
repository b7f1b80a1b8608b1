/*
 * Calls the host's window-free parts directly and checks what they return: two writers of script
 * string literals, the JSON reader, key helpers, origin attribution, asset decoding, the per-type
 * state store, event names and the page script. Most tests loop over a table of inputs and trace
 * the current row, so a failure names its case. Where a second implementation exists, nlohmann's
 * parser or lib's UTF-8 decoder, the expected result is computed from it rather than written down.
 * The literals of js_string_literal are read back through parse_json, so a fault in the reader can
 * also fail a writer test. The tests share no state and need no order.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "bridge.h"
#include "host/app.h"
#include "host/main_thread.h"
#include "host/script_literal.h"
#include "invoke_key.h"
#include "script_json.h"
#include "unicode/unicode.h"

namespace {

using nlohmann::json;

// Every text a page or a command could hand back; each must come out as one inert literal that
// evaluates to the same string.
TEST(ScriptJson, HostileTextStaysOneInertLiteral) {
  // The NUL case passes its length, 12, because a std::string built from the bare literal would
  // stop at the NUL and test only "nul ".
  const std::string cases[] = {
      "plain",
      "quote \" and backslash \\",
      "</script><script>alert(1)</script>",
      "line\nbreak\rreturn\ttab",
      "\xe2\x80\xa8 line separator \xe2\x80\xa9 paragraph separator",
      std::string("nul \0 inside", 12),
      "<!-- comment --> & amp",
      "\xff\xfe invalid utf-8",
      "persian \xd9\xbe\xd9\x84",
  };
  for (const auto& text : cases) {
    std::string literal = host::js_string_literal(text);
    SCOPED_TRACE(literal);
    // Unsigned, so that a stray byte such as 0xe2 is reported as 226 and not as a negative number.
    // The range leaves no raw newline, tab, DEL or UTF-8 byte; all of them have to arrive escaped.
    for (unsigned char c : literal) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "non-printable or non-ASCII byte " << int(c);
    }
    // An HTML parser ends a script element at "</script>" even inside a quoted string, so quoting
    // alone is not enough: the angle brackets themselves must be gone.
    EXPECT_EQ(literal.find('<'), std::string::npos);
    EXPECT_EQ(literal.find('>'), std::string::npos);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    // Reading the literal back as JSON proves two things at once: it is a single complete value,
    // and its escapes lose nothing of the text.
    json back = host::detail::parse_json(literal);
    ASSERT_TRUE(back.is_string());
    // Bytes that are not UTF-8 cannot survive the round trip. For that case it is enough here that
    // a replacement character appears; how many there must be is checked in
    // BothFormsReplaceBadUtf8AsTheDecoderDoes.
    if (text.find('\xff') == std::string::npos) {
      EXPECT_EQ(back.get<std::string>(), text);
    } else {
      EXPECT_NE(back.get<std::string>().find("\xef\xbf\xbd"), std::string::npos);  // U+FFFD
    }
  }
}

TEST(ScriptLiteral, EscapesWhatCouldBreakOrHideInAScriptString) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"https://app.velmo.ir/app/pelarinth?a=1&b='2'",
       R"("https://app.velmo.ir/app/pelarinth?a=1&b='2'")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("x\0y", 3), R"("x\0y")"},
      {std::string("\0"
                   "1",
                   2),
       R"("\u{0}1")"},  // "\01" would read as an octal escape
      {"\t\r\n", R"("\t\r\n")"},
      {"a b", R"("a b")"},
      {"\u00a0", R"("\u{a0}")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},                // line and paragraph separators
      {"\u200b\u200e\ufeff", R"("\u{200b}\u{200e}\u{feff}")"},  // Cf
      {"\u3000", R"("\u{3000}")"},                              // Zs
      {"e\u0301", R"("e\u{301}")"},                             // Grapheme_Extend
      {"\ue000", R"("\u{e000}")"},                              // Co
      {"\U000e0001", R"("\u{e0001}")"},
      {"\u0378", R"("\u{378}")"},  // unassigned
      {"\u067e\u0644\u0627\u0631\u06cc\u0646\u062b \U0001F600",
       "\"\u067e\u0644\u0627\u0631\u06cc\u0646\u062b \U0001F600\""},
      // Not UTF-8: one replacement character for each maximal invalid subsequence.
      {"a\xffz", "\"a\ufffdz\""},
      {"\xe2\x82z", "\"\ufffdz\""},  // a sequence cut short
      {"\xf0\x9f\x98"
       "1",
       "\"\ufffd1\""},                             // the same before a digit
      {"\xed\xa0\x80", "\"\ufffd\ufffd\ufffd\""},  // a surrogate
      {"\xc0\xaf", "\"\ufffd\ufffd\""},            // an overlong form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::quote_script_string(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

// Both forms read bad UTF-8 alike: one U+FFFD for each maximal invalid subsequence, as lib's
// decoder does.
TEST(ScriptLiteral, BothFormsReplaceBadUtf8AsTheDecoderDoes) {
  // Worked by the rule above: f1 80 could begin a valid sequence, so with 41 after it the pair
  // gives one U+FFFD and then "A", while c0 can begin none, so c0 af gives two.
  const std::string cases[] = {"\xff",         "\xe2\x82",      "\xe2\x82z",        "\xf0\x9f\x98",
                               "\xed\xa0\x80", "\xc0\xaf",      "\xf4\x90\x80\x80", "\xe0\x80\x80",
                               "\xf1\x80\x41", "ok\xc3\xa9\xc3"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::string utf8;
    // Builds the repaired text, the input with its bad bytes already replaced, which serves as the
    // reference for both writers.
    for (char32_t cp : velmo::unicode::decode_utf8_replacing(text))
      velmo::unicode::append_utf8(utf8, cp);
    // Plain quotes around the repaired text suffice only because no case holds a character this
    // writer escapes. A new case with a quote, a backslash or a control character would need
    // another expectation.
    EXPECT_EQ(host::quote_script_string(text), "\"" + utf8 + "\"");
    // This writer escapes all non-ASCII, so its output cannot be compared with the text itself.
    // Instead the raw and the repaired input must give the same literal.
    EXPECT_EQ(host::js_string_literal(text), host::js_string_literal(utf8));
  }
}

// Refusal shows as a discarded value, not as an exception. The depths 300 and 100 lie well to
// either side of the limit; ParseAgreesWithNlohmann pins the exact edge.
TEST(ScriptJson, ParseRefusesBadAndDeepInput) {
  EXPECT_TRUE(host::detail::parse_json("{\"a\":").is_discarded());
  EXPECT_TRUE(host::detail::parse_json("").is_discarded());
  EXPECT_TRUE(
      host::detail::parse_json(std::string(300, '[') + std::string(300, ']')).is_discarded());
  EXPECT_EQ(host::detail::parse_json(std::string(100, '[') + std::string(100, ']')).is_array(),
            true);
  // Brackets inside strings do not count as nesting.
  json s = host::detail::parse_json("\"" + std::string(1000, '[') + "\"");
  // A depth check that merely counted brackets would refuse this string of 1000 of them.
  EXPECT_TRUE(s.is_string());
}

// Within the nesting limit the host accepts exactly the JSON nlohmann accepts, with the same
// values and number types: long plain strings take a shortcut, everything else must not notice.
TEST(ScriptJson, ParseAgreesWithNlohmann) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes that a plain literal would cut the text at. Strings are split
  // after \x1f and \xa9 because the digits that follow would otherwise be taken into the hex
  // escape.
  const std::string cases[] = {
      "{}", "[]", " {\"a\" : [true,false,null, -0, 0, 1.5e3, \"x\\u00e9\\n\"] } ",
      "{\"a\":1,\"a\":2}", "{\"\":\"\"}", "\t\r\n1\n", "\"" + std::string(70000, 'A') + "\"",
      // byte order mark, NUL bytes before and in a value
      "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF\xBB\xBF", "\"a\0b\""s, "\0[1]"s, "[\0]"s,
      // strings: escapes, UTF-8, control characters
      "\"\xc3\xa9\"", "\"\x7f\"", "\"\x01\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
      "[\"\xc0\x80\"]", "[\"\xc3\"]", "\"\\ud83d\\ude00\"", "\"\\x\"", "\"\\u12\"", "\"a\\\"b\"",
      "\"\\\\\"", "\"\\/\"", "\"abc", "\"abc\\",
      // the same past the first eight bytes of a string
      "\"0123456789\x1f"
      "23456789\"",
      "\"0123456789\xc3\xa9"
      "456789\"",
      "\"0123456789\xff\"", "\"0123456789\\\"23456789\"", "[\"0123456789\", \"01234567\"]",
      "\"0123456789",
      // numbers
      "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1e400", "-1e-400", "-0.0", "[0.5E+2,-3e-0]", "01", "-", "1.", ".1",
      "1e", "+1", "[1e5e5]", "[--1]", "[1-]",
      // literals and structure
      "tru", "nulll", "[truefalse]", "[1,]", "{\"a\":1,}", "[,1]", "{,}", "{\"a\"}", "{\"a\":}",
      "{1:2}", "[1 2]", "1 2", "", " "};
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    json ours = host::detail::parse_json(text);
    // With exceptions off nlohmann also returns a discarded value on bad input, so both verdicts
    // can be compared directly.
    json theirs = json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_EQ(ours.is_discarded(), theirs.is_discarded());
    if (ours.is_discarded()) continue;
    // Types are compared on their own because nlohmann treats 1 and 1.0 as equal. The numbers sit
    // on the edges: 18446744073709551615 still fits an unsigned 64-bit integer, and one more has
    // to become a floating-point number.
    EXPECT_EQ(ours.type(), theirs.type());
    // Text comparison also sees what number comparison hides: -0.0 equals 0.0 but is written with
    // its sign.
    EXPECT_EQ(ours.dump(), theirs.dump());
  }
  // The limit is 256 levels of arrays and objects alike.
  auto objects = [](int levels) {
    // objects(2) gives {"a":{"a":1}}: the innermost 1 is a plain value and adds no level.
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "1" + std::string(levels, '}');
  };
  EXPECT_TRUE(host::detail::parse_json(std::string(256, '[') + std::string(256, ']')).is_array());
  EXPECT_TRUE(
      host::detail::parse_json(std::string(257, '[') + std::string(257, ']')).is_discarded());
  EXPECT_TRUE(host::detail::parse_json(objects(256)).is_object());
  EXPECT_TRUE(host::detail::parse_json(objects(257)).is_discarded());
}

// Where the host parts from nlohmann: every text JSON.stringify writes is read (an escaped
// surrogate that is not half of a pair reads as U+FFFD), and nothing may follow the value.
TEST(ScriptJson, ParseTakesWhatJsonStringifyWritesAndNoMore) {
  using namespace std::string_literals;
  const std::string fffd = "\xEF\xBF\xBD", smile = "\xF0\x9F\x98\x80";
  const std::pair<std::string, std::string> strings[] = {
      {R"("\ud83d")", fffd},
      {R"("\udc00")", fffd},
      {R"("\uDBFF")", fffd},
      {R"("\ud83dx")", fffd + "x"},
      {R"("\ud83d\u0041")", fffd + "A"},
      {R"("\ud83d\n")", fffd + "\n"},
      {R"("\ude00\ud83d")", fffd + fffd},
      {R"("\ud83d\ud83d\ude00")", fffd + smile},
      {R"("\uD83D\uDE00")", smile},
      {R"("a\ud83d\\ude00")", "a" + fffd + "\\ude00"},
      {R"("\\ud83d")", "\\ud83d"},  // an escaped backslash, no escape
      {"\"" + std::string(399, 'x') + "\\ud83d\"", std::string(399, 'x') + fffd},
      {"\"0123456789\xc3\xa9\\udfff\"", "0123456789\xc3\xa9" + fffd},
  };
  for (const auto& [text, decoded] : strings) {
    SCOPED_TRACE(text);
    json value = host::detail::parse_json(text);
    ASSERT_TRUE(value.is_string());
    EXPECT_EQ(value.get<std::string>(), decoded);
  }
  json object = host::detail::parse_json(R"({"\ud800":["\udbff\udfff","\udfff"]})");
  ASSERT_TRUE(object.is_object());
  EXPECT_EQ(object.dump(), json({{fffd, {"\xF4\x8F\xBF\xBF", fffd}}}).dump());
  // Still refused: what nlohmann refuses around a lone surrogate.
  for (const std::string text :
       {R"("\ud83d)", R"("\ud83d\u00")", R"("\ud83d\x")", "\"\xed\xa0\x80\"",
        R"("\ud83d")"
        "x"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(host::detail::parse_json(text).is_discarded());
  }
  // A NUL byte after the value is a trailing byte like any other, at the end or before more.
  for (const std::string& text : {"[0]\0"s, "[0]\0junk"s, "{}\0"s, "1\0"s, "\"a\"\0 "s, "[0] \0"s,
                                  "[0]\0\"[[[\"]]"s, "[0]\0"s + std::string(300, '['), "[0] x"s}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_TRUE(host::detail::parse_json(text).is_discarded());
  }
}

// The argument counts bytes, and each byte gives two digits, hence 64 characters for 32. A prefix
// one digit short and the empty string must compare unequal: the length counts as well as the
// content.
TEST(InvokeKey, RandomHexAndConstantTimeCompare) {
  std::string a = host::detail::random_hex(32), b = host::detail::random_hex(32);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(host::detail::constant_time_equal(a, a));
  EXPECT_FALSE(host::detail::constant_time_equal(a, b));
  EXPECT_FALSE(host::detail::constant_time_equal(a, a.substr(0, 63)));
  EXPECT_FALSE(host::detail::constant_time_equal(a, ""));
}

TEST(OriginAttribution, LocalOnlyForTheAppLocalOrigin) {
  struct Case {
    const char* url;
    bool attributed;
    bool local;
  } cases[] = {
      {"app://localhost", true, true},
      {"app://localhost/index.html", true, true},
      {"app://other", true, false},
      {"https://localhost", true, false},
      {"https://app.velmo.ir", true, false},
      {"null", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto origin = host::attribute_origin(c.url);
    ASSERT_EQ(origin.has_value(), c.attributed);
    if (!origin) continue;
    EXPECT_EQ(origin->kind == host::RequestOrigin::Kind::Local, c.local);
    if (!c.local) {
      EXPECT_EQ(origin->url.href().rfind(std::string(c.url), 0), 0u);
    }
  }
}

// Compresses `text` the way embedded assets are stored. `size` goes in as the capacity of the
// buffer and comes back as the length written, so the final resize is what drops the unused tail.
std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(EmbeddedAssets, DecodedByExactKeyAndCorruptDataRefused) {
  const std::string page = "<!doctype html>\n<html><body></body></html>\n";
  auto good = brotli(page);
  // The first half of a good stream: it starts validly and fails only by ending early, unlike the
  // junk bytes.
  auto cut = std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2);
  std::vector<std::uint8_t> junk = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
  host::Context ctx;
  ctx.assets = {{"/index.html", good}, {"/cut.html", cut}, {"/junk.html", junk}};
  // Keys are matched as they stand, with the leading slash and in the same case. A missing key and
  // undecodable data give the same nullopt, so a caller never receives part of a page.
  EXPECT_EQ(host::load_asset(ctx, "/index.html"), page);
  EXPECT_EQ(host::load_asset(ctx, "index.html"), std::nullopt);
  EXPECT_EQ(host::load_asset(ctx, "/INDEX.html"), std::nullopt);
  EXPECT_EQ(host::load_asset(ctx, "/cut.html"), std::nullopt);
  EXPECT_EQ(host::load_asset(ctx, "/junk.html"), std::nullopt);
}

TEST(ManagedState, OneValuePerTypeFirstOneStays) {
  struct Slot {
    int value;
  };
  host::StateStore store;
  EXPECT_EQ(store.get<Slot>(), nullptr);
  // A second value of the same type is refused and the stored 1 stays, while an int finds its own
  // place beside the Slot.
  EXPECT_TRUE(store.manage<Slot>(Slot{1}));
  EXPECT_FALSE(store.manage<Slot>(Slot{2}));
  EXPECT_TRUE(store.manage<int>(7));
  ASSERT_NE(store.get<Slot>(), nullptr);
  EXPECT_EQ(store.get<Slot>()->value, 1);
  EXPECT_EQ(*store.get<int>(), 7);
}

TEST(EventNames, Rule) {
  EXPECT_TRUE(host::is_valid_event_name("velmo://update-progress"));
  EXPECT_TRUE(host::is_valid_event_name("a_b-c/d:e9"));
  EXPECT_FALSE(host::is_valid_event_name(""));
  EXPECT_FALSE(host::is_valid_event_name("has space"));
  EXPECT_FALSE(host::is_valid_event_name("quote\""));
  EXPECT_FALSE(host::is_valid_event_name("dot.name"));
}

TEST(PageLibrary, EveryApiScriptCalledWithItsConfiguration) {
  host::App::Impl app;
  // A quote and a closing tag in the key would show up in the output if it were inserted without
  // escaping.
  app.invoke_key = "k\"ey</script>";
  app.context.page_api_scripts = {"(function(c){})", "function(c){}"};
  std::string out = host::page_library_for(app, "main");
  // Each script gets its own parentheses before the call, since a bare function(c){} cannot be
  // called at the start of a statement. The script that already has a pair ends up with two. The
  // two searches cannot match the same place, because the doubled form has "))" before the call.
  EXPECT_NE(out.find("((function(c){}))({"), std::string::npos);
  EXPECT_NE(out.find("(function(c){})({"), std::string::npos);
  EXPECT_EQ(out.find("</script>"), std::string::npos);  // the key went through the escaping path
  EXPECT_NE(out.find("\"label\":\"main\""), std::string::npos);
  // With the page API switched off the result is an empty string, not a script with an empty
  // configuration.
  app.context.config.global_page_api = false;
  EXPECT_EQ(host::page_library_for(app, "main"), "");
}

}  // namespace
