#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "cache/HeaderCache.h"
#include "config/Commands.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleFetch.h"
#include "news/ArticleWindow.h"
#include "news/GroupCache.h"
#include "news/ReadArticle.h"
#include "support/CacheFile.h"
#include "ui/core/Keys.h"

// Opening a group with the header cache: the list is the one an uncached
// open gives, the server is asked only for what is new, a renumbered group
// is noticed, and the exact read marks outlive the group store's 20 ranges.
namespace {

using articletest::TReaderApp;
using config::TReadRange;

constexpr const char* CacheGroup = "ravlok.peer.cache";
constexpr const char* NoCache = "cache_size_mb = 0\n";

// What the reader sent after the connect's MODE READER and CAPABILITIES,
// from the Nth GROUP of the cache group on (1 is the first).
std::vector<std::string> SentFromGroup(const nettest::TNntpPeer& peer, int nth) {
  std::vector<std::string> lines;
  const std::string log = peer.Log();
  int groups = 0;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.rfind("C: ", 0) != 0 || line == "C: MODE READER" || line == "C: CAPABILITIES" ||
        line == "C: QUIT")
      continue;
    if (line == std::string("C: GROUP ") + CacheGroup) ++groups;
    if (groups >= nth) lines.push_back(line.substr(3));
  }
  return lines;
}

// Every listed article as one text, the reply tree's depth and headers too.
std::string Listed(const news::TNewsState& state) {
  std::string text;
  if (!state.Reading.Articles) return text;
  for (int i = 0; i < state.Reading.Articles->Count(); ++i) {
    const news::TArticleRec* a = state.Reading.Articles->Article(i);
    text += std::to_string(a->Number) + "|" + a->ListText + "|" + a->Author + "|" + a->BaseSubject + "|" +
            std::to_string(a->Depth) + "|" + a->MessageId + "|" + a->References + "|" + a->Overview + "\n";
  }
  return text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

void Reconnect(TReaderApp& app) {
  app.Command(config::cmDisconnect);
  app.Command(config::cmConnect);
  ASSERT_TRUE(app.Connected());
}

TEST(HeaderCacheList, ACachedOpenListsWhatAnUncachedOpenListsInEveryOrder) {
  struct TCase {
    const char* Why;
    uint16_t Order;
    std::vector<TReadRange> Read;
    // The newest article the cache holds: the server was never asked for
    // the ones read.
    int32_t Newest;
  };
  const TCase cases[] = {
      {"by number, nothing read", config::SortOrderNumber, {}, 3103},
      {"by thread, read ranges inside and at the start",
       config::SortOrderThread,
       {{101, 400}, {1500, 1530}},
       3103},
      {"as reply trees, a read range at the end", config::SortOrderReferences, {{2900, 3103}}, 2899},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    const auto order = [&](config::TNewsParams& p) { p.SortOrder.Set(c.Order); };
    nettest::TNntpPeer peer("cache");
    std::string uncached;
    {
      TReaderApp app(peer.Server(), {{CacheGroup, c.Read}}, order, NoCache);
      ASSERT_TRUE(app.Connected()) << peer.Log();
      app.Open();
      uncached = Listed(app.H.State());
      app.Command(config::cmDone);
      EXPECT_FALSE(std::filesystem::exists(app.H.Dir.File(cache::CacheFileName)));
    }
    ASSERT_GT(std::count(uncached.begin(), uncached.end(), '\n'), 200);
    TReaderApp app(peer.Server(), {{CacheGroup, c.Read}}, order);
    ASSERT_TRUE(app.Connected());
    app.Open();
    EXPECT_EQ(Listed(app.H.State()), uncached) << "the first open, which fills the cache";
    app.Command(config::cmDone);
    // Nothing read, nothing new: the second open asks the server only
    // which article its newest number is.
    Reconnect(app);
    app.Open();
    EXPECT_EQ(Listed(app.H.State()), uncached) << "the open from the cache";
    const std::vector<std::string> sent = SentFromGroup(peer, 3);
    EXPECT_EQ(Joined(sent), "GROUP ravlok.peer.cache\nSTAT " + std::to_string(c.Newest) + "\n");
    app.Command(config::cmDone);
  }
}

// The list an uncached reader gets on the peer's second connection.
std::string UncachedSecondList(const char* scenario) {
  nettest::TNntpPeer peer(scenario);
  TReaderApp app(peer.Server(), {{CacheGroup, {}}}, {}, NoCache);
  Reconnect(app);
  app.Open();
  return Listed(app.H.State());
}

// The list without the line of article N.
std::string ListedWithout(const news::TNewsState& state, int32_t n) {
  std::string text = Listed(state);
  const std::string start = std::to_string(n) + "|";
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at) + 1;
    if (text.compare(at, start.size(), start) == 0)
      text.erase(at, end - at);
    else
      at = end;
  }
  return text;
}

