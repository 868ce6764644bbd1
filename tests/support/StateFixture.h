#pragma once
#include "config/StoredState.h"
#include "news/SessionState.h"

namespace testing_support {

// A run's state for a test without the whole application: the stored state
// and the news state over it, fresh for each test. Hand State (or Stored,
// for config-layer code) to what is under test; no other test sees it.
struct TStateFixture {
  config::TStoredState Stored;
  news::TNewsState State{Stored};
};

}  // namespace testing_support
