#include "news/ArticleFetch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <memory>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/server/ServerLine.h"
#include "news/HeaderText.h"
#include "news/Login.h"
#include "news/NewsGroupsWindow.h"
#include "news/Overview.h"
#include "news/ReplyText.h"
#include "news/Scoring.h"
#include "news/SessionState.h"
#include "sys/MemoryBudget.h"
#include "ui/core/Program.h"
#include "ui/core/TextCells.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

constexpr int32_t EmptyFirst = std::numeric_limits<int32_t>::max();
constexpr size_t MaxSubject = 75;
constexpr size_t MaxRangeText = 21;
// The longest overview or header line kept; a longer one is cut there
// (and an overview line cut short of its counts is dropped).
constexpr size_t MaxLongLine = 16384;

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

// The fetch holds the event loop; between lines the idle hook keeps the
// clock going and the screen shows it. A few times a second is as often as
// anyone can see, and a list of thousands of lines must not pay a repaint
// for each.
class TPacer {
 public:
  void Beat() {
    // The clock itself is read only every few lines.
    if (++Beats % 16 != 0) return;
    const auto Now = std::chrono::steady_clock::now();
    if (Now - Last < std::chrono::milliseconds(50)) return;
    Last = Now;
    if (ui::TProgram* App = ui::TProgram::Application) {
      App->Idle();
      App->UpdateScreen();
    }
  }

 private:
  std::chrono::steady_clock::time_point Last = std::chrono::steady_clock::now();
  unsigned Beats = 0;
};

// Replies are judged by their first character: "4" and above fail.
bool Failed(const std::string& Status) {
  return Status.empty() || static_cast<unsigned char>(Status[0]) >= '4';
}

void ErrorBox(const std::string& Text) { ui::MessageBox(Text, ui::mfError | ui::mfOKButton); }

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

class TFetch {
 public:
  explicit TFetch(config::TGroupRec& Group) : Group(Group) {}
  bool Run();
  // Asks for the Message-IDs and References of the listed articles.
  void RunThreadHeaders();

 private:
  bool SelectGroup();
  void SubjectPass(const std::vector<TRequestRange>& Requests);
  void SubjectLine(const std::string& Line);
  void AuthorPass(const std::vector<TRequestRange>& Requests);
  // OVER (or XOVER) over the requests; the number of requests answered
  // when one was refused, else all of them.
  size_t OverviewPass(const std::vector<TRequestRange>& Requests);
  void OverviewLine(const std::string& Line);
  // XHDR MESSAGE-ID and XHDR REFERENCES over the requests, in the author
  // pass's manner, for the reply trees.
  void ThreadHeaderPass(const std::vector<TRequestRange>& Requests);
  void HeadFallback(int32_t From);
  void AddArticle(int32_t N, int32_t J, std::string_view NumberText, std::string_view Subject,
                  std::string Author, std::string BaseSubject);
  void Publish();

  // Sends a request and hands back its status line; a 480 logs in and
  // sends it again. One given up, or a login turned down (the session ends
  // after the fetch), reads as a failure and asks nothing more.
  std::string SendRequest(const std::string& Line);
  // The next data line of a reply, whole up to MaxLongLine; false at its
  // end, and when it was given up.
  bool ReadLongDataLine(std::string& Line);

  config::TGroupRec& Group;
  int32_t Low = 0;
  int32_t High = 0;
  int32_t Limit = 0;
  int32_t Added = 0;
  bool AnyAdded = false;
  int32_t HighestAdded = 0;
  bool OutOfMemory = false;
  // The user gave up waiting for a line (or the server went away): the
  // list ends with what was read, and nothing more is asked, so no article
  // the server did not get to name is taken for read later.
  bool GivenUp = false;
  // The articles added, in the order they came; they join Reading.Articles
  // in one step.
  std::vector<std::unique_ptr<TArticleRec>> Fresh;
  TPacer Pacer;
  std::string FromLine;
};

std::string TFetch::SendRequest(const std::string& Line) {
  std::string Status;
  if (SendCommand(Line, Status) != net::TReadOutcome::Line) {
    GivenUp = true;
    return "4";
  }
  if (Session.LoginDeclined) GivenUp = true;
  return Status;
}