// New articles are asked for from the newest cached one on: its overview
// line tells whether the numbers still name the cached articles, and only
// where it cannot tell does STAT ask.
TEST(HeaderCacheList, OnlyTheNewArticlesAreAskedForAndTheNewestCachedOneIsCheckedOnTheWay) {
  constexpr const char* Refetch = "OVER 101-149\nOVER 151-999\nOVER 1001-1999\nOVER 2001-3153\n";
  struct TCase {
    const char* Scenario;
    std::string Sent;
    bool Renumbered;
    // Article 3103 is listed from the cache though the server lacks it now
    // (as any cancelled article is until reading it fails).
    bool CachedNewest;
  };
  const TCase cases[] = {
      {"cachegrow", "OVER 3103-3153\n", false, false},
      {"cachegrowrenumber", std::string("OVER 3103-3153\n") + Refetch, true, false},
      {"cachegrowgone", "OVER 3103-3153\nSTAT 3103\n", false, true},
      {"cachegrowunlisted", std::string("OVER 3103-3153\nSTAT 3103\n") + Refetch, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scenario);
    const std::string uncached = UncachedSecondList(c.Scenario);
    nettest::TNntpPeer peer(c.Scenario);
    TReaderApp app(peer.Server(), {{CacheGroup, {}}});
    app.Open();
    app.Command(config::cmDone);
    Reconnect(app);
    app.Open();
    EXPECT_EQ(Joined(SentFromGroup(peer, 2)), "GROUP ravlok.peer.cache\n" + c.Sent);
    EXPECT_EQ(c.CachedNewest ? ListedWithout(app.H.State(), 3103) : Listed(app.H.State()), uncached);
    EXPECT_EQ(app.H.State().Reading.Articles->Count(),
              std::count(uncached.begin(), uncached.end(), '\n') + (c.CachedNewest ? 1 : 0));
    EXPECT_EQ(articletest::LoggedStarting("--- cache: article 3103 is another article now") != "",
              c.Renumbered);
    // The new rows are in the file once the list is up, before it closes.
    EXPECT_EQ(testing_support::CommittedRows(app.H.Dir.File(cache::CacheFileName)),
              std::count(uncached.begin(), uncached.end(), '\n') + (c.CachedNewest ? 1 : 0));
    app.Command(config::cmDone);
    // Whatever the second opening found, the cache serves the next one.
    Reconnect(app);
    app.Open();
    EXPECT_EQ(Joined(SentFromGroup(peer, 3)), "GROUP ravlok.peer.cache\nSTAT 3153\n");
    EXPECT_EQ(c.CachedNewest ? ListedWithout(app.H.State(), 3103) : Listed(app.H.State()), uncached);
    app.Command(config::cmDone);
  }
}

