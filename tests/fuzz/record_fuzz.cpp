// The shared record's strict reader. Properties: a text it accepts holds no NUL byte (which is
// neither white space nor allowed raw in a string) and stops accepting once a character follows
// it; the record it gives keeps the rules, and its text form reads back to the same record.
#include "fuzz_check.h"
#include "shared-signin/record.h"
#include "record_reader.h"

namespace {

std::string describe(const velmo::signin::SharedRecord& r) {
  return r.user_id() + " / " + r.refresh_token() + " / " + std::to_string(r.updated_at());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmo::signin::SharedRecord;
  const std::string_view text = fuzz::text_of(data, size);
  std::string why;
  const auto raw = velmo::signin::detail::read_record_text(text, &why);
  const auto record = SharedRecord::parse(text);
  FUZZ_CHECK(!record || raw, "\"" + fuzz::escaped(text) + "\": a record without a raw record");
  if (!raw) return 0;

  FUZZ_CHECK(text.find('\0') == std::string_view::npos,
             "\"" + fuzz::escaped(text) + "\" is read although it holds a NUL byte");
  const std::string followed = std::string(text) + "x";
  FUZZ_CHECK(!velmo::signin::detail::read_record_text(followed),
             "\"" + fuzz::escaped(text) + "\" is still read with a character after it");

  const bool keeps_rules = raw->v == velmo::signin::RECORD_VERSION &&
                           velmo::signin::valid_user_id(raw->user_id) &&
                           velmo::signin::valid_refresh_token(raw->refresh_token);
  FUZZ_CHECK(keeps_rules == record.has_value(), "\"" + fuzz::escaped(text) + "\"");
  if (!record) return 0;
  FUZZ_CHECK(record->user_id() == raw->user_id && record->refresh_token() == raw->refresh_token &&
                 record->updated_at() == raw->updated_at,
             "\"" + fuzz::escaped(text) + "\": " + describe(*record));
  const std::string json = record->to_json();
  const auto again = SharedRecord::parse(json);
  FUZZ_CHECK(again && again->user_id() == record->user_id() &&
                 again->refresh_token() == record->refresh_token() &&
                 again->updated_at() == record->updated_at(),
             "\"" + fuzz::escaped(text) + "\": its text form " + json + " does not read back");
  return 0;
}
