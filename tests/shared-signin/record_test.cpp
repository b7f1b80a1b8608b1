// The shared record: its rules, its text form and the strict reader of stored texts.
#include <gtest/gtest.h>

#include <string>

#include "shared-signin/record.h"
#include "record_reader.h"

namespace velmo::signin {
namespace {

// Feeds SharedRecord::create, parse and to_json with accepted and rejected input, and calls
// detail::read_record_text directly to look at its messages. Two tests loop over tables that pair
// an input with the verdict expected for it. The parse table is put together from small text
// fragments, which lets a row differ from a valid record in one place. The tests share only
// constants and can run in any order.
const std::string kToken16 = "abcdefghijklmnop";
const std::string kTok = "tok_en-1.2/3+4=5~abcdef";

// The rows sit on both sides of each length limit: a user id of 64 bytes passes and 65 fails, a
// token of 16 or 4096 bytes passes and 15 or 4097 fails. The row with seven punctuation marks adds
// nine letters to reach exactly 16, so it tests the characters and not the length.
TEST(SharedRecordCreate, AppliesTheByteRules) {
  struct Case {
    std::string user_id, token;
    bool ok;
  };
  const Case cases[] = {
      {std::string(64, 'a'), kToken16, true},
      {"Az09-_", kToken16, true},
      {std::string(65, 'a'), kToken16, false},
      {"", kToken16, false},
      {"a b", kToken16, false},
      {"a.b", kToken16, false},
      {"\xC3\xA9t\xC3\xA9", kToken16, false},  // non-ASCII letters
      {"u", std::string(4096, 'x'), true},
      {"u", "~=/+-._" + std::string(9, 'Z'), true},
      {"u", std::string(15, 'x'), false},
      {"u", std::string(4097, 'x'), false},
      {"u", kToken16 + " ", false},
      {"u", kToken16 + "%", false},
      {"u", kToken16 + ",", false},
      {"u", kToken16 + "\n", false},
      {"u", kToken16 + "\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    auto r = SharedRecord::create(c.user_id, c.token);
    EXPECT_EQ(r.has_value(), c.ok) << c.user_id << " / " << c.token;
    // A rejected row yields no record, so the getters are read only when there is one.
    if (r) {
      EXPECT_EQ(r->v(), 1);
      EXPECT_EQ(r->user_id(), c.user_id);
      EXPECT_EQ(r->refresh_token(), c.token);
    }
  }
}

TEST(SharedRecordCreate, StampsTheWallClock) {
  // The two readings bracket the call. Equality is allowed on both sides because all three can
  // fall in the same millisecond.
  const auto before = now_ms();
  auto r = SharedRecord::create("u1", kToken16);
  const auto after = now_ms();
  ASSERT_TRUE(r);
  EXPECT_GE(r->updated_at(), before);
  EXPECT_LE(r->updated_at(), after);
  // A clock that counted seconds would give roughly 1,700,000,000 here and fail this bound.
  EXPECT_GT(before, 1'600'000'000'000);  // a plausible epoch-milliseconds value
}

TEST(SharedRecordText, IsCompactAndOrdered) {
  auto r = SharedRecord::parse(R"( {"updated_at":-42,"refresh_token":")" + kTok +
                               R"(","x":{"v":2},"user_id":"\u0041b","v":1} )");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->to_json(),
            R"({"v":1,"user_id":"Ab","refresh_token":")" + kTok + R"(","updated_at":-42})");
  // A record read from the array form is written back as an object, so the form it came from is
  // not kept.
  auto from_array = SharedRecord::parse(R"([1,"u",")" + kTok + R"(",0])");
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->to_json(),
            R"({"v":1,"user_id":"u","refresh_token":")" + kTok + R"(","updated_at":0})");
  auto made = SharedRecord::create("u", kTok);
  ASSERT_TRUE(made);
  auto round = SharedRecord::parse(made->to_json());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->to_json(), made->to_json());
}

