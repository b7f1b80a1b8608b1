// The path group's commands, run through their request form (payload in, answer out).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "groups/directories.h"
#include "groups/path_commands.h"

namespace {

using host::Json;

// An environment made of `vars` alone, so results do not depend on the machine. The returned
// function owns the map and may outlive the call. A missing name gives nullopt, which differs from
// a variable set to an empty text.
host::detail::Env fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Runs `cmd` with the JSON payload `args`; the answer as JSON text, or "error: " and the text.
std::string run(const std::string& cmd, const char* args, const host::detail::PathContext& ctx) {
  host::Request r;
  // The request carries the full name because argument errors quote it, while the command table
  // lists the short names, which is what the loop compares.
  r.command = "plugin:path|" + cmd;
  r.payload = host::Payload{Json::parse(args)};
  for (const auto& c : host::detail::path_commands()) {
    if (c.name != cmd) continue;
    auto res = c.run(r, ctx);
    // A result is dumped as JSON, so a string keeps its quotes: the path /a is expected as "/a"
    // with them, a boolean as plain true.
    return res ? res->dump() : "error: " + res.error();
  }
  // Matches no expectation, so a misspelled or dropped command fails its row instead of passing
  // unnoticed.
  return "unknown command";
}

struct Case {
  const char* cmd;
  const char* args;
  const char* expect;
};

TEST(PathGroup, PathTexts) {
  // The environment is empty because these commands work on the text and the working directory.
  // The latter, /work/dir, is what resolve starts from when no absolute path is given.
  const host::detail::PathContext ctx{"io.example.app", fake_env({}), "/work/dir"};
  // The same pieces differ by command: join merely strings them together, so "a" and "/b" give
  // a/b, while resolve starts again at each absolute piece, so /x, y, /z, w gives /z/w. In
  // /a//b/./c/../d/ the empty and "." parts vanish and ".." takes c away, leaving /a/b/d/;
  // normalize keeps the final slash, resolve drops it. basename does not strip an extension that
  // is the whole name, so .txt stays.
  const Case cases[] = {
      {"normalize", R"({"path":""})", R"(".")"},
      {"normalize", R"({"path":"/a//b/./c/../d/"})", R"("/a/b/d/")"},
      {"normalize", R"({"path":"/../../a"})", R"("/a")"},
      {"normalize", R"({"path":"a/../../b"})", R"("../b")"},
      {"normalize", R"({"path":"../../x/.."})", R"("../..")"},
      {"normalize", R"({"path":"./"})", R"("./")"},
      {"normalize", R"({"path":"a/.."})", R"(".")"},
      {"normalize", R"({"path":"//"})", R"("/")"},
      {"join", R"({"paths":["/a","b/","../c"]})", R"("/a/c")"},
      {"join", R"({"paths":["","",""]})", R"(".")"},
      {"join", R"({"paths":["a","/b"]})", R"("a/b")"},
      {"join", R"({"paths":[]})", R"(".")"},
      {"resolve", R"({"paths":["a","b/"]})", R"("/work/dir/a/b")"},
      {"resolve", R"({"paths":["/x","y","/z","w"]})", R"("/z/w")"},
      {"resolve", R"({"paths":["/x","../../.."]})", R"("/")"},
      {"resolve", R"({"paths":[]})", R"("/work/dir")"},
      {"dirname", R"({"path":"/a/b/"})", R"("/a")"},
      {"dirname", R"({"path":"/a"})", R"("/")"},
      {"dirname", R"({"path":"a"})", R"(".")"},
      {"dirname", R"({"path":"/"})", R"("/")"},
      {"dirname", R"({"path":"a//b"})", R"("a")"},
      {"dirname", R"({"path":""})", R"(".")"},
      {"basename", R"({"path":"/a/b.txt/"})", R"("b.txt")"},
      {"basename", R"({"path":"/a/b.txt","ext":".txt"})", R"("b")"},
      {"basename", R"({"path":"/a/.txt","ext":".txt"})", R"(".txt")"},
      {"basename", R"({"path":"/a/b.txt","ext":null})", R"("b.txt")"},
      {"basename", R"({"path":"/"})", R"("")"},
      {"extname", R"({"path":"a.tar.gz"})", R"(".gz")"},
      {"extname", R"({"path":"/x.y/.profile"})", R"("")"},
      {"extname", R"({"path":"name."})", R"(".")"},
      {"extname", R"({"path":"dir.d/name"})", R"("")"},
      {"extname", R"({"path":".."})", R"("")"},
      {"is_absolute", R"({"path":"/x"})", "true"},
      {"is_absolute", R"({"path":"x/y"})", "false"},
      {"is_absolute", R"({"path":""})", "false"},
      // Bad arguments are refused with the argument error.
      {"normalize", R"({"path":3})",
       "error: invalid argument `path` of command `plugin:path|normalize`: expected a string, got "
       "a "
       "number"},
      {"join", R"({"paths":"a"})",
       "error: invalid argument `paths` of command `plugin:path|join`: expected an array of "
       "strings, got a string"},
      {"basename", R"({"path":"a","ext":1})",
       "error: invalid argument `ext` of command `plugin:path|basename`: expected a string, got a "
       "number"},
      {"dirname", R"([])",
       "error: invalid argument `path` of command `plugin:path|dirname`: missing required key (the "
       "payload is not a JSON object)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.args);
    EXPECT_EQ(run(c.cmd, c.args, ctx), c.expect);
  }
}

// Supplies a real user-dirs.dirs file, since the user directories are read from the configuration
// directory and the fake environment can only point to it.
class PathDirectories : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("host-dirs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Creates the parent as well. It has to come first, because opening a file for writing does
    // not create its directory.
    std::filesystem::create_directories(dir_ / "cfg");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test reads it. Besides plain entries it holds a relative path, escaped quotes with blanks
    // around the entry, and $HOMEWORK, which must not be read as $HOME followed by more text.
    std::ofstream(dir_ / "cfg/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
           "XDG_MUSIC_DIR=\"/srv/music\"\n"
           "XDG_VIDEOS_DIR=\"relative/ignored\"\n"
           "  XDG_PICTURES_DIR=\"$HOME/My \\\"Pictures\\\"\"  \n"
           "XDG_DOCUMENTS_DIR=\"$HOMEWORK/no\"\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PathDirectories, KindsFollowTheXdgConventions) {
  const std::string cfg = (dir_ / "cfg").string();
  // Each value has a purpose: the slash after HOME and TMPDIR must go, the relative cache path
  // must be passed over, and XDG_DESKTOP_DIR must be used although the file has no such entry.
  const auto full = fake_env({{"HOME", "/home/u/"},
                              {"XDG_CONFIG_HOME", cfg},
                              {"XDG_DATA_HOME", "/d"},
                              {"XDG_CACHE_HOME", "relative/is/ignored"},
                              {"XDG_RUNTIME_DIR", "/run/user/7"},
                              {"XDG_DESKTOP_DIR", "/env/desk"},
                              {"TMPDIR", "/var/tmp/"}});
  // HOME alone, so that the built-in defaults show, for example /home/u/.config.
  const auto bare = fake_env({{"HOME", "/home/u"}});
  const host::detail::PathContext with_vars{"io.example.app", full, "/"};
  const host::detail::PathContext without{"io.example.app", bare, "/"};
  const host::detail::PathContext no_home{"io.example.app", fake_env({}), "/"};
  struct DirCase {
    const host::detail::PathContext* ctx;
    const char* args;
    std::string expect;
  };
  // Video and document end up at the home directory because their entries in the file are
  // unusable. In the bare environment desktop still has a default of its own, /home/u/Desktop,
  // while template has none and gives the home directory. A `path` is joined and then normalized:
  // ../x under /home/u/.local/share becomes /home/u/.local/x. Kinds are accepted as app_data and
  // as AppConfig alike.
  const DirCase cases[] = {
      {&with_vars, R"({"directory":"home"})", R"("/home/u")"},
      {&with_vars, R"({"directory":"config"})", Json(cfg).dump()},
      {&with_vars, R"({"directory":"data"})", R"("/d")"},
      {&with_vars, R"({"directory":"localData"})", R"("/d")"},
      {&with_vars, R"({"directory":"cache"})", R"("/home/u/.cache")"},
      {&with_vars, R"({"directory":"font"})", R"("/d/fonts")"},
      {&with_vars, R"({"directory":"runtime"})", R"("/run/user/7")"},
      {&with_vars, R"({"directory":"temp"})", R"("/var/tmp")"},
      {&with_vars, R"({"directory":"desktop"})", R"("/env/desk")"},
      {&with_vars, R"({"directory":"download"})", R"("/home/u/Downloads")"},
      {&with_vars, R"({"directory":"audio"})", R"("/srv/music")"},
      {&with_vars, R"({"directory":"video"})", R"("/home/u")"},
      {&with_vars, R"({"directory":"picture"})", R"("/home/u/My \"Pictures\"")"},
      {&with_vars, R"({"directory":"document"})", R"("/home/u")"},
      {&with_vars, R"({"directory":"app_data","path":"db/x.sqlite"})",
       R"("/d/io.example.app/db/x.sqlite")"},
      {&with_vars, R"({"directory":"AppConfig"})", Json(cfg + "/io.example.app").dump()},
      {&with_vars, R"({"directory":"app_cache","path":""})", R"("/home/u/.cache/io.example.app")"},
      {&with_vars, R"({"directory":"app_log"})", R"("/home/u/.local/state/io.example.app/logs")"},
      {&without, R"({"directory":"config"})", R"("/home/u/.config")"},
      {&without, R"({"directory":"data","path":"../x"})", R"("/home/u/.local/x")"},
      {&without, R"({"directory":"state"})", R"("/home/u/.local/state")"},
      {&without, R"({"directory":"executable"})", R"("/home/u/.local/bin")"},
      {&without, R"({"directory":"desktop"})", R"("/home/u/Desktop")"},
      {&without, R"({"directory":"template"})", R"("/home/u")"},
      {&without, R"({"directory":"temp"})", R"("/tmp")"},
      {&without, R"({"directory":"runtime"})",
       "error: the runtime directory is unknown: XDG_RUNTIME_DIR is not set"},
      {&no_home, R"({"directory":"cache"})",
       "error: the home directory is unknown: HOME is not set"},
      {&without, R"({"directory":"resource"})",
       "error: the resource directory is not available: this host serves its assets itself"},
      {&without, R"({"directory":"nowhere"})", "error: unknown directory kind `nowhere`"},
      {&without, R"({"directory":3})",
       "error: invalid argument `directory` of command `plugin:path|resolve_directory`: expected "
       "a string, got a number"},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run("resolve_directory", c.args, *c.ctx), c.expect);
  }
}

// As path parts these would not name one directory below the base: an empty text stays at the base
// itself, ".." climbs to its parent and "a/b" goes two levels down. Applications could then share
// or overwrite each other's data, so the request fails.
TEST(PathDirectoryNames, AnIdentifierThatIsNoDirectoryNameIsRefused) {
  for (const char* id : {"", "..", "a/b"}) {
    SCOPED_TRACE(id);
    auto r = host::detail::directory_of("app_data", id, fake_env({{"HOME", "/h"}}));
    // Has to stop the test here, since error() has a meaning only on a failed result.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the application identifier cannot name a directory");
  }
}

}  // namespace