// A cache that lacks the older numbers and has nothing new: STAT goes
// ahead of the overview the older numbers need, its answer read first, and
// the list is the one an uncached open gives.
TEST(HeaderCacheList, AStatSentAheadIsAnsweredBeforeTheOverviewOfOlderNumbers) {
  const std::string uncached = UncachedSecondList("cache");
  nettest::TNntpPeer peer("cache");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}});
  app.Open();
  app.Command(config::cmDone);
  cache::THeaderCache* c = news::HeaderCache(app.H.State());
  ASSERT_NE(c, nullptr);
  const int64_t id = c->FindGroup(peer.Server(), CacheGroup)->Id;
  c->RemoveRows(id, 1, 2000);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(app.H.Dir.File(cache::CacheFileName).c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE grp SET covered = '2001-3103'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Reconnect(app);
  app.Open();
  EXPECT_EQ(Joined(SentFromGroup(peer, 2)),
            "GROUP ravlok.peer.cache\nSTAT 3103\nOVER 101-149\nOVER 151-999\nOVER 1001-1999\n");
  EXPECT_EQ(Listed(app.H.State()), uncached);
}

TEST(HeaderCacheList, ARenumberedGroupIsNoticedAndFetchedAnew) {
  const std::string uncached = UncachedSecondList("cacherenumber");
  nettest::TNntpPeer peer("cacherenumber");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}});
  app.Open();
  app.Command(config::cmDone);
  Reconnect(app);
  app.Open();
  // The cancelled articles count as read since the list closed.
  EXPECT_EQ(
      Joined(SentFromGroup(peer, 2)),
      "GROUP ravlok.peer.cache\nSTAT 3103\nOVER 101-149\nOVER 151-999\nOVER 1001-1999\nOVER 2001-3103\n");
  EXPECT_EQ(Listed(app.H.State()), uncached);
  EXPECT_NE(Listed(app.H.State()).find("Renumbered 7"), std::string::npos);
  EXPECT_NE(articletest::LoggedStarting("--- cache: article 3103 is another article now"), "");
  app.Command(config::cmDone);
  // Fetched anew, the cache serves the next opening again.
  Reconnect(app);
  app.Open();
  EXPECT_EQ(Joined(SentFromGroup(peer, 3)), "GROUP ravlok.peer.cache\nSTAT 3103\n");
  EXPECT_EQ(Listed(app.H.State()), uncached);
}

// Reads every other article of the first 50 listed: 25 runs of one read
// article, more than the group store's 20 ranges hold.
std::vector<int32_t> ReadAlternately(TReaderApp& app) {
  std::vector<int32_t> read;
  for (int i = 0; i < 25; ++i) {
    read.push_back(news::FocusedArticle(app.H.State())->Number);
    app.Command(config::cmSkip);
    app.Key(ui::kbDown);
  }
  app.Command(config::cmDone);
  return read;
}

void Restart(TReaderApp& app) {
  app.H.Stop();
  app.H.Start();
  app.Command(config::cmConnect);
  ASSERT_TRUE(app.Connected());
}

TEST(HeaderCacheList, TwentyFiveReadRunsSurviveARestartExactly) {
  nettest::TNntpPeer peer("cache");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}});
  app.Open();
  const std::vector<int32_t> all = app.Numbers();
  const std::vector<int32_t> read = ReadAlternately(app);
  // The group store is written as it always was: 20 ranges at most.
  EXPECT_EQ(app.StoredRanges(CacheGroup).size(), 20u);
  Restart(app);
  app.Open();
  std::vector<int32_t> expected;
  for (int32_t n : all)
    if (std::find(read.begin(), read.end(), n) == read.end()) expected.push_back(n);
  EXPECT_EQ(app.Numbers(), expected);
  app.Command(config::cmDone);
  EXPECT_EQ(app.StoredRanges(CacheGroup).size(), 20u);

  // A group store put back from elsewhere wins over the cache's marks.
  app.H.Stop();
  testing_support::WriteTestFile(app.H.Dir.File("RAVLOK.GRP"),
                                 articletest::GroupFileBytes({{CacheGroup, {{101, 200}}}}));
  app.H.Start();
  app.Command(config::cmConnect);
  app.Open();
  ASSERT_FALSE(app.Numbers().empty());
  EXPECT_EQ(app.Numbers().front(), 201);
  EXPECT_EQ(app.Numbers().size(), all.size() - 99);
}