// Adds the braces and checks nothing, so broken member lists such as one with a trailing comma
// reach the parser unchanged.
std::string obj(const std::string& members) {
  return "{" + members + "}";
}
const std::string kUser = R"("user_id":"u")";
const std::string kTokM = R"("refresh_token":")" + kTok + R"(")";
// The three required members without updated_at. Rows append further members with a leading comma;
// an accepted row that adds no updated_at expects 0.
const std::string kBase = R"("v":1,)" + kUser + "," + kTokM;

// nested(2) gives "[[]]". Inside obj the braces count as one more level, so nested(127) makes a
// text 128 levels deep.
std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(SharedRecordParse, AcceptsExactlyTheStoredForms) {
  struct Case {
    std::string text;
    bool ok;
    long long updated_at = 0;
  };
  const Case cases[] = {
      // object form
      {obj(kBase + R"(,"updated_at":7)"), true, 7},
      {obj(kBase), true, 0},
      {obj(kTokM + R"(,"v":1,)" + kUser), true, 0},
      {obj(kBase + R"(,"updated_at":9223372036854775807)"), true, 9223372036854775807LL},
      {obj(kBase + R"(,"updated_at":-9223372036854775808)"), true, INT64_MIN},
      {obj(kBase + R"(,"updated_at":9223372036854775808)"), false},
      {obj(kBase + R"(,"updated_at":1.0)"), false},
      {obj(kBase + R"(,"updated_at":1e3)"), false},
      {obj(kBase + R"(,"updated_at":null)"), false},
      {obj(kBase + R"(,"updated_at":"7")"), false},
      {obj(R"("v":2,)" + kUser + "," + kTokM), false},
      {obj(R"("v":1.0,)" + kUser + "," + kTokM), false},
      {obj(R"("v":1e0,)" + kUser + "," + kTokM), false},
      {obj(R"("v":-1,)" + kUser + "," + kTokM), false},
      {obj(R"("v":256,)" + kUser + "," + kTokM), false},
      {obj(R"("v":"1",)" + kUser + "," + kTokM), false},
      {obj(R"("v":null,)" + kUser + "," + kTokM), false},
      {obj(R"("v":true,)" + kUser + "," + kTokM), false},
      {obj(kUser + "," + kTokM), false},                // no v
      {obj(R"("v":1,)" + kTokM), false},                // no user_id
      {obj(R"("v":1,)" + kUser), false},                // no refresh_token
      {obj(R"("V":1,)" + kUser + "," + kTokM), false},  // keys are case-sensitive
      {obj(R"("v":1,"user_id":7,)" + kTokM), false},
      {obj(R"("v":1,"user_id":["u"],)" + kTokM), false},
      {obj(R"("v":1,"user_id":"a b",)" + kTokM), false},    // rules apply after parsing
      {obj(R"("v":1,"user_id":"\u0075",)" + kTokM), true},  // escapes are decoded first
      {obj(kBase + R"(,"v":1)"), false},                    // duplicate known member
      {obj(kBase + R"(,"updated_at":1,"updated_at":1)"), false},
      {obj(R"("user_\u0069d":"x",)" + kBase), false},             // duplicate after unescaping
      {obj(kBase + R"(,"x":1,"x":[{"y":null}],"x":"z")"), true},  // unknown members skipped
      {obj(kBase + R"(,"x":18446744073709551616)"), true},
      {obj(kBase + R"(,"x":1e400,"y":[-1E+999])"), true},  // valid JSON beyond a double
      {obj(kBase + R"(,"updated_at":1e400)"), false},
      {obj(kBase + R"(,"x":[1e999,-0,0.5e-7,123456789012345678901234567890])"), true},
      {obj(kBase + R"(,"x":1e400E7)"), false},  // one exponent only, however large the number
      {obj(kBase + R"(,"x":01)"), false},
      {obj(kBase + R"(,"x":1.)"), false},
      {obj(kBase + R"(,"x":.5)"), false},
      {obj(kBase + R"(,"x":+1)"), false},
      {obj(kBase + R"(,"x":-)"), false},
      {obj(kBase + R"(,"x":1e+)"), false},
      {obj(kBase + R"(,"updated_at":-0)"), true, 0},
      {obj(R"("v":-0,)" + kUser + "," + kTokM), false},
      {obj(R"("v":1e400,)" + kUser + "," + kTokM), false},
      // A lone surrogate escape is valid JSON: skipped like any other value, never a valid text
      {obj(kBase + R"(,"x":"\ud800","\udc00y":["\ud800\ud800","\ud83d\ude00"])"), true},
      {obj(kBase + R"(,"x":"\\ud800\udfff\\")"), true},
      {obj(R"("v":1,"user_id":"\udc00",)" + kTokM), false},
      {obj(kBase + R"(,"x":"\ud800)"), false},
      {obj(kBase) + R"(\ud800)", false},
      {obj(kBase + R"(,"nest":)" + nested(127)), true},   // 128 levels in all
      {obj(kBase + R"(,"nest":)" + nested(128)), false},  // 129 levels
      // array form
      {R"([1,"u",")" + kTok + R"("])", true, 0},
      {R"([1,"u",")" + kTok + R"(",5])", true, 5},
      {R"([1,"u"])", false},
      {R"([1,"u",")" + kTok + R"(",5,6])", false},
      {R"([1,"u",")" + kTok + R"(",5,{}])", false},
      {R"([1.0,"u",")" + kTok + R"("])", false},
      {R"([1,["u"],")" + kTok + R"("])", false},
      {R"(["u",1,")" + kTok + R"("])", false},
      {"[]", false},
      // the whole text
      {obj(kBase) + "\n", true},
      {"\r\n\t " + obj(kBase) + " \t\r\n", true},
      {obj(kBase) + "x", false},
      {obj(kBase) + obj(kBase), false},
      {obj(kBase) + "\f", false},
      // A NUL byte is a character like any other: after the value, or inside it, it spoils it.
      {obj(kBase) + std::string("\0", 1), false},
      {obj(kBase) + std::string("\0junk", 5), false},
      {obj(kBase) + std::string(" \0 ", 3), false},
      {obj(kBase + R"(,"x":")" + std::string("\0", 1) + R"(")"), false},
      {obj(kBase + std::string(",\0\"x\":1", 7)), false},
      {obj(kBase + ",\"x\":\"\xFF\""), false},  // not UTF-8
      {"\xEF\xBB\xBF" + obj(kBase), false},
      {"", false},
      {" ", false},
      {"\"u\"", false},
      {"1", false},
      {"true", false},
      {"null", false},
      {obj(kBase + ","), false},
      {obj(kBase + R"(,"x":1,)"), false},
      {obj(kBase + R"(,/*c*/"x":1)"), false},
  };
  for (const auto& c : cases) {
    auto r = SharedRecord::parse(c.text);
    // The deep nesting rows are over 250 characters long, so the failure message shows just the
    // start of the text.
    EXPECT_EQ(r.has_value(), c.ok) << c.text.substr(0, 200);
    // Checking c.ok as well keeps a wrongly accepted row to one failure, since its expected
    // updated_at is only the default.
    if (r && c.ok) {
      EXPECT_EQ(r->updated_at(), c.updated_at) << c.text.substr(0, 200);
    }
  }
}

TEST(SharedRecordParse, MessagesNeverQuoteTheText) {
  // A stored text carries a refresh token; whatever is wrong with it, the reader's message must
  // not repeat it.
  const std::string secret = "Secret-0123456789";
  // Ends inside the open token string, so what a row appends first is still token text until it
  // closes the quote.
  const std::string head = R"({"v":1,"user_id":"u","refresh_token":")";
  const std::string texts[] = {
      head + secret,                    // unterminated string
      head + secret + "\\q\"}",         // bad escape
      head + secret + "\x01\"}",        // control character
      head + secret + "\xC3\"}",        // not UTF-8
      head + secret + "\"} " + secret,  // text after the value
      head + secret + "\"}" + std::string("\0", 1) + secret,
      head + secret + "\",\"updated_at\":" + secret + "}",
      head + secret + "\",\"v\":1}",  // duplicate member
      "[" + secret + "]",
      "\"" + secret + "\"",
  };
  for (const auto& text : texts) {
    // Declared inside the loop so that a message left by the row before cannot satisfy the checks
    // for this one.
    std::string why;
    EXPECT_FALSE(detail::read_record_text(text, &why));
    // An empty message would pass both searches below without proving anything.
    EXPECT_FALSE(why.empty());
    // Looking for a piece from each half of the secret also catches a message that quotes only
    // part of it.
    EXPECT_EQ(why.find("Secret"), std::string::npos) << why;
    EXPECT_EQ(why.find("0123"), std::string::npos) << why;
  }
}

TEST(SharedRecordParse, ReaderNamesWhatItExpected) {
  std::string why;
  EXPECT_FALSE(detail::read_record_text(R"([1,"u"])", &why));
  // Compares with the function's own result, so this check follows a change of its wording; the
  // check for a bare string below is tied to a literal phrase.
  EXPECT_NE(why.find(describe_expected_record(true)), std::string::npos) << why;
  EXPECT_FALSE(detail::read_record_text("\"text\"", &why));
  EXPECT_NE(why.find("struct SharedRecord"), std::string::npos) << why;
}

}  // namespace
}  // namespace velmo::signin
