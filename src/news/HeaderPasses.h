#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/GroupRec.h"
#include "news/ArticleRec.h"
#include "news/FetchPlan.h"
#include "news/GroupCache.h"
#include "news/Overview.h"
#include "nntp/Connection.h"

// The header passes of a list fetch, below the windows: GROUP, then the
// overview (OVER or XOVER), or XHDR SUBJECT and XHDR FROM over the
// requests, or HEAD article by article on a server without XHDR; and the
// Message-IDs and References of a list fetched without them.
namespace news {

// What the server was found to offer this run, kept between fetches.
struct THeaderSupport {
  // The server was asked XHDR once, and whether it answered.
  bool XhdrTried = false;
  bool XhdrWorks = false;
  // An overview request (OVER or XOVER) was refused: lists are fetched
  // with XHDR from then on.
  bool OverFailed = false;
};

// What the passes tell and ask the one who runs them (the windows paint
// and pace; a test counts). The progress of nntp::TProgress comes between
// lines of every reply.
class TFetchEvents : public nntp::TProgress {
 public:
  // The group is selected and the passes begin.
  virtual void Started() {}
  // The group cannot be listed: Text says why (the server does not have it,
  // or refused it).
  virtual void Refused(const std::string& Text) { (void)Text; }
  // Count articles are listed (or given their authors) so far.
  virtual void Added(int32_t Count) { (void)Count; }
  // Memory runs low: the list stops growing.
  virtual bool MemoryLow() { return false; }
  // Said once when the list stops growing for lack of memory.
  virtual void OutOfMemory() {}
};

// How much of a group a fetch listed: Listed of the Unread numbers (those
// between the server's first and last outside the read ranges; the server
// may lack some of them). Short when Max Articles or memory stopped it.
struct TListCut {
  int32_t Listed = 0;
  int64_t Unread = 0;
  bool Short() const { return Listed < Unread; }
};

class THeaderPasses {
 public:
  // Articles receives the records (it is also where the author and thread
  // passes find them); Limit is the most articles listed.
  THeaderPasses(nntp::TNntpConnection& Conn, config::TGroupRec& Group, TArticleCollection& Articles,
                THeaderSupport& Support, TFetchEvents& Events, int32_t Limit);

  // Lists the group's articles that lie outside its read ranges, at most
  // Limit of them, in the SortOrder in force, and sets the group's
  // FirstArticle and LastArticle (the highest number listed, or the
  // server's last number when none was). False when the server does not
  // have the group or refuses it (Events.Refused hears why); the group is
  // then left as it was.
  bool Run();
  // The list from the cache alone (see SetCache), without a server: the
  // cached articles outside the read marks. False when it holds nothing of
  // the group.
  bool RunOffline();
  // Overview lines come from Cache where it holds them and go into it
  // from the server, and the read marks are its exact ones; it must
  // outlive the passes.
  void SetCache(TGroupCache* Cache) { this->Cache = Cache; }
  // Asks for the Message-IDs and References of the listed articles, after
  // GROUP (the server may have another group selected since the list came).
  void RunThreadHeaders();
  // After Run: what was listed of the group when the limit or memory cut
  // the list; Short() is false for a whole list (and for one the user
  // gave up waiting for).
  const TListCut& Cut() const { return Cut_; }