bool TFetch::ReadLongDataLine(std::string& Line) {
  if (net::ServerReadLongLine(Line, MaxLongLine) != net::TReadOutcome::Line) {
    GivenUp = true;
    return false;
  }
  return Line != ".";
}

// The request's range as sent: Start-End, cut to 21 characters.
std::string RangeText(const TRequestRange& Request) {
  return (std::to_string(Request.Start) + "-" + std::to_string(Request.End)).substr(0, MaxRangeText);
}

// Records by number, the first in list order for a number listed twice
// (possible in the thread orders).
std::vector<std::pair<int32_t, TArticleRec*>> RecordsByNumber() {
  std::vector<std::pair<int32_t, TArticleRec*>> byNumber;
  if (Reading.Articles) {
    byNumber.reserve(static_cast<size_t>(Reading.Articles->Count()));
    for (int i = 0; i < Reading.Articles->Count(); ++i) {
      TArticleRec* article = Reading.Articles->Article(i);
      byNumber.emplace_back(article->Number, article);
    }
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
const char* OverviewCommand() {
  if (Reading.OverFailed) return nullptr;
  if (Session.Capabilities.Has("OVER")) return "OVER";
  if (Session.Capabilities.Has("XOVER")) return "XOVER";
  return nullptr;
}

bool TFetch::SelectGroup() {
  std::string Reply;
  const bool Answered = SendCommand("GROUP " + Group.Name, Reply) == net::TReadOutcome::Line;
  const bool Scanning = Reading.ScanningGroups;
  auto Refuse = [Scanning](const std::string& Text) {
    ErrorBox(Text);
    if (config::WaitBox && !Scanning) config::CloseWaitBox();
    return false;
  };
  if (Answered && Reply.compare(0, 3, "411") == 0) return Refuse(MissingGroupText);
  size_t Position = std::min<size_t>(4, Reply.size());
  NextNumber(Reply, Position);  // the estimated count is not used
  Low = NextNumber(Reply, Position);
  High = NextNumber(Reply, Position);
  // Anything but a readable 211 would send nonsense requests and spoil the
  // read state at the merge: the group is left exactly as it was.
  if (!Answered || Reply.compare(0, 3, "211") != 0 || Low < 0 || High < 0)
    return Refuse(RefusedGroupText + Reply);
  return true;
}

void TFetch::AddArticle(int32_t N, int32_t J, std::string_view NumberText, std::string_view Subject,
                        std::string Author, std::string BaseSubject) {
  std::string ListText;
  ListText.reserve(2 + NumberText.size() + Subject.size());
  ListText += UnreadMark;
  ListText += NumberText;
  ListText += ' ';
  ListText += Subject;
  // The record takes the texts over as they are (each within its limit
  // already), rather than copies: a fetch of thousands makes many.
  auto Article = std::make_unique<TArticleRec>(N, std::string_view(), "?", std::string_view());
  // The limits count characters, never cutting one.
  ListText.resize(ui::CharsToBytes(ListText, MaxListText));
  Article->ListText = std::move(ListText);
  if (!Author.empty()) {
    Author.resize(ui::CharsToBytes(Author, MaxAuthor));
    Article->Author = std::move(Author);
  }
  BaseSubject.resize(ui::CharsToBytes(BaseSubject, MaxBaseSubject));
  Article->BaseSubject = std::move(BaseSubject);
  Fresh.push_back(std::move(Article));
  ++Added;
  HighestAdded = AnyAdded ? std::max(HighestAdded, J) : J;
  AnyAdded = true;
  config::ShowWaitCount(Added);
}

void TFetch::Publish() {
  if (Fresh.empty()) return;
  if (!Reading.Articles) Reading.Articles = std::make_unique<TArticleCollection>();
  Reading.Articles->InsertAll(std::move(Fresh));
  Fresh.clear();
}

void TFetch::SubjectLine(const std::string& Line) {
  // "number subject"; a line without the blank names no article.
  const size_t Blank = Line.find(' ');
  if (Blank == std::string::npos) return;
  const std::string_view NumberText = std::string_view(Line).substr(0, Blank);
  int32_t J = 0;
  if (ParseArticleNumber(NumberText, J) && !IsArticleRead(Group.Ranges, J)) {
    // Decoded whole, then cut: a cut encoded word would not decode.
    const std::string Subject = CutToChars(ShownHeader(std::string_view(Line).substr(Blank + 1)), MaxSubject);
    if (!OutOfMemory && Added < Limit) AddArticle(J, J, NumberText, Subject, "?", StripReply(Subject));
  }
  if (!OutOfMemory && ui::TProgram::LowMemory()) {
    ui::MessageBox(OutOfMemoryText, ui::mfError | ui::mfOKButton, config::hcAnswerFirst);
    OutOfMemory = true;
  }
}

void TFetch::OverviewLine(const std::string& line) {
  const std::optional<TOverviewLine> over = ParseOverviewLine(line);
  if (over && !IsArticleRead(Group.Ranges, over->Number) && !OutOfMemory && Added < Limit) {
    // Decoded whole, then cut: a cut encoded word would not decode. A plain
    // subject is taken as it stands, without a copy.
    std::string decoded;
    std::string_view subject = over->Subject;
    if (NeedsDecoding(subject)) {
      decoded = ShownHeader(subject);
      subject = decoded;
    }
    subject = subject.substr(0, ui::CharsToBytes(subject, MaxSubject));
    // ExtractAuthor reads a header line; one buffer serves every article.
    FromLine.assign("From: ");
    if (NeedsDecoding(over->From))
      FromLine.append(ShownHeader(over->From));
    else
      FromLine.append(over->From);
    AddArticle(over->Number, over->Number, over->NumberText, subject, ExtractAuthor(FromLine),
               StripReply(subject));
    Fresh.back()->SetMessageId(over->MessageId);
    Fresh.back()->SetReferences(over->References);
    ScoreFetchedArticle(*Fresh.back(), *over);
  }
  if (!OutOfMemory && ui::TProgram::LowMemory()) {
    ui::MessageBox(OutOfMemoryText, ui::mfError | ui::mfOKButton, config::hcAnswerFirst);
    OutOfMemory = true;
  }
}

size_t TFetch::OverviewPass(const std::vector<TRequestRange>& requests) {
  const std::string command = OverviewCommand();
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::string status = SendRequest(command + " " + RangeText(requests[i]));
    if (GivenUp) break;
    // RFC 3977 8.3.2: no articles in that range, which is an answer.
    if (status.compare(0, 3, "423") == 0) continue;
    if (Failed(status)) {
      Reading.OverFailed = true;
      return i;
    }
    std::string line;
    while (ReadLongDataLine(line)) {
      OverviewLine(line);
      Pacer.Beat();
    }
    if (GivenUp || Added >= Limit) break;
  }
  return requests.size();
}

void TFetch::ThreadHeaderPass(const std::vector<TRequestRange>& requests) {
  const auto byNumber = RecordsByNumber();
  for (const char* field : {"MESSAGE-ID", "REFERENCES"}) {
    const bool isId = field[0] == 'M';
    int32_t matched = 0;
    for (const TRequestRange& request : requests) {
      if (Failed(SendRequest(std::string("XHDR ") + field + " " + RangeText(request)))) {
        if (GivenUp) return;
        continue;
      }
      std::string line;
      while (ReadLongDataLine(line)) {
        const size_t blank = line.find(' ');
        int32_t n = 0;
        if (blank != std::string::npos && ParseArticleNumber(std::string_view(line).substr(0, blank), n)) {
          if (TArticleRec* article = FindRecord(byNumber, n)) {
            const std::string_view value = std::string_view(line).substr(blank + 1);
            if (!OutOfMemory) {
              if (isId)
                article->SetMessageId(value);
              else
                article->SetReferences(value);
            }
            ++matched;
            if (ui::TProgram::LowMemory()) OutOfMemory = true;
          }
        }
        Pacer.Beat();
      }
      if (GivenUp) return;
      if (matched >= Limit) break;
    }
  }
}

void TFetch::SubjectPass(const std::vector<TRequestRange>& Requests) {
  for (const TRequestRange& Request : Requests) {
    Reading.XhdrTried = true;
    const std::string Ask =
        ("XHDR SUBJECT " + std::to_string(Request.Start) + "-" + std::to_string(Request.End))
            .substr(0, 13 + MaxRangeText);
    if (Failed(SendRequest(Ask))) {
      // A login turned down says nothing about XHDR; otherwise there is none here.
      if (Session.LoginDeclined) Reading.XhdrTried = false;
      return;
    }
    Reading.XhdrWorks = true;
    std::string Line;
    // Whole lines: the rest of a long one is no line of its own (a subject
    // going on with "2024 results" would name article 2024), and an
    // encoded word cut in two would not decode.
    while (ReadLongDataLine(Line)) {
      SubjectLine(Line);
      Pacer.Beat();
    }
    if (GivenUp || Added >= Limit) return;
  }
}

void TFetch::AuthorPass(const std::vector<TRequestRange>& Requests) {
  const auto ByNumber = RecordsByNumber();

  Added = 0;
  for (const TRequestRange& Request : Requests) {
    const std::string Ask = ("XHDR FROM " + std::to_string(Request.Start) + "-" + std::to_string(Request.End))
                                .substr(0, 10 + MaxRangeText);
    if (Failed(SendRequest(Ask))) {
      if (GivenUp) return;
      continue;
    }
    std::string Line;
    while (ReadLongDataLine(Line)) {
      const size_t Blank = Line.find(' ');
      int32_t N = 0;
      if (Blank != std::string::npos && ParseArticleNumber(std::string_view(Line).substr(0, Blank), N)) {
        if (TArticleRec* Found = FindRecord(ByNumber, N)) {
          if (!OutOfMemory) Found->Author = ExtractAuthor("From: " + ShownHeader(Line.substr(Blank + 1)));
          ++Added;
          config::ShowWaitCount(Added);
          if (ui::TProgram::LowMemory()) OutOfMemory = true;
        }
      }
      Pacer.Beat();
    }
    if (GivenUp || Added >= Limit) return;
  }
}

void TFetch::HeadFallback(int32_t From) {
  if (High == 0) return;
  for (int64_t J = From; J <= High && !GivenUp && Added < Limit; ++J) {
    const auto Number = static_cast<int32_t>(J);
    if (!IsArticleRead(Group.Ranges, Number)) {
      const std::string NumberText = std::to_string(Number);
      std::string Subject = "<No Subject>";
      std::string Author = "?";
      std::string BaseSubject;
      std::string MessageId, References;
      const std::string Status = SendRequest("HEAD " + NumberText);
      // A 5xx reply has no header lines to read either.
      const bool Ok = !Failed(Status);
      int32_t N = Number;
      if (Ok) {
        size_t Position = std::min<size_t>(4, Status.size());
        if (const int32_t Reported = NextNumber(Status, Position); Reported > 0) N = Reported;
        std::string Line;
        bool InReferences = false;
        // The field whose continuation lines may follow: 'S', 'F' or none.
        char Field = 0;
        bool HaveSubject = false, HaveFrom = false;
        std::string SubjectValue, FromValue;
        while (ReadLongDataLine(Line)) {
          // RFC 5322 2.2.3: a line that begins with white space goes on
          // with the header before it.
          const bool Folded = !Line.empty() && (Line[0] == ' ' || Line[0] == '\t');
          // A folded Subject or From that needs decoding is read whole; a
          // plain one is taken from its first line as it always was.
          if (Folded && Field != 0) {
            std::string& Value = Field == 'S' ? SubjectValue : FromValue;
            if (NeedsDecoding(Value) || NeedsDecoding(Line)) Value += Line;
            continue;
          }
          Field = 0;
          TrimLeading(Line);
          if (Folded && InReferences) {
            References += ' ';
            References += Line;
            continue;
          }
          InReferences = false;
          if (HeaderIs(Line, "Message-ID")) MessageId = HeaderValue(Line);
          if (HeaderIs(Line, "References")) {
            References = HeaderValue(Line);
            InReferences = true;
          }
          if (Line.size() <= 7) continue;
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
        }
        if (HaveSubject) {
          Subject = CutToChars(ShownHeader(SubjectValue), MaxSubject);
          BaseSubject = StripReply(Subject);
        }
        if (HaveFrom) Author = ExtractAuthor("FROM: " + ShownHeader(FromValue));
      }
      if (ui::TProgram::LowMemory()) {
        ui::MessageBox(OutOfMemoryText, ui::mfError | ui::mfOKButton, config::hcAnswerFirst);
        return;
      }
      // A header cut short is no article either.
      if (Ok && !GivenUp) {
        AddArticle(N, Number, NumberText, Subject, std::move(Author), std::move(BaseSubject));
        Fresh.back()->SetMessageId(MessageId);
        Fresh.back()->SetReferences(References);
      }
    }
    Pacer.Beat();
  }
}

bool TFetch::Run() {
  TRaisedReserve Reserve;
  if (!SelectGroup()) return false;
  if (!net::Conversation.VerboseLog)
    net::WriteLogLine("--- GROUP " + Group.Name + "  " + std::to_string(Low) + "->" + std::to_string(High));
  Group.FirstArticle = Low;
  Group.LastArticle = High;
  Limit = config::MaxArticlesLimit(config::Params);
  const bool Scanning = Reading.ScanningGroups;
  if (!Scanning) config::ShowWaitBox(FetchWaitText);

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
  if (High != 0 && OverviewCommand() != nullptr) {
    Overview = true;
    Requests.erase(Requests.begin(), Requests.begin() + static_cast<std::ptrdiff_t>(OverviewPass(Requests)));
    if (!Requests.empty()) HeadFrom = Requests.front().Start;
    Publish();
  }
  if (!Overview || !Requests.empty()) {
    if ((!Reading.XhdrTried || Reading.XhdrWorks) && High != 0) {
      SubjectPass(Requests);
      Publish();
      if (!OutOfMemory && !GivenUp) AuthorPass(Requests);
      if (SortByReferences() && Reading.XhdrWorks && !OutOfMemory && !GivenUp) {
        ThreadHeaderPass(Requests);
        // The trees are known only now.
        if (Reading.Articles) Reading.Articles->InsertAll({});
      }
    }
    if (Reading.XhdrTried && !Reading.XhdrWorks && !GivenUp) {
      HeadFallback(HeadFrom);
      Publish();
    }
  }

  Group.LastArticle = AnyAdded ? HighestAdded : High;
  if (!Scanning) config::CloseWaitBox();
  return true;
}

void TFetch::RunThreadHeaders() {
  // Spans of the listed numbers, short gaps carried as the list's requests
  // carry them, at most as many requests as a fetch sends.
  std::vector<int32_t> numbers;
  for (int i = 0; i < Reading.Articles->Count(); ++i) numbers.push_back(Reading.Articles->Article(i)->Number);
  std::sort(numbers.begin(), numbers.end());
  std::vector<TRequestRange> requests;
  for (int32_t n : numbers) {
    if (!requests.empty() && (int64_t{n} - requests.back().End <= MinSpanGap + 1 ||
                              requests.size() == static_cast<size_t>(MaxRequestRanges)))
      requests.back().End = std::max(requests.back().End, n);
    else
      requests.push_back({n, n});
  }
  TRaisedReserve reserve;
  Limit = static_cast<int32_t>(numbers.size());
  config::ShowWaitBox(FetchWaitText);
  // The server may have another group selected since the list came.
  std::string reply;
  if (SendCommand("GROUP " + Group.Name, reply) == net::TReadOutcome::Line && reply.compare(0, 3, "211") == 0)
    ThreadHeaderPass(requests);
  config::CloseWaitBox();
}

}  // namespace

