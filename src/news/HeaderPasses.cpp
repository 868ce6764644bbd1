#include "news/HeaderPasses.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "config/StoredState.h"
#include "news/HeaderText.h"
#include "news/Overview.h"
#include "news/ReplyText.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "sys/MemoryBudget.h"

namespace news {

namespace {

// The longest overview or header line kept; a longer one is cut there
// (and an overview line cut short of its counts is dropped).
constexpr size_t MaxLongLine = 16384;
// The most of a subject and of a request's range taken.
constexpr size_t MaxSubject = 75, MaxRangeText = 21;
// Overview requests of twice this many numbers or more go in pieces of it,
// after a first one this small (the server is waited for only while that
// one is looked up).
constexpr int32_t OverviewPiece = 5000, FirstOverviewPiece = 1000;

// The fetch keeps more memory free than usual, for the list window that
// follows it.
class TRaisedReserve {
 public:
  TRaisedReserve() : Saved(sys::LowMemoryThreshold()) {
    sys::SetLowMemoryThreshold(2 * sys::LowMemoryReserve);
  }
  ~TRaisedReserve() { sys::SetLowMemoryThreshold(Saved); }
  TRaisedReserve(const TRaisedReserve&) = delete;
  TRaisedReserve& operator=(const TRaisedReserve&) = delete;

 private:
  size_t Saved;
};

// The header line names Name (without case) right before its colon.
bool HeaderIs(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) !=
        std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// What follows the colon, without the blanks around it.
std::string HeaderValue(std::string_view line) {
  std::string value(line.substr(line.find(':') + 1));
  TrimLeading(value);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return value;
}

// StripReply and ExtractAuthor as views into their text: a list of
// thousands makes two of each per article, and the record copies them.
std::string_view BaseSubjectOf(std::string_view subject) {
  std::string_view base = subject.substr(0, BytesOfChars(subject, MaxBaseSubject));
  const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  if (base.size() >= 5 && upper(base[0]) == 'R' && upper(base[1]) == 'E' && base[2] == ':' && base[3] == ' ')
    base.remove_prefix(4);
  return base;
}

// The value begins at ValueAt: 6 in a header line ("From: "), 0 in a value
// taken as it stands.
std::string_view AuthorOf(std::string_view line, size_t valueAt = 6) {
  std::string_view text;
  const size_t open = line.find('(');
  if (open != std::string_view::npos && line.size() > open + 1 && line[open + 1] != ')') {
    // The comment: "addr (Name)" gives Name; no ")" leaves the rest.
    std::string_view comment = line.substr(open + 1);
    const size_t close = comment.find(')');
    if (close != std::string_view::npos && close > 0) comment = comment.substr(0, close);
    text = comment;
  } else if (line.size() > valueAt) {
    text = line.substr(valueAt);
  } else {
    text = "?";
  }
  std::string_view author = text.substr(0, BytesOfChars(text, MaxAuthor));
  size_t blanks = 0;
  while (blanks < author.size() && static_cast<unsigned char>(author[blanks]) <= 32) ++blanks;
  author.remove_prefix(blanks);
  return author.empty() ? std::string_view(" ") : author;
}

// The request's range as sent: Start-End, cut to 21 characters.
std::string RangeText(const TRequestRange& Request) {
  return (std::to_string(Request.Start) + "-" + std::to_string(Request.End)).substr(0, MaxRangeText);
}

// Records by number, the first in list order for a number listed twice
// (possible in the thread orders).
std::vector<std::pair<int32_t, TArticleRec*>> RecordsByNumber(TArticleCollection& articles) {
  std::vector<std::pair<int32_t, TArticleRec*>> byNumber;
  byNumber.reserve(static_cast<size_t>(articles.Count()));
  for (int i = 0; i < articles.Count(); ++i) {
    TArticleRec* article = articles.Article(i);
    byNumber.emplace_back(article->Number, article);
  }
  std::stable_sort(byNumber.begin(), byNumber.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return byNumber;
}

TArticleRec* FindRecord(const std::vector<std::pair<int32_t, TArticleRec*>>& byNumber, int32_t number) {
  auto found = std::lower_bound(byNumber.begin(), byNumber.end(), number,
                                [](const auto& entry, int32_t n) { return entry.first < n; });
  return found != byNumber.end() && found->first == number ? found->second : nullptr;
}

// The server's overview command: OVER when its capabilities list it,
// XOVER when they list only that; none once one was refused this run.
const char* OverviewCommand(const nntp::TCapabilities& capabilities, const THeaderSupport& support) {
  if (support.OverFailed) return nullptr;
  if (capabilities.Has("OVER")) return "OVER";
  if (capabilities.Has("XOVER")) return "XOVER";
  return nullptr;
}

}  // namespace

THeaderPasses::THeaderPasses(nntp::TNntpConnection& conn, config::TGroupRec& group,
                             TArticleCollection& articles, THeaderSupport& support, TFetchEvents& events,
                             int32_t limit)
    : Conn(conn), Group(group), Articles(articles), Support(support), Events(events), Limit(limit) {}

namespace {

// Hands every data line of a block to Each.
template <typename F>
class TEachLine : public nntp::TLineSink {
 public:
  explicit TEachLine(F& each) : each_(each) {}
  bool Line(std::string_view text, bool) override {
    each_(text);
    return true;
  }

