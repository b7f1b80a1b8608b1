#include "host/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Json;
using host::Payload;
namespace args = host::args;

enum class Kind {
  RequiredString,
  OptionalString,
  OptionalNumber,
  Rate,
  Total,
  OptionalBool,
  Value,
  StringArray
};

// The decoder's outcome as text: "none", the value as JSON, or "error: " and the text.
std::string outcome(Kind kind, const Payload& p) {
  auto show = [](const auto& r) -> std::string {
    if (!r) return "error: " + r.error();
    if constexpr (requires { r->has_value(); }) {
      if (!r->has_value()) return "none";
      return Json(**r).dump();
    } else {
      return Json(*r).dump();
    }
  };
  const char* cmd = "cmd";
  switch (kind) {
    case Kind::RequiredString:
      return show(args::required_string(cmd, p, "k"));
    case Kind::OptionalString:
      return show(args::optional_string(cmd, p, "k"));
    case Kind::OptionalNumber:
      return show(args::optional_number(cmd, p, "k"));
    case Kind::Rate:
      return show(args::rate(cmd, p, "k"));
    case Kind::Total:
      return show(args::optional_unsigned(cmd, p, "k"));
    case Kind::OptionalBool:
      return show(args::optional_bool(cmd, p, "k"));
    case Kind::Value:
      return show(args::optional_value(cmd, p, "k"));
    case Kind::StringArray:
      return show(args::required_string_array(cmd, p, "k"));
  }
  return "";
}

Payload json_payload(const char* text) {
  return Payload{Json::parse(text)};
}

constexpr const char* kRaw = "<raw>";
const std::string kErr = "error: invalid argument `k` of command `cmd`: ";

struct Case {
  const char* payload;  // JSON text, or kRaw for a raw-bytes payload
  std::vector<std::pair<Kind, std::string>> expect;
};

TEST(Args, EveryDecoderOverEveryKindOfValue) {
  using K = Kind;
  const std::string missing = kErr + "missing required key";
  const std::string no_keys = kErr + "missing required key (the payload is not a JSON object)";
  const std::string raw = kErr + "the payload is raw bytes, not a JSON object";
  const std::string not_plain_integer =
      kErr +
      "expected an integer from 0 to 18446744073709551615 written without fraction or "
      "exponent";
  const Case cases[] = {
      {R"({"k":"abc"})",
       {{K::RequiredString, R"("abc")"},
        {K::OptionalString, R"("abc")"},
        {K::OptionalNumber, kErr + "expected a number, got a string"},
        {K::Rate, kErr + "expected a number, got a string"},
        {K::Total, kErr + "expected an unsigned integer, got a string"},
        {K::OptionalBool, kErr + "expected a boolean, got a string"},
        {K::Value, R"("abc")"}}},
      {R"({"k":""})", {{K::RequiredString, R"("")"}, {K::OptionalString, R"("")"}}},
      {R"({"k":null})",
       {{K::RequiredString, kErr + "expected a string, got null"},
        {K::OptionalString, "none"},
        {K::OptionalNumber, "none"},
        {K::Rate, "1.0"},
        {K::Total, "none"},
        {K::OptionalBool, "none"},
        {K::Value, "none"}}},
      {R"({})",
       {{K::RequiredString, missing},
        {K::StringArray, missing},
        {K::OptionalString, "none"},
        {K::OptionalNumber, "none"},
        {K::Rate, "1.0"},
        {K::Total, "none"},
        {K::Value, "none"}}},
      // Keys match exactly: no case folding, no trimming.
      {R"({"K":"x","k ":"y"," k":"z"})",
       {{K::RequiredString, missing}, {K::OptionalString, "none"}}},
      {R"({"k":2})",
       {{K::RequiredString, kErr + "expected a string, got a number"},
        {K::OptionalString, kErr + "expected a string, got a number"},
        {K::OptionalNumber, "2.0"},
        {K::Rate, "2.0"},
        {K::Total, "2"},
        {K::OptionalBool, kErr + "expected a boolean, got a number"}}},
      {R"({"k":-2})",
       {{K::OptionalNumber, "-2.0"},
        {K::Rate, "-2.0"},
        {K::Total, kErr + "expected an unsigned integer, got a negative number"}}},
      {R"({"k":1.5})",
       {{K::OptionalNumber, "1.5"}, {K::Rate, "1.5"}, {K::Total, not_plain_integer}}},
      // A rate is narrowed to a 32-bit float; beyond its range it becomes infinite.
      {R"({"k":0.1})", {{K::OptionalNumber, "0.1"}, {K::Rate, Json(double(0.1f)).dump()}}},
      {R"({"k":1e40})", {{K::OptionalNumber, "1e+40"}, {K::Rate, "null"}}},
      {R"({"k":1.0})", {{K::OptionalNumber, "1.0"}, {K::Total, not_plain_integer}}},
      {R"({"k":1e3})", {{K::OptionalNumber, "1000.0"}, {K::Total, not_plain_integer}}},
      {R"({"k":0})", {{K::Total, "0"}}},
      {R"({"k":18446744073709551615})",
       {{K::Total, "18446744073709551615"}, {K::OptionalNumber, "1.8446744073709552e+19"}}},
      {R"({"k":18446744073709551616})", {{K::Total, not_plain_integer}}},
      {R"({"k":true})",
       {{K::RequiredString, kErr + "expected a string, got a boolean"},
        {K::OptionalNumber, kErr + "expected a number, got a boolean"},
        {K::Rate, kErr + "expected a number, got a boolean"},
        {K::Total, kErr + "expected an unsigned integer, got a boolean"},
        {K::OptionalBool, "true"}}},
      {R"({"k":["a",""]})", {{K::StringArray, R"(["a",""])"}}},
      {R"({"k":[]})", {{K::StringArray, "[]"}}},
      {R"({"k":["a",null]})",
       {{K::StringArray, kErr + "expected an array of strings, got an array with null"}}},
      {R"({"k":"a"})", {{K::StringArray, kErr + "expected an array of strings, got a string"}}},
      {R"({"k":[1]})",
       {{K::StringArray, kErr + "expected an array of strings, got an array with a number"},
        {K::RequiredString, kErr + "expected a string, got an array"},
        {K::OptionalString, kErr + "expected a string, got an array"},
        {K::OptionalNumber, kErr + "expected a number, got an array"},
        {K::Value, "[1]"}}},
      {R"({"k":{"k":1}})",
       {{K::RequiredString, kErr + "expected a string, got an object"},
        {K::Total, kErr + "expected an unsigned integer, got an object"}}},
      // A payload that is not an object has no keys at all.
      {R"(["k"])",
       {{K::RequiredString, no_keys},
        {K::StringArray, no_keys},
        {K::OptionalString, "none"},
        {K::OptionalNumber, "none"},
        {K::Rate, "1.0"},
        {K::Total, "none"}}},
      {R"("k")", {{K::RequiredString, no_keys}, {K::OptionalString, "none"}}},
      {R"(null)", {{K::RequiredString, no_keys}, {K::Rate, "1.0"}}},
      {R"(7)", {{K::RequiredString, no_keys}, {K::OptionalNumber, "none"}}},
      // Raw bytes fail the first keyed argument, optional ones included.
      {kRaw,
       {{K::RequiredString, raw},
        {K::OptionalString, raw},
        {K::OptionalNumber, raw},
        {K::Rate, raw},
        {K::Total, raw},
        {K::OptionalBool, raw},
        {K::Value, raw},
        {K::StringArray, raw}}},
  };
  for (const Case& c : cases) {
    const Payload p =
        c.payload == kRaw ? Payload{std::vector<std::uint8_t>{'{', '}'}} : json_payload(c.payload);
    for (const auto& [kind, expected] : c.expect) {
      SCOPED_TRACE(std::string(c.payload) + " kind " + std::to_string(int(kind)));
      EXPECT_EQ(outcome(kind, p), expected);
    }
  }
}

