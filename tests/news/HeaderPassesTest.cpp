// The header passes of a list fetch on their own, against the scripted
// peer: no application, no windows; the events are a counter, as the
// windows' wait box and Esc would be.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/NewsParams.h"
#include "config/StoredState.h"
#include "news/HeaderPasses.h"
#include "nntp/Commands.h"
#include "support/NetTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Counts what the passes tell; gives up at the first chance when asked to.
class TCountingEvents : public news::TFetchEvents {
 public:
  void Started() override { ++Starts; }
  void Refused(const std::string& text) override { Refusals.push_back(text); }
  void Added(int32_t count) override { LastCount = count; }
  void Advance(size_t) override { ++Beats; }
  bool Cancelled() override { return GiveUp; }

  int Starts = 0;
  std::vector<std::string> Refusals;
  int32_t LastCount = 0;
  int Beats = 0;
  bool GiveUp = false;
};

struct HeaderPasses : testing::Test {
  // Connects to a peer playing scenario and reads what it offers.
  void Connect(const std::string& scenario) {
    Peer = std::make_unique<nettest::TNntpPeer>(scenario);
    ASSERT_TRUE(Peer->Started);
    const uint16_t handle = nettest::OpenTo("127.0.0.1", Peer->Port);
    ASSERT_NE(handle, 0);
    Conn.Adopt(handle);
    ASSERT_TRUE(nntp::ReadGreeting(Conn).Done());
    nntp::AskCapabilities(Conn);
  }
  // Runs the passes over group, as many articles as the settings allow,
  // telling events.
  bool Fetch(const std::string& group, TCountingEvents& events) {
    Group = config::TGroupRec(group);
    Articles = std::make_unique<news::TArticleCollection>(Params);
    news::THeaderPasses passes(Conn, Group, *Articles, Support, events, config::MaxArticlesLimit(Params));
    return passes.Run();
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (int i = 0; i < Articles->Count(); ++i) numbers.push_back(Articles->Article(i)->Number);
    return numbers;
  }

  config::TNewsParams Params = config::NewParams();
  nettest::TReadTimeout Timeout{10s};
  std::unique_ptr<nettest::TNntpPeer> Peer;
  nntp::TNntpConnection Conn;
  config::TGroupRec Group;
  std::unique_ptr<news::TArticleCollection> Articles;
  news::THeaderSupport Support;
};

// Each way of asking gives the same list, told to the counter as it grows.
TEST_F(HeaderPasses, EachWayListsTheGroupAndCountsAsItGoes) {
  const std::vector<int32_t> all{1, 2, 3, 4, 5, 6, 7, 8};
  for (const char* scenario : {"over", "xover", "threads", "threadshead"}) {
    SCOPED_TRACE(scenario);
    Support = {};
    TCountingEvents events;
    Connect(scenario);
    ASSERT_TRUE(Fetch("ravlok.peer.threads", events));
    EXPECT_EQ(Numbers(), all);
    EXPECT_EQ(events.Starts, 1);
    EXPECT_EQ(events.LastCount, 8);
    EXPECT_TRUE(events.Refusals.empty());
    EXPECT_EQ(Articles->Article(1)->Author, "Bob");
    EXPECT_EQ(Group.FirstArticle, 1);
    EXPECT_EQ(Group.LastArticle, 8);
    EXPECT_TRUE(Conn.InStep());
  }
}

// The author comes out of a From value the same whether it came in the
// overview or by XHDR: as ExtractAuthor reads the header line.
TEST_F(HeaderPasses, EachWayTakesTheAuthorFromTheFromValueAlike) {
  const std::vector<std::string> senders = {"ann@example.net (Ann Reader)",
                                            "Bob Poster <bob@example.net>",
                                            "carol@example.net",
                                            "dave@example.net ()",
                                            "eve@example.net (Eve Unclosed",
                                            "x@y (A very long name that goes on and on)",
                                            "x@y (   Spaced)",
                                            "",
                                            " ",
                                            "x@y ( )",
                                            "x@y (",
                                            "(Frank) f@example.net",
                                            "\x01\x02name@host"};
  for (const char* scenario : {"over", "threads"}) {
    SCOPED_TRACE(scenario);
    Support = {};
    TCountingEvents events;
    Connect(scenario);
    ASSERT_TRUE(Fetch("ravlok.peer.senders", events));
    ASSERT_EQ(Articles->Count(), static_cast<int>(senders.size()));
    for (int i = 0; i < Articles->Count(); ++i)
      EXPECT_EQ(Articles->Article(i)->Author, news::ExtractAuthor("From: " + senders[i]))
          << "[" << senders[i] << "]";
  }
}

// A group the server lacks is refused through the events, before any pass.
TEST_F(HeaderPasses, AMissingGroupIsRefusedAndStartsNothing) {
  Connect("over");
  TCountingEvents events;
  EXPECT_FALSE(Fetch("ravlok.peer.nothing", events));
  ASSERT_EQ(events.Refusals.size(), 1u);
  EXPECT_EQ(events.Refusals[0], news::MissingGroupText);
  EXPECT_EQ(events.Starts, 0);
  EXPECT_EQ(Articles->Count(), 0);
}

// Cancelled through the events part way through an overview that comes in
// bursts: the list keeps what came, nothing more is asked, and the
// conversation is marked out of step for the next command to bring back.
TEST_F(HeaderPasses, CancelledPartWayKeepsWhatCameAndAsksNothingMore) {
  Connect("overslowly");
  TCountingEvents events;
  events.GiveUp = true;
  ASSERT_TRUE(Fetch("ravlok.peer.threads", events));
  EXPECT_GE(events.Beats, 1);
  EXPECT_GT(Articles->Count(), 0);
  EXPECT_LT(Articles->Count(), 8);
  EXPECT_FALSE(Conn.InStep());
  const std::string log = Peer->Log();
  EXPECT_EQ(log.find("C: XHDR"), std::string::npos) << "no pass after the one given up";
  EXPECT_EQ(log.find("C: HEAD"), std::string::npos);
  // The next command brings the conversation back in step first.
  EXPECT_TRUE(nntp::Group(Conn, "ravlok.peer.threads").Done());
  EXPECT_TRUE(Conn.InStep());
}

}  // namespace