 private:
  F& each_;
};

}  // namespace

nntp::TReadOptions THeaderPasses::BlockOptions(nntp::TLineSink& sink) {
  nntp::TReadOptions options;
  options.Sink = &sink;
  // Whole lines: the rest of a long one is no line of its own (a subject
  // going on with "2024 results" would name article 2024), and an encoded
  // word cut in two would not decode.
  options.JoinUpTo = MaxLongLine;
  options.Progress = &Events;
  return options;
}

template <typename F>
nntp::TReply THeaderPasses::Ask(std::string_view line, int expect, F&& each) {
  TEachLine<F> sink(each);
  nntp::TRequest request;
  request.Line = line;
  request.Expect = expect;
  request.MultiLine = true;
  request.Read = BlockOptions(sink);
  nntp::TReply reply = Conn.Command(request);
  if ((reply.Outcome != nntp::TOutcome::Done && reply.Outcome != nntp::TOutcome::Refused) ||
      Conn.LoginDeclined)
    GivenUp = true;
  return reply;
}

template <typename F>
nntp::TReply THeaderPasses::Collect(int expect, F&& each) {
  TEachLine<F> sink(each);
  nntp::TReply reply;
  Conn.ReadStatus(reply, false);
  if (reply.Outcome == nntp::TOutcome::Done) {
    if (reply.Code == expect)
      Conn.ReadBlock(reply, BlockOptions(sink));
    else
      reply.Outcome = nntp::TOutcome::Refused;
  }
  if (reply.Outcome != nntp::TOutcome::Done && reply.Outcome != nntp::TOutcome::Refused) GivenUp = true;
  return reply;
}

void THeaderPasses::CheckMemory(bool tell) {
  if (OutOfMemory || !Events.MemoryLow()) return;
  if (tell) Events.OutOfMemory();
  OutOfMemory = true;
}

bool THeaderPasses::SelectGroup() {
  const nntp::TGroupReply reply = nntp::Group(Conn, Group.Name);
  if (reply.Code == nntp::reply::NoSuchGroup) {
    Events.Refused(MissingGroupText);
    return false;
  }
  // Anything but a readable 211 would send nonsense requests and spoil the
  // read state at the merge: the group is left exactly as it was.
  if (!reply.Done()) {
    Events.Refused(RefusedGroupText + (reply.Status.empty() ? std::string(".") : reply.Status));
    return false;
  }
  Low = reply.Low;
  High = reply.High;
  return true;
}

void THeaderPasses::AddArticle(int32_t N, int32_t J, std::string_view NumberText, std::string_view Subject,
                               TArticleTexts Texts) {
  // One buffer serves every article's list line; the record copies its
  // texts, cut to their limits, straight into its own single block.
  ListLine.assign(1, UnreadMark);
  ListLine += NumberText;
  ListLine += ' ';
  ListLine += Subject;
  Texts.ListText = ListLine;
  Fresh.push_back(TArticleRec::Make(N, Texts));
  ++Added;
  ++Listed;
  HighestAdded = AnyAdded ? std::max(HighestAdded, J) : J;
  AnyAdded = true;
  Events.Added(Added);
}

void THeaderPasses::Publish() {
  if (Fresh.empty()) return;
  Articles.InsertAll(std::move(Fresh));
  Fresh.clear();
}

const std::string& THeaderPasses::FromHeaderLine(std::string_view value) {
  // ExtractAuthor reads a header line; one buffer serves every article,
  // and a plain value goes in without being decoded into a copy first.
  FromLine.assign("From: ");
  if (NeedsDecoding(value))
    FromLine.append(ShownHeader(value));
  else
    FromLine.append(value);
  return FromLine;
}

void THeaderPasses::SubjectLine(std::string_view Line) {
  // "number subject"; a line without the blank names no article.
  const size_t Blank = Line.find(' ');
  if (Blank == std::string_view::npos) return;
  const std::string_view NumberText = Line.substr(0, Blank);
  int32_t J = 0;
  if (ParseArticleNumber(NumberText, J) && !IsRead(J)) {
    if (!OutOfMemory && Added < Limit) {
      // Decoded whole, then cut: a cut encoded word would not decode. A
      // plain subject is taken as it stands, without a copy.
      std::string Decoded;
      std::string_view Subject = Line.substr(Blank + 1);
      if (NeedsDecoding(Subject)) {
        Decoded = ShownHeader(Subject);
        Subject = Decoded;
      }
      Subject = Subject.substr(0, BytesOfChars(Subject, MaxSubject));
      AddArticle(J, J, NumberText, Subject, {.Author = "?", .BaseSubject = BaseSubjectOf(Subject)});
    }
  }
  CheckMemory(true);
}

bool THeaderPasses::IsRead(int32_t n) const {
  return Cache ? Cache->IsRead(n) : IsArticleRead(Group.Ranges, n);
}

void THeaderPasses::OverviewLine(std::string_view line) {
  if (Renumbered) return;
  const std::optional<TOverviewLine> over = ParseOverviewLine(line);
  if (over && ConfirmAt != 0 && over->Number >= ConfirmAt) {
    // A first line past it: the server lacks the article, or its overview
    // does; STAT is asked after the pass.
    if (over->Number == std::exchange(ConfirmAt, 0)) {
      // Cached already, and listed from the cache when unread.
      Renumbered = Cache->Confirm(over->MessageId, CacheLog());
      return;
    }
  }
  // Every line is kept, read or not: the next opening takes them from the
  // cache whatever the read marks are then.
  if (over && Cache) Cache->Keep(*over);
  OverviewRecord(over ? &*over : nullptr);
}

void THeaderPasses::OverviewRecord(const TOverviewLine* over) {
  if (over && !IsRead(over->Number) && !OutOfMemory && Added < Limit) {
    // Decoded whole, then cut: a cut encoded word would not decode. A plain
    // subject is taken as it stands, without a copy.
    std::string decoded;
    std::string_view subject = over->Subject;
    if (NeedsDecoding(subject)) {
      decoded = ShownHeader(subject);
      subject = decoded;
    }
    subject = subject.substr(0, BytesOfChars(subject, MaxSubject));
    // A plain From is read where it stands; one to decode, from FromLine.
    const std::string_view author =
        NeedsDecoding(over->From) ? AuthorOf(FromHeaderLine(over->From)) : AuthorOf(over->From, 0);
    AddArticle(over->Number, over->Number, over->NumberText, subject,
               {.Author = author,
                .BaseSubject = BaseSubjectOf(subject),
                .MessageId = over->MessageId,
                .References = over->References,
                .Overview = over});
  }
  CheckMemory(true);
}

void THeaderPasses::CachedLines(int32_t first, int32_t last) {
  Cache->ForEachLine(first, last, [this](const TOverviewLine& line) { OverviewRecord(&line); });
}

THeaderPasses::TAsked THeaderPasses::OverviewFromServer(const std::string& command, TRequestRange range,
                                                        int32_t& refusedFrom) {
  const auto each = [this](std::string_view line) { OverviewLine(line); };
  // A large range goes in pieces: the first the ordinary way (a login the
  // server asks for, a refusal, come with it), then the others all at once
  // (RFC 3977 3.5), so that the server looks up the next while the lines
  // of one are taken in. A server sends a reply's lines only as it finds
  // them, slower than they are read: one request would be its time and
  // then ours.
  std::vector<TRequestRange> pieces;
  if (int64_t{range.End} - range.Start + 1 >= 2 * OverviewPiece) {
    for (int64_t start = range.Start; start <= range.End;) {
      const int64_t size = pieces.empty() ? FirstOverviewPiece : OverviewPiece;
      pieces.push_back({static_cast<int32_t>(start),
                        static_cast<int32_t>(std::min<int64_t>(start + size - 1, range.End))});
      start += size;
    }
  } else {
    pieces.push_back(range);
  }
  // RFC 3977 8.3.2: no articles in a range is an answer.
  const auto answered = [](const nntp::TReply& reply) {
    return reply.Code == nntp::reply::NoArticleInRange || reply.Done();
  };
  if (Cache) Cache->ExpectLines();
  const nntp::TReply first = Ask(command + RangeText(pieces[0]), nntp::reply::OverviewFollows, each);
  ConfirmAt = 0;
  if (GivenUp) return TAsked::GivenUp;
  if (Renumbered) return TAsked::Renumbered;
  if (!answered(first)) {
    refusedFrom = range.Start;
    return TAsked::Refused;
  }
  if (Cache) Cache->Covered(pieces[0].Start, pieces[0].End);
  for (size_t k = 1; k < pieces.size(); ++k) Conn.WriteLine(command + RangeText(pieces[k]));
  for (size_t k = 1; k < pieces.size(); ++k) {
    const nntp::TReply reply = Collect(nntp::reply::OverviewFollows, each);
    if (GivenUp) {
      // The replies still to come are not read: the next command finds
      // the conversation out of step and brings it back first.
      if (k + 1 < pieces.size()) Conn.MarkOutOfStep();
      return TAsked::GivenUp;
    }
    if (!answered(reply)) {
      // What this piece and the ones after it hold goes the old way; the
      // replies to those after it are read off unused.
      const auto drop = [](std::string_view) {};
      for (size_t rest = k + 1; rest < pieces.size() && !GivenUp; ++rest)
        Collect(nntp::reply::OverviewFollows, drop);
      if (GivenUp) return TAsked::GivenUp;
      refusedFrom = pieces[k].Start;
      return TAsked::Refused;
    }
    if (Cache) Cache->Covered(pieces[k].Start, pieces[k].End);
  }
  return TAsked::Answered;
}

size_t THeaderPasses::OverviewPass(std::vector<TRequestRange>& requests) {
  const std::vector<TRequestRange> asked = requests;
  const size_t answered = OverviewRequests(requests);
  TakeStatAhead();
  // No overview line told which article the newest cached number is now.
  if (Cache && Cache->Unconfirmed() && !Renumbered && !GivenUp)
    Renumbered = Cache->Confirm(ServerMessageId(*Cache->Unconfirmed()), CacheLog());
  if (!Renumbered) return answered;
  // What came from the cache was of other articles.
  Renumbered = false;
  ForgetListed();
  requests = asked;
  if (GivenUp) return requests.size();
  if (OverviewCommand(Conn.Capabilities, Support) == nullptr) return 0;
  return OverviewRequests(requests);
}

std::function<void(const std::string&)> THeaderPasses::CacheLog() {
  return [this](const std::string& line) { Conn.Log(line); };
}

void THeaderPasses::ForgetListed() {
  Fresh.clear();
  Added = 0;
  Listed = 0;
  AnyAdded = false;
  HighestAdded = 0;
}

void THeaderPasses::SendStatAhead(const std::vector<TRequestRange>& requests) {
  if (!Cache || !Cache->Unconfirmed() || GivenUp) return;
  const int32_t newest = *Cache->Unconfirmed();
  for (const TRequestRange& request : requests)
    for (const TGroupCache::TPiece& piece : Cache->Split(request.Start, request.End))
      if (!piece.FromCache && piece.First - 1 == newest) return;
  // No overview will start at the newest cached article: STAT asks which
  // article it is, answered while the cached lines are taken in.
  if (Conn.WriteLine("STAT " + std::to_string(newest))) StatAhead = newest;
}

void THeaderPasses::TakeStatAhead() {
  if (StatAhead == 0) return;
  StatAhead = 0;
  nntp::TReply reply;
  Conn.ReadStatus(reply, false);
  if (reply.Outcome != nntp::TOutcome::Done) {
    GivenUp = true;
    return;
  }
  Renumbered = Cache->Confirm(StatMessageId(reply), CacheLog());
}

size_t THeaderPasses::OverviewRequests(std::vector<TRequestRange>& requests) {
  const std::string command = std::string(OverviewCommand(Conn.Capabilities, Support)) + " ";
  SendStatAhead(requests);
  for (size_t i = 0; i < requests.size(); ++i) {
    // What the cache holds is read from it, the rest asked for, in number
    // order: the list sees the lines as one reply would give them.
    const std::vector<TGroupCache::TPiece> pieces =
        Cache ? Cache->Split(requests[i].Start, requests[i].End)
              : std::vector<TGroupCache::TPiece>{{requests[i].Start, requests[i].End, false}};
    for (const TGroupCache::TPiece& piece : pieces) {
      if (piece.FromCache) {
        CachedLines(piece.First, piece.Last);
        continue;
      }
      // The answer to a STAT sent ahead comes before this one's.
      TakeStatAhead();
      if (GivenUp || Renumbered) return requests.size();
      // The new articles' overview starts one line early, at the newest
      // cached article: its Message-ID tells whether the numbers still
      // name the articles cached, without a request of its own.
      int32_t from = piece.First;
      if (Cache && Cache->Unconfirmed() && *Cache->Unconfirmed() == piece.First - 1) {
        from = piece.First - 1;
        ConfirmAt = from;
      }
      int32_t refusedFrom = piece.First;
      const TAsked asked = OverviewFromServer(command, {from, piece.Last}, refusedFrom);
      if (asked == TAsked::GivenUp || asked == TAsked::Renumbered) return requests.size();
      if (asked == TAsked::Refused) {
        // What was listed of the request stays; the rest goes the old way.
        Support.OverFailed = true;
        requests[i].Start = std::max(refusedFrom, piece.First);
        return i;
      }
    }
    if (GivenUp || Added >= Limit) break;
  }
  return requests.size();
}

void THeaderPasses::ThreadHeaderPass(const std::vector<TRequestRange>& requests) {
  const auto byNumber = RecordsByNumber(Articles);
  for (const char* field : {"MESSAGE-ID", "REFERENCES"}) {
    const bool isId = field[0] == 'M';
    int32_t matched = 0;
    for (const TRequestRange& request : requests) {
      const auto each = [&](std::string_view line) {
        const size_t blank = line.find(' ');
        int32_t n = 0;
        if (blank == std::string_view::npos || !ParseArticleNumber(line.substr(0, blank), n)) return;
        TArticleRec* article = FindRecord(byNumber, n);
        if (!article) return;
        const std::string_view value = line.substr(blank + 1);
        if (!OutOfMemory) {
          if (isId)
            article->SetMessageId(value);
          else
            article->SetReferences(value);
        }
        ++matched;
        CheckMemory(false);
      };
      const nntp::TReply reply =
          Ask(std::string("XHDR ") + field + " " + RangeText(request), nntp::reply::HeadFollows, each);
      if (GivenUp) return;
      if (!reply.Done()) continue;
      if (matched >= Limit) break;
    }
  }
}

void THeaderPasses::SubjectPass(const std::vector<TRequestRange>& requests) {
  for (const TRequestRange& request : requests) {
    Support.XhdrTried = true;
    const nntp::TReply reply =
        Ask(("XHDR SUBJECT " + RangeText(request)).substr(0, 13 + MaxRangeText), nntp::reply::HeadFollows,
            [this](std::string_view line) { SubjectLine(line); });
    if (!reply.Done()) {
      // A login turned down says nothing about XHDR; otherwise there is none here.
      if (Conn.LoginDeclined) Support.XhdrTried = false;
      return;
    }
    Support.XhdrWorks = true;
    if (GivenUp || Added >= Limit) return;
  }
}

void THeaderPasses::AuthorPass(const std::vector<TRequestRange>& requests) {
  const auto byNumber = RecordsByNumber(Articles);
  Added = 0;
  const auto each = [&](std::string_view line) {
    const size_t blank = line.find(' ');
    int32_t n = 0;
    if (blank == std::string_view::npos || !ParseArticleNumber(line.substr(0, blank), n)) return;
    TArticleRec* found = FindRecord(byNumber, n);
    if (!found) return;
    if (!OutOfMemory) found->Author = ExtractAuthor(FromHeaderLine(line.substr(blank + 1)));
    ++Added;
    Events.Added(Added);
    CheckMemory(false);
  };
  for (const TRequestRange& request : requests) {
    const nntp::TReply reply =
        Ask(("XHDR FROM " + RangeText(request)).substr(0, 10 + MaxRangeText), nntp::reply::HeadFollows, each);
    if (GivenUp) return;
    if (!reply.Done()) continue;
    if (Added >= Limit) return;
  }
}

void THeaderPasses::HeadFallback(int32_t From) {
  if (High == 0) return;
  for (int64_t J = From; J <= High && !GivenUp && Added < Limit; ++J) {
    const auto Number = static_cast<int32_t>(J);
    if (!IsRead(Number)) {
      const std::string NumberText = std::to_string(Number);
      std::string Subject = "<No Subject>";
      std::string Author = "?";
      std::string BaseSubject;
      std::string MessageId, References;
      int32_t N = Number;
      bool InReferences = false;
      // The field whose continuation lines may follow: 'S', 'F' or none.
      char Field = 0;
      bool HaveSubject = false, HaveFrom = false;
      std::string SubjectValue, FromValue;
      std::string Line;
      const auto each = [&](std::string_view text) {
        Line.assign(text);
        // RFC 5322 2.2.3: a line that begins with white space goes on
        // with the header before it.
        const bool Folded = !Line.empty() && (Line[0] == ' ' || Line[0] == '\t');
        // A folded Subject or From that needs decoding is read whole; a
        // plain one is taken from its first line as it always was.
        if (Folded && Field != 0) {
          std::string& Value = Field == 'S' ? SubjectValue : FromValue;
          if (NeedsDecoding(Value) || NeedsDecoding(Line)) Value += Line;
          return;
        }
        Field = 0;
        TrimLeading(Line);
        if (Folded && InReferences) {
          References += ' ';
          References += Line;
          return;
        }
        InReferences = false;
        if (HeaderIs(Line, "Message-ID")) MessageId = HeaderValue(Line);
        if (HeaderIs(Line, "References")) {
          References = HeaderValue(Line);
          InReferences = true;
        }
        if (Line.size() <= 7) return;
        for (size_t I = 0; I < 6; ++I)
          Line[I] = static_cast<char>(std::toupper(static_cast<unsigned char>(Line[I])));
        if (Line.compare(0, 6, "SUBJEC") == 0) {
          size_t From = 8;
          while (From + 1 < Line.size() && Line[From] == ' ') ++From;
          SubjectValue = Line.substr(From);
          Field = 'S';
          HaveSubject = true;
        } else if (Line.compare(0, 6, "FROM: ") == 0) {
          FromValue = Line.substr(6);
          Field = 'F';
          HaveFrom = true;
        }
      };
      const nntp::TReply reply = Ask("HEAD " + NumberText, nntp::reply::HeadFollows, each);
      // A refusal has no header lines to read either.
      const bool Ok = reply.Done();
      if (Ok) {
        size_t Position = std::min<size_t>(4, reply.Status.size());
        if (const int32_t Reported = NextNumber(reply.Status, Position); Reported > 0) N = Reported;
        if (HaveSubject) {
          Subject = CutToChars(ShownHeader(SubjectValue), MaxSubject);
          BaseSubject = StripReply(Subject);
        }
        if (HaveFrom) Author = ExtractAuthor("FROM: " + ShownHeader(FromValue));
      }
      if (Events.MemoryLow()) {
        Events.OutOfMemory();
        return;
      }
      // A header cut short is no article either.
      if (Ok && !GivenUp) {
        AddArticle(
            N, Number, NumberText, Subject,
            {.Author = Author, .BaseSubject = BaseSubject, .MessageId = MessageId, .References = References});
      }
    }
  }
}

bool THeaderPasses::Run() {
  TRaisedReserve Reserve;
  if (!SelectGroup()) return false;
  if (!Conn.Hooks().Verbose)
    Conn.Log("--- GROUP " + Group.Name + "  " + std::to_string(Low) + "->" + std::to_string(High));
  Group.FirstArticle = Low;
  Group.LastArticle = High;
  if (Cache && OverviewCommand(Conn.Capabilities, Support) != nullptr) Cache->Begin(Low, High, CacheLog());
  Events.Started();

  std::vector<TRequestRange> Requests;
  if (High != 0) Requests = BuildRequestList(Group.Ranges, Low, High, Limit);
  // Room for the list at once: growing it by steps moves it again and
  // again, and large blocks make the allocator tidy up each time.
  int64_t Asked = 0;
  for (const TRequestRange& Request : Requests) Asked += int64_t{Request.End} - Request.Start + 1;
  Fresh.reserve(static_cast<size_t>(std::clamp<int64_t>(Asked, 0, std::clamp<int64_t>(Limit, 0, 32768))));
  // The overview gives subjects, authors and the thread headers in one
  // pass. When the server refuses it part way, the requests it did not
  // answer go the old way.
  bool Overview = false;
  int32_t HeadFrom = Low;
  if (High != 0 && OverviewCommand(Conn.Capabilities, Support) != nullptr) {
    Overview = true;
    Requests.erase(Requests.begin(), Requests.begin() + static_cast<std::ptrdiff_t>(OverviewPass(Requests)));
    if (!Requests.empty()) HeadFrom = Requests.front().Start;
    Publish();
  }
  if (!Overview || !Requests.empty()) {
    if ((!Support.XhdrTried || Support.XhdrWorks) && High != 0) {
      SubjectPass(Requests);
      Publish();
      if (!OutOfMemory && !GivenUp) AuthorPass(Requests);
      if (SortByReferences(Articles.Params()) && Support.XhdrWorks && !OutOfMemory && !GivenUp) {
        ThreadHeaderPass(Requests);
        // The trees are known only now.
        Articles.InsertAll({});
      }
    }
    if (Support.XhdrTried && !Support.XhdrWorks && !GivenUp) {
      HeadFallback(HeadFrom);
      Publish();
    }
  }

  Group.LastArticle = AnyAdded ? HighestAdded : High;
  if (Cache) Cache->Finish();
  TellCut();
  return true;
}

std::optional<std::string> THeaderPasses::ServerMessageId(int32_t n) {
  const nntp::TReply reply = nntp::Stat(Conn, std::to_string(n));
  if (reply.Outcome != nntp::TOutcome::Done && reply.Outcome != nntp::TOutcome::Refused) GivenUp = true;
  return StatMessageId(reply);
}

std::optional<std::string> THeaderPasses::StatMessageId(const nntp::TReply& reply) {
  // "223 n <id>"; another answer tells nothing.
  if (!reply.Done() || reply.Code != 223) return std::nullopt;
  const size_t open = reply.Status.find('<');
  if (open == std::string::npos) return std::nullopt;
  const size_t close = reply.Status.find('>', open);
  if (close == std::string::npos) return std::nullopt;
  return reply.Status.substr(open, close - open + 1);
}

bool THeaderPasses::RunOffline() {
  TRaisedReserve reserve;
  const std::optional<std::pair<int32_t, int32_t>> span = Cache ? Cache->CachedSpan() : std::nullopt;
  if (!span) return false;
  Low = span->first;
  High = span->second;
  Group.FirstArticle = Low;
  Group.LastArticle = High;
  for (const TRequestRange& request : BuildRequestList(Group.Ranges, Low, High, Limit)) {
    // What the cache lacks stays unknown: it is neither listed nor taken
    // for read at the merge, which covers only up to the last listed.
    for (const TGroupCache::TPiece& piece : Cache->Split(request.Start, request.End))
      if (piece.FromCache) CachedLines(piece.First, piece.Last);
    if (Added >= Limit) break;
  }
  Publish();
  Group.LastArticle = AnyAdded ? HighestAdded : High;
  return true;
}

void THeaderPasses::TellCut() {
  Cut_ = {};
  if (GivenUp || High == 0 || High < Low || (!OutOfMemory && Listed < Limit)) return;
  // The numbers from Low to High, less those of the read ranges (which may
  // overlap one another) that lie among them.
  std::vector<std::pair<int64_t, int64_t>> read;
  for (const config::TReadRange& r : Group.Ranges)
    if (!r.Empty() && r.Last >= Low && r.First <= High)
      read.emplace_back(std::max<int64_t>(r.First, Low), std::min<int64_t>(r.Last, High));
  std::sort(read.begin(), read.end());
  int64_t unread = int64_t{High} - Low + 1, covered = int64_t{Low} - 1;
  for (const auto& [first, last] : read) {
    if (last <= covered) continue;
    unread -= last - std::max(first, covered + 1) + 1;
    covered = last;
  }
  Cut_ = {Listed, unread};
  if (!Cut_.Short()) return;
  Conn.Log(
      "--- Listed " + std::to_string(Listed) + " of " + std::to_string(unread) + " unread articles: " +
      (OutOfMemory ? std::string("memory ran short") : "Max Articles to List is " + std::to_string(Limit)));
}

void THeaderPasses::RunThreadHeaders() {
  std::vector<int32_t> numbers;
  for (int i = 0; i < Articles.Count(); ++i) numbers.push_back(Articles.Article(i)->Number);
  const std::vector<TRequestRange> requests = SpansOfNumbers(numbers);
  TRaisedReserve reserve;
  Limit = static_cast<int32_t>(numbers.size());
  Events.Started();
  // The server may have another group selected since the list came.
  if (nntp::Group(Conn, Group.Name).Done()) ThreadHeaderPass(requests);
}

std::string StripReply(std::string_view Subject) { return std::string(BaseSubjectOf(Subject)); }

std::string ExtractAuthor(std::string_view Line) { return std::string(AuthorOf(Line)); }

}  // namespace news
