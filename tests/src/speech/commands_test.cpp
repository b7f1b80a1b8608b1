// The speech commands against a recording `spd-say` first on PATH (the real `which` finds it),
// and against a PATH without one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "main/speech/commands.h"
#include "support/child_test_support.h"

namespace {

using namespace velmo::testing;
using Argv = std::vector<std::string>;
using Records = std::vector<Argv>;

class SpeechCommands : public ::testing::Test {
 protected:
  SpeechCommands() {
    ::mkdir((dir_ / "bin").c_str(), 0755);
    ::mkdir((dir_ / "bare").c_str(), 0755);
    // `which` itself, without any spd-say beside it.
    std::filesystem::create_symlink("/usr/bin/which", dir_ / "bare" / "which");
  }
  void install_spd_say() { write_recorder(dir_ / "bin", "spd-say", log()); }
  std::string with_speech() const { return (dir_ / "bin").string() + ":" + bare(); }
  std::string bare() const { return (dir_ / "bare").string(); }
  std::filesystem::path log() const { return dir_ / "log"; }
  Records records() const { return read_records(log()); }
  // Waits for the speaking run (not waited for by the command) to have written its record.
  Records records_after_speaking(std::size_t expected) const {
    eventually([&] { return records().size() >= expected; });
    return records();
  }

  TempDir dir_;
};

TEST_F(SpeechCommands, SpeakCancelsThenSpeaksTheCutText) {
  install_spd_say();
  PathGuard path(with_speech());
  ASSERT_TRUE(velmo::speech::tts_speak(std::string(500, 'a'), "fa-IR", 0.5f));
  ASSERT_TRUE(velmo::speech::tts_speak("-l en --help", std::nullopt, 7.0f));
  ASSERT_TRUE(velmo::speech::tts_speak("  hi  ", "", 1.0f));
  const Records expected{
      {"-C"}, {"-r", "-50", "-l", "fa", "--", std::string(400, 'a')},
      {"-C"}, {"-r", "100", "--", "-l en --help"},
      {"-C"}, {"-r", "0", "-l", "", "--", "  hi  "},
  };
  // Each speaking run may still be writing when the next cancel run starts; compare as a set of
  // runs in the order each pair of them must keep.
  Records got = records_after_speaking(expected.size());
  std::sort(got.begin(), got.end());
  Records want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(records().front(), (Argv{"-C"}));
  EXPECT_TRUE(eventually([] { return zombie_children().empty(); }));
}

TEST_F(SpeechCommands, BlankTextStartsNothing) {
  install_spd_say();
  PathGuard path(with_speech());
  ASSERT_TRUE(velmo::speech::tts_speak(" \n\t \xe3\x80\x80", "fa", 1.0f));
  EXPECT_EQ(records(), Records{});
}

TEST_F(SpeechCommands, WithoutSpdSay) {
  PathGuard path(bare());
  for (const char* text : {"hello", "   "}) {
    auto spoken = velmo::speech::tts_speak(text, std::nullopt, 1.0f);
    ASSERT_FALSE(spoken);
    EXPECT_EQ(spoken.error(), "no tts backend");
  }
  velmo::speech::tts_stop();
  EXPECT_FALSE(velmo::speech::spd_say_available());
  PathGuard no_which(dir_.path().string());  // no `which` either
  EXPECT_FALSE(velmo::speech::spd_say_available());
}

TEST_F(SpeechCommands, StopCancelsWhenPresent) {
  install_spd_say();
  PathGuard path(with_speech());
  velmo::speech::tts_stop();
  EXPECT_EQ(records(), (Records{{"-C"}}));  // waited for: already written
}

TEST_F(SpeechCommands, SpeakingStartFailureIsAnswered) {
  install_spd_say();
  PathGuard path(with_speech());
  auto spoken = velmo::speech::tts_speak(std::string("a\0b", 3), std::nullopt, 1.0f);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error(), "argument contains a NUL byte");
  EXPECT_EQ(records(), (Records{{"-C"}}));  // the cancel run had already happened
}

// A speech program that is no program (a text without "#!") fails with the system's error; it is
// never run through a shell.
TEST_F(SpeechCommands, SpeechProgramThatIsNotAProgram) {
  write_file(dir_ / "bin" / "spd-say", "printf ran >> '" + log().string() + "'\n", 0755);
  PathGuard path(with_speech());
  auto spoken = velmo::speech::tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(spoken);
  EXPECT_EQ(spoken.error(), "spd-say: Exec format error");
  velmo::speech::tts_stop();
  EXPECT_EQ(read_file(log()), "");
}

// Probes once: a program installed after the first answer is not noticed, while speaking and
// stopping probe again each time.
TEST_F(SpeechCommands, AvailabilityIsProbedOncePerProcess) {
  {
    PathGuard path(bare());
    EXPECT_FALSE(velmo::speech::tts_available());
  }
  install_spd_say();
  PathGuard path(with_speech());
  EXPECT_TRUE(velmo::speech::spd_say_available());
  EXPECT_FALSE(velmo::speech::tts_available());
  velmo::speech::tts_stop();
  EXPECT_EQ(records(), (Records{{"-C"}}));
}

}  // namespace