 private:
  bool SelectGroup();
  void SubjectPass(const std::vector<TRequestRange>& Requests);
  void SubjectLine(std::string_view Line);
  void AuthorPass(const std::vector<TRequestRange>& Requests);
  // The number of requests answered when one was refused, else all of them;
  // a request refused part way starts where the refusal began. A group
  // found renumbered on the way is listed again, all from the server.
  size_t OverviewPass(std::vector<TRequestRange>& Requests);
  // One pass over the requests, the cache's lines and the server's.
  size_t OverviewRequests(std::vector<TRequestRange>& Requests);
  // Forgets the articles listed so far, before they are published.
  void ForgetListed();
  // What the cache has to say goes into the connection log.
  std::function<void(const std::string&)> CacheLog();
  void OverviewLine(std::string_view Line);
  // An article of the overview, from the server or the cache; nothing for
  // a line that was none (null). A pointer, not an optional: a cached list
  // hands over thousands of lines that a copy each would cost.
  void OverviewRecord(const TOverviewLine* Line);
  // The cached lines of First..Last, as the server's would be taken.
  void CachedLines(int32_t First, int32_t Last);
  // The Message-ID the server has for article N (STAT), if it tells.
  std::optional<std::string> ServerMessageId(int32_t N);
  // The Message-ID an answer to STAT names, if it does.
  static std::optional<std::string> StatMessageId(const nntp::TReply& Reply);
  // When no overview request of the pass starts at the newest cached
  // article, STAT for it is sent now and its answer read with
  // TakeStatAhead, before the next request or after the pass.
  void SendStatAhead(const std::vector<TRequestRange>& Requests);
  void TakeStatAhead();
  bool IsRead(int32_t N) const;
  // "From: " and Value decoded, in FromLine.
  const std::string& FromHeaderLine(std::string_view Value);
  void ThreadHeaderPass(const std::vector<TRequestRange>& Requests);
  void HeadFallback(int32_t From);
  // Lists article N (J as the server numbered it when asked): its list
  // line made of NumberText and Subject, the rest of its texts from Texts.
  void AddArticle(int32_t N, int32_t J, std::string_view NumberText, std::string_view Subject,
                  TArticleTexts Texts);
  void Publish();
  void CheckMemory(bool Tell);
  // Sets Cut_, and logs it when the list came out short.
  void TellCut();

  // A multi-line request; Each takes every data line (whole up to
  // MaxLongLine). A reply given up, a closed connection, or a login turned
  // down (the session ends after the fetch) sets GivenUp: nothing more is
  // asked.
  template <typename F>
  nntp::TReply Ask(std::string_view Line, int Expect, F&& Each);
  // The reply to a request sent before, read as Ask reads it.
  template <typename F>
  nntp::TReply Collect(int Expect, F&& Each);
  // One overview range the cache does not hold, from the server; Refused
  // sets RefusedFrom to where what was not listed begins.
  enum class TAsked { Answered, Refused, GivenUp, Renumbered };
  TAsked OverviewFromServer(const std::string& Command, TRequestRange Range, int32_t& RefusedFrom);
  nntp::TReadOptions BlockOptions(nntp::TLineSink& Sink);

  nntp::TNntpConnection& Conn;
  config::TGroupRec& Group;
  TArticleCollection& Articles;
  THeaderSupport& Support;
  TFetchEvents& Events;
  TGroupCache* Cache = nullptr;
  int32_t Limit = 0;
  int32_t Low = 0;
  int32_t High = 0;
  int32_t Added = 0;
  // Records made by the listing passes (Added counts authors later).
  int32_t Listed = 0;
  TListCut Cut_;
  bool AnyAdded = false;
  int32_t HighestAdded = 0;
  bool OutOfMemory = false;
  // The user gave up waiting for a line (or the server went away): the
  // list ends with what was read, and nothing more is asked, so no article
  // the server did not get to name is taken for read later.
  bool GivenUp = false;
  // The newest cached article, whose overview line comes first in the
  // reply being read so that its Message-ID is compared with the cached
  // one; 0 when no line is awaited for that.
  int32_t ConfirmAt = 0;
  // The number a STAT was sent ahead for, its answer not read yet; 0 when
  // none was.
  int32_t StatAhead = 0;
  // The server named the newest cached article otherwise: the rest of the
  // reply is read off unused, and the list is made again from the server.
  bool Renumbered = false;
  // The articles added, in the order they came; they join Articles in one
  // step.
  std::vector<std::unique_ptr<TArticleRec>> Fresh;
  std::string FromLine;
  std::string ListLine;
};

// The subject without one leading reply prefix ("Re: " in any case of the
// R and E, followed by at least one more character), cut to 75 characters.
std::string StripReply(std::string_view Subject);

// The poster's name from a From header line that begins with "From: " (in
// any case): the comment in parentheses when there is one, otherwise the
// whole address part; cut to 25 characters, leading blanks and control
// characters removed; a blank when nothing is left.
std::string ExtractAuthor(std::string_view Line);

inline constexpr const char* MissingGroupText = "Server does not have this group!";
inline constexpr const char* RefusedGroupText = "Server refused the group: ";
inline constexpr const char* OutOfMemoryText = "Out of Memory!   Article list will not be complete.";

}  // namespace news