TEST(HeaderCacheList, WithoutTheCacheTheSmallestReadRunsComeBack) {
  // The behaviour the exact marks mend, kept for a reader without a cache.
  nettest::TNntpPeer peer("cache");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}}, {}, NoCache);
  app.Open();
  const size_t all = app.Numbers().size();
  ReadAlternately(app);
  Restart(app);
  app.Open();
  EXPECT_EQ(app.Numbers().size(), all - 20);
}

TEST(HeaderCacheList, WithTheServerGoneTheListOpensOfflineAndAReadArticleShows) {
  auto peer = std::make_unique<nettest::TNntpPeer>("cache");
  TReaderApp app(peer->Server(), {{CacheGroup, {}}});
  // Reading goes through the program's own command, boxes and all.
  app.Recorder->Hook = [&app](uint16_t command) {
    if (command != config::cmRead) return false;
    news::ReadArticle(app.H.State(), app.H.App->Editing());
    return true;
  };
  app.Open();
  app.Command(config::cmRead);
  EXPECT_TRUE(app.H.Shows("Body of article 101.")) << app.H.Driver.ScreenText();
  news::DestroyArticleWindow(app.H.State());
  app.Command(config::cmDone);
  app.Open();
  const std::string online = Listed(app.H.State());
  app.Command(config::cmDone);
  app.Command(config::cmDisconnect);
  peer.reset();

  app.Command(config::cmOffline);
  EXPECT_TRUE(app.H.Shows(news::OfflineTitle));
  app.Open();
  EXPECT_TRUE(app.H.State().Reading.OfflineList);
  EXPECT_TRUE(app.H.Shows("ravlok.peer.cache (offline)"));
  EXPECT_EQ(Listed(app.H.State()), online);
  ASSERT_TRUE(news::LoadArticle(app.H.State(), 101, "101 Topic 0", app.H.App->Editing()));
  app.H.Run();
  EXPECT_TRUE(app.H.Shows("Body of article 101.")) << app.H.Driver.ScreenText();
  news::DestroyArticleWindow(app.H.State());

  // What was never read says so; so does what needs the server, once the
  // list is closed (marks made offline are kept like any others).
  const auto boxSays = [&](uint16_t command, const std::string& says) {
    std::string screen;
    app.H.Driver.PushCommand(command);
    app.H.RunSteps({[&] {
      screen = app.H.Driver.ScreenText();
      app.H.Driver.PushKey(ui::kbEnter);
    }});
    EXPECT_NE(screen.find(says.substr(0, 30)), std::string::npos) << screen;
  };
  boxSays(config::cmRead, news::NotKeptText);
  const int32_t skipped = news::FocusedArticle(app.H.State())->Number;
  app.Command(config::cmSkip);
  app.Command(config::cmDone);
  EXPECT_FALSE(app.H.State().Reading.OfflineList);
  boxSays(config::cmCatchUp, news::NeedsServerText);
  app.Open();
  const std::vector<int32_t> numbers = app.Numbers();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), skipped), 0);
  EXPECT_EQ(std::count(online.begin(), online.end(), '\n'), static_cast<long>(numbers.size()) + 2);
}