TEST(Args, RateIsAThirtyTwoBitFloat) {
  auto r = args::rate("tts_speak", json_payload(R"({"rate":2})"), "rate");
  static_assert(std::is_same_v<std::decay_t<decltype(*r)>, float>);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 2.0f);
}

TEST(Args, RequestFormsNameTheCommandAndTheKey) {
  host::Request req;
  req.command = "tts_speak";
  req.payload = json_payload(R"({"text":"hi","rate":"fast"})");
  ASSERT_TRUE(args::required_string(req, "text"));
  auto r = args::rate(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid argument `rate` of command `tts_speak`: expected a number, got a string");
}

TEST(ArgsReader, GivesTheValuesWhileEveryReadSucceeds) {
  host::Request req;
  req.command = "cmd";
  req.payload = json_payload(R"({"s":"abc","n":2,"b":true})");
  args::Reader in(req);
  EXPECT_EQ(in.take(vx::Result<int>(7)), 7);
  EXPECT_EQ(in.required_string("s"), "abc");
  EXPECT_EQ(in.optional_number("n"), 2.0);
  EXPECT_EQ(in.optional_bool("b"), true);
  EXPECT_EQ(in.optional_string("absent"), std::nullopt);
  EXPECT_EQ(in.rate(), 1.0f);
  EXPECT_TRUE(in);
  EXPECT_EQ(in.error(), "");
}

TEST(ArgsReader, KeepsTheFirstFailureAndSkipsTheReadsAfterIt) {
  host::Request req;
  req.command = "cmd";
  req.payload = json_payload(R"({"s":"abc","n":"x","t":"y","v":[1]})");
  const std::string first = args::optional_number(req, "n").error();
  ASSERT_NE(first, args::required_string_array(req, "t").error());

  args::Reader in(req);
  EXPECT_EQ(in.required_string("s"), "abc");
  EXPECT_EQ(in.optional_number("n"), std::nullopt);  // fails: the first failure
  int later_reads = 0;
  // Every later read gives an empty value, whether it would fail or succeed on its own.
  EXPECT_EQ(in.required_string_array("t"), std::vector<std::string>{});
  EXPECT_EQ(in.required_string("s"), "");
  EXPECT_EQ(in.optional_value("v"), std::nullopt);
  EXPECT_EQ(in.take(vx::Result<int>(vx::err("an implicit input failed"))), 0);
  const int skipped = in.read([&] {
    ++later_reads;
    return vx::Result<int>(7);
  });
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(later_reads, 0);
  EXPECT_FALSE(in);
  EXPECT_EQ(in.error(), first);
  EXPECT_EQ(in.error(), "invalid argument `n` of command `cmd`: expected a number, got a string");
}

TEST(ArgsReader, AnImplicitInputCanBeTheFirstFailure) {
  host::Request req;
  req.command = "cmd";
  req.payload = Payload{std::vector<std::uint8_t>{'{', '}'}};  // would fail every keyed read
  args::Reader in(req);
  EXPECT_EQ(in.read([] { return vx::Result<std::string>(vx::err("no window")); }), "");
  EXPECT_EQ(in.required_string("s"), "");
  EXPECT_EQ(in.error(), "no window");
}

}  // namespace
