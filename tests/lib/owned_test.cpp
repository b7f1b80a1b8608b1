// The C-handle owners: a handle is freed once, by its own function; a source goes with its owner.
#include <gtest/gtest.h>

#include <utility>

#include "glib/owned.h"

namespace {

int g_freed = 0;
void count_free(int* p) {
  ++g_freed;
  delete p;
}

TEST(Owned, CPtrFreesOnceWithItsFunction) {
  g_freed = 0;
  {
    vx::glib::CPtr<int, count_free> a(new int(1));
    vx::glib::CPtr<int, count_free> b = std::move(a);
    vx::glib::CPtr<int, count_free> none;
    EXPECT_EQ(g_freed, 0);
  }
  EXPECT_EQ(g_freed, 1);
}

gboolean count_call(gpointer data) {
  ++*static_cast<int*>(data);
  return G_SOURCE_CONTINUE;
}

// Runs the default context until nothing is ready.
void drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(Owned, SourceIdRemovesItsSourceWhenItGoes) {
  int calls = 0;
  {
    vx::glib::SourceId id(g_idle_add(count_call, &calls));
    EXPECT_TRUE(id);
  }
  drain();
  EXPECT_EQ(calls, 0);

  vx::glib::SourceId moved;
  {
    vx::glib::SourceId id(g_idle_add(count_call, &calls));
    moved = std::move(id);
    EXPECT_FALSE(id);
  }
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(calls, 1);                          // the moved-from owner removed nothing
  moved.reset(g_idle_add(count_call, &calls));  // the first source goes, the second runs
  calls = 0;
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(calls, 1);
  moved.reset();
  drain();
  EXPECT_EQ(calls, 1);
}

TEST(Owned, SourceIdReleasedByASourceThatEndsItself) {
  struct State {
    vx::glib::SourceId id;
    int calls = 0;
  } state;
  state.id.reset(g_idle_add(
      [](gpointer data) -> gboolean {
        auto& s = *static_cast<State*>(data);
        ++s.calls;
        s.id.release();
        return G_SOURCE_REMOVE;
      },
      &state));
  drain();
  EXPECT_EQ(state.calls, 1);
  EXPECT_FALSE(state.id);  // so its owner does not remove an id GLib no longer knows
}

}  // namespace