bool ListLacksThreadHeaders() {
  if (!Reading.Articles || Reading.Articles->Count() == 0) return false;
  for (int i = 0; i < Reading.Articles->Count(); ++i)
    if (!Reading.Articles->Article(i)->MessageId.empty()) return false;
  return true;
}

void FetchThreadHeaders() {
  if (!Session.Connected || !Reading.ArticleListGroup || !ListLacksThreadHeaders()) return;
  if (Reading.XhdrTried && !Reading.XhdrWorks) return;
  TFetch(*Reading.ArticleListGroup).RunThreadHeaders();
}

config::TGroupRec* FocusedGroup() {
  if (!NewsGroupsList || !config::Groups) return nullptr;
  const int Index = NewsGroupsList->Focused;
  if (Index < 0 || Index >= config::Groups->Count()) return nullptr;
  return config::Groups->Group(Index);
}

bool FetchArticleList() {
  config::TGroupRec* Group = FocusedGroup();
  if (!Group) return false;
  if (!Reading.Articles) Reading.Articles = std::make_unique<TArticleCollection>();
  return TFetch(*Group).Run();
}

std::vector<TRequestRange> BuildRequestList(
    const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t Low, int32_t High,
    int32_t Limit) {
  std::vector<TRequestRange> List;
  auto Clamp = [](int64_t V) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  // Adds [S, E]; false once the list is full, the last request then
  // reaching to the end of the span.
  auto Add = [&](int64_t S, int64_t E, int64_t SpanEnd) {
    if (List.size() == MaxRequestRanges) {
      List.back().End = Clamp(SpanEnd);
      return false;
    }
    List.push_back({Clamp(S), Clamp(E)});
    return true;
  };

  int64_t J = Low;  // start of the pending span
  size_t I = 0;     // the read range that ends it
  for (int Iteration = 0; Iteration < MaxRequestRanges; ++Iteration) {
    const bool LastSpan = I >= Ranges.size() || Ranges[I].First == EmptyFirst;
    const int64_t N = LastSpan ? High : int64_t{Ranges[I].First} - 1;
    const bool Emit = N - J > MinSpanGap || (N == High && N >= J);
    bool Room = true;
    if (Emit) {
      if (Limit > 0 && N - J > Limit) {
        // Pieces of Limit numbers, so the list can stop after the piece
        // that fills it.
        const int64_t K = (N - J) / Limit;
        for (int64_t M = 0; M <= K && Room; ++M) {
          const int64_t S = J + M * Limit;
          Room = Add(S, M == K ? N : S + Limit - 1, N);
        }
      } else {
        Room = Add(J, N, N);
      }
    }
    if (LastSpan || !Room) break;
    if (Emit || N < J) J = int64_t{Ranges[I].Last} + 1;
    ++I;
  }
  return List;
}