// What a box says (its first 30 characters) when Command runs; Enter
// closes it.
void ExpectBox(TReaderApp& app, uint16_t command, const std::string& says) {
  std::string screen;
  app.H.Driver.PushCommand(command);
  app.H.RunSteps({[&] {
    screen = app.H.Driver.ScreenText();
    app.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_NE(screen.find(says.substr(0, 30)), std::string::npos) << screen;
}

int TimesLogged(const std::string& line) {
  const std::vector<std::string> lines = articletest::LogLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Started on a machine whose server's port is closed now, the connect
// itself turns to the cache: no Session > Offline needed.
TEST(HeaderCacheList, WithTheServerUnreachableTheConnectOpensTheCachedGroupsOffline) {
  constexpr const char* Uncached = "ravlok.peer.never";
  auto peer = std::make_unique<nettest::TNntpPeer>("cache");
  TReaderApp app(peer->Server(), {{CacheGroup, {}}, {Uncached, {}}});
  app.Recorder->Hook = [&app](uint16_t command) {
    if (command != config::cmRead) return false;
    news::ReadArticle(app.H.State(), app.H.App->Editing());
    return true;
  };
  app.Open(0);
  app.Command(config::cmRead);
  ASSERT_TRUE(app.H.Shows("Body of article 101.")) << app.H.Driver.ScreenText();
  news::DestroyArticleWindow(app.H.State());
  app.Command(config::cmDone);
  app.H.Stop();
  peer.reset();
  // Article 101 unread again (the group store wins over the cache's marks),
  // so the offline list shows it.
  testing_support::WriteTestFile(app.H.Dir.File("RAVLOK.GRP"),
                                 articletest::GroupFileBytes({{CacheGroup, {}}, {Uncached, {}}}));
  app.H.Start();

  app.Command(config::cmConnect);
  EXPECT_FALSE(app.H.State().Session.Connected);
  EXPECT_TRUE(articletest::Logged("*** Unable to connect to news server"));
  EXPECT_TRUE(app.H.Shows(news::OfflineTitle)) << app.H.Driver.ScreenText();
  EXPECT_EQ(TimesLogged(news::UnreachableOfflineText), 1);
  // Trying again while reading offline adds no second notice.
  app.Command(config::cmConnect);
  EXPECT_EQ(TimesLogged(news::UnreachableOfflineText), 1);

  app.Open(0);
  ASSERT_TRUE(app.H.State().Reading.OfflineList);
  EXPECT_TRUE(app.H.Shows("ravlok.peer.cache (offline)"));
  ASSERT_EQ(app.Numbers().size(), 3000u);
  EXPECT_EQ(news::FocusedArticle(app.H.State())->Number, 101);
  app.Command(config::cmRead);
  EXPECT_TRUE(app.H.Shows("Body of article 101.")) << app.H.Driver.ScreenText();
  news::DestroyArticleWindow(app.H.State());
  app.H.Run();
  app.H.State().Reading.ArticleListBox->FocusItem(1);
  ExpectBox(app, config::cmRead, news::NotKeptText);
  app.Command(config::cmDone);
  ExpectBox(app, config::cmCatchUp, news::NeedsServerText);

  // A subscribed group the cache never held opens no list.
  app.H.State().NewsGroupsList->FocusItem(1);
  ExpectBox(app, config::cmArticleList, news::NotCachedText);
  EXPECT_FALSE(app.H.State().Reading.ArticleListOpen);
  EXPECT_TRUE(app.H.Shows(news::OfflineTitle));
}

// With none of its groups in the cache, a server that cannot be reached
// leaves the reader as it always did: the log says so and no window opens.
TEST(HeaderCacheList, WithNothingCachedAnUnreachableServerOpensNoWindow) {
  std::string server;
  {
    nettest::TNntpPeer gone("cache");
    server = gone.Server();
  }
  TReaderApp app(server, {{CacheGroup, {}}});
  EXPECT_FALSE(app.H.State().Session.Connected);
  EXPECT_TRUE(articletest::Logged("*** Unable to connect to news server"));
  EXPECT_EQ(TimesLogged(news::UnreachableOfflineText), 0);
  EXPECT_EQ(app.H.State().NewsGroupsWindow, nullptr);
  EXPECT_FALSE(app.H.Shows("News Groups"));
}

// A server name that does not resolve counts as a server out of reach too.
TEST(HeaderCacheList, ANameThatDoesNotResolveAlsoTurnsToTheCache) {
  constexpr const char* Nowhere = "ravlok-nowhere.invalid";
  TReaderApp app(Nowhere, {{CacheGroup, {}}});
  ASSERT_TRUE(articletest::Logged("*** Unable to resolve name of news server"));
  EXPECT_EQ(app.H.State().NewsGroupsWindow, nullptr) << "nothing cached yet";
  cache::THeaderCache* c = news::HeaderCache(app.H.State());
  ASSERT_NE(c, nullptr);
  const int64_t id = c->OpenGroup(Nowhere, CacheGroup)->Id;
  {
    const std::unique_ptr<cache::THeaderCache::TWriter> w = c->Write(id);
    w->Add({7, "Kept from before", "ann@example.net", "Tue, 22 Dec 2026 10:00:00 +0000", "<7@cache.example>",
            "", "400", "3", ""});
    w->Cover(1, 7);
    ASSERT_TRUE(w->Commit());
  }
  app.Command(config::cmConnect);
  EXPECT_TRUE(app.H.Shows(news::OfflineTitle)) << app.H.Driver.ScreenText();
  EXPECT_EQ(TimesLogged(news::UnreachableOfflineText), 1);
  app.Open();
  EXPECT_EQ(app.Numbers(), std::vector<int32_t>{7});
  EXPECT_TRUE(app.H.Shows("ravlok.peer.cache (offline)"));
}

// An article cancelled inside the numbers the cache holds is listed from
// it until reading it fails; from then on no list shows it, and the server
// is not asked about it again.
TEST(HeaderCacheList, ACancelledArticleLeavesTheCacheWhenReadingItFails) {
  nettest::TNntpPeer peer("cachecancel");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}},
                 [](config::TNewsParams& p) { p.SortOrder.Set(config::SortOrderNumber); });
  app.Recorder->Hook = [&app](uint16_t command) {
    if (command != config::cmRead) return false;
    news::ReadArticle(app.H.State(), app.H.App->Editing());
    return true;
  };
  app.Open();
  app.Command(config::cmDone);
  Reconnect(app);
  app.Open();
  std::vector<int32_t> numbers = app.Numbers();
  const auto cancelled = std::find(numbers.begin(), numbers.end(), 500);
  ASSERT_NE(cancelled, numbers.end());
  app.H.State().Reading.ArticleListBox->FocusItem(static_cast<int>(cancelled - numbers.begin()));
  ASSERT_EQ(news::FocusedArticle(app.H.State())->Number, 500);
  ExpectBox(app, config::cmRead, "Error reading article text");
  app.Command(config::cmDone);

  Reconnect(app);
  app.Open();
  numbers = app.Numbers();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 500), 0);
  EXPECT_EQ(numbers.size(), 2999u);
  EXPECT_EQ(Joined(SentFromGroup(peer, 3)), "GROUP ravlok.peer.cache\nSTAT 3103\n");
}

