#include <gtest/gtest.h>

#include "news/SessionState.h"
#include "support/LogTap.h"
#include "support/StateFixture.h"

// The connection log a run's conversations write to is that run's own.
namespace {

TEST(RunLog, ConversationsWriteToTheirStatesLogAlsoAfterTheSessionIsReset) {
  testing_support::TStateFixture A;
  testing_support::TStateFixture B;
  const testing_support::TLogTap TapA(A.State.Log);
  const testing_support::TLogTap TapB(B.State.Log);
  A.State.Session.Hooks.Log("--- one");
  news::ClearSessionState(A.State);
  A.State.Session.Hooks.Log("--- two");
  B.State.Session.Hooks.Log("--- three");
  EXPECT_EQ(TapA.Text(), "--- one\n--- two\n");
  EXPECT_EQ(TapB.Text(), "--- three\n");
}

}  // namespace