bool IsArticleRead(const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t N) {
  for (const config::TReadRange& Range : Ranges)
    if (Range.First <= N && N <= Range.Last) return true;
  return false;
}

std::string StripReply(std::string_view Subject) {
  std::string Base = CutToChars(Subject, MaxBaseSubject);
  const auto Upper = [](char C) { return static_cast<char>(std::toupper(static_cast<unsigned char>(C))); };
  if (Base.size() >= 5 && Upper(Base[0]) == 'R' && Upper(Base[1]) == 'E' && Base[2] == ':' && Base[3] == ' ')
    Base.erase(0, 4);
  return Base;
}

std::string ExtractAuthor(std::string_view Line) {
  std::string_view Text;
  const size_t Open = Line.find('(');
  if (Open != std::string_view::npos && Line.size() > Open + 1 && Line[Open + 1] != ')') {
    // The comment: "addr (Name)" gives Name; no ")" leaves the rest.
    std::string_view Comment = Line.substr(Open + 1);
    const size_t Close = Comment.find(')');
    if (Close != std::string_view::npos && Close > 0) Comment = Comment.substr(0, Close);
    Text = Comment;
  } else if (Line.size() >= 7) {
    Text = Line.substr(6);
  } else {
    Text = "?";
  }
  std::string Author = CutToChars(Text, MaxAuthor);
  TrimLeading(Author);
  if (Author.empty()) Author.assign(1, ' ');
  return Author;
}

}  // namespace news