TEST(HeaderCacheList, TheCacheLineShowsTheSizeAndClearsOnlyOnYes) {
  nettest::TNntpPeer peer("cache");
  TReaderApp app(peer.Server(), {{CacheGroup, {}}});
  app.Open();
  app.Command(config::cmDone);
  cache::THeaderCache* c = news::HeaderCache(app.H.State());
  ASSERT_NE(c, nullptr);
  const int64_t id = c->FindGroup(peer.Server(), CacheGroup)->Id;
  ASSERT_EQ(c->RowCount(id), 3000);
  for (const char answer : {'n', 'y'}) {
    SCOPED_TRACE(answer);
    std::string screen;
    app.H.Driver.PushCommand(config::cmCache);
    app.H.RunSteps({[&] {
      screen = app.H.Driver.ScreenText();
      app.H.Driver.PushKey(ui::KeyCodeForChar(answer));
    }});
    EXPECT_NE(screen.find("The header cache RAVLOK.DB takes"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" MB ("), std::string::npos) << screen;
    EXPECT_EQ(c->RowCount(id), answer == 'n' ? 3000 : 0);
  }
  // Cleared, the next opening fetches the group again and lists the same.
  Reconnect(app);
  app.Open();
  EXPECT_EQ(app.H.State().Reading.Articles->Count(), 3000);
  EXPECT_EQ(Joined(SentFromGroup(peer, 2)),
            "GROUP ravlok.peer.cache\nOVER 101-149\nOVER 151-999\nOVER 1001-1999\nOVER 2001-3103\n");
}

}  // namespace
