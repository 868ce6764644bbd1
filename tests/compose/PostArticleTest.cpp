#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compose/CancelLock.h"
#include "compose/PostArticle.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "news/SessionFixture.h"
#include "news/SessionState.h"
#include "support/LogTap.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"

// Posting against the scripted news peer: what goes over the wire, and
// what the user sees when the server refuses or falls silent.
namespace {

using namespace std::chrono_literals;
using compose::TPostDialogRec;
using nettest::TNntpPeer;

// Cuts at "\n" only, so a "\r" stays on its line, and a final "\n" adds no empty line: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// What the client sent after the session was set up (MODE READER).
std::vector<std::string> SentAfterModeReader(const TNntpPeer& peer) {
  std::vector<std::string> sent;
  bool on = false;
  for (const std::string& l : Split(peer.Log())) {
    if (l.rfind("C: ", 0) != 0) continue;
    if (on) sent.push_back(l.substr(3));
    // Tested after the push, so this MODE READER line itself stays out: a log of "C: MODE READER",
    // "S: 200", "C: POST" gives just "POST".
    if (l == "C: MODE READER") on = true;
  }
  return sent;
}

// Ends every line with "\n", so no lines at all give "" while one empty line gives "\n". Comparing
// joined texts therefore still tells the two apart, and a failure prints as readable text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

void SetSignature(config::TStoredState& stored, const std::vector<std::string>& lines) {
  stored.SignatureCount = static_cast<int>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) stored.SignatureLines[i] = lines[i];
}

// A session with the scripted peer, a composition window holding Text,
// and the parameter record of a user.
class Posting {
 public:
  explicit Posting(const std::string& scenario, const std::string& text = "Hello\r\n")
      : Peer(scenario), App((Started = Peer.Started, Peer.Server()), newstest::OwnState) {
    State.Stored.Params.UserName.Set("Ada Lovelace");
    State.Stored.Params.Organization.Set("Analytical Engines");
    State.Stored.Params.MailUser.Set("ada");
    State.Stored.Params.TimeZone.Set("GMT");
    SetSignature(State.Stored, {});
    news::Connect(State);
    Connected = State.Session.Connected;
    // Queued broadcasts and boxes of connecting are not part of the test.
    App.TakeNewsGroupsBroadcast();
    State.Session.LocalHostName = "pc.example.net";
    Window = App.H.App->Desktop->Insert(std::make_unique<ui::TEditWindow>(
        State.Editors, ui::TRect(0, 0, 80, 22), "", 2, "New Article", false));
    Window->Editor->SetText(text);
    State.Reading.ComposeGroups = "ravlok.test";
    State.Reading.ComposeSubject = "A subject";
  }
  ~Posting() {
    App.H.Driver.SetStarvedHandler(nullptr);
    SetSignature(State.Stored, {});
    // Its editor shares the editors' part of State, which goes before the
    // session app's desktop does.
    App.H.App->Desktop->Destroy(Window);
  }

  // Runs the command; each time it waits for a key, the screen is kept
  // and the next key goes in. Keys left over are not pressed.
  void Post(std::vector<uint16_t> keys) {
    size_t next = 0;
    App.H.Driver.SetStarvedHandler([&] {
      if (next >= keys.size()) return false;
      App.H.App->UpdateScreen();
      Screens.push_back(App.H.Driver.ScreenText());
      App.H.Driver.PushKey(keys[next++]);
      return true;
    });
    compose::PostArticle(State, Window->Editor);
    App.H.Driver.SetStarvedHandler(nullptr);
    KeysUsed = next;
  }
  // Whether a screen showed text, also wrapped inside a box.
  bool Saw(const std::string& text) const {
    for (const auto& s : Screens)
      if (s.find(text) != std::string::npos || BoxText(s).find(text) != std::string::npos) return true;
    return false;
  }
  // The words inside the double frame of a box, one blank between lines.
  static std::string BoxText(const std::string& screen) {
    const std::string bar = "\u2551";
    std::string words;
    for (const std::string& row : Split(screen)) {
      const size_t a = row.find(bar), b = row.rfind(bar);
      if (a == std::string::npos || a == b) continue;
      std::string inner = row.substr(a + bar.size(), b - a - bar.size());
      const size_t first = inner.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      inner = inner.substr(first, inner.find_last_not_of(' ') - first + 1);
      words += (words.empty() ? "" : " ") + inner;
    }
    return words;
  }

  bool Started = false;
  TNntpPeer Peer;
  newstest::TSessionApp App;
  // The state the fixture's session and the post work on: the session
  // app's own.
  news::TNewsState& State = App.State;
  // Built before the constructor's body runs, so the limit already holds while the session
  // connects.
  nettest::TReadTimeout Timeout{3000ms};
  bool Connected = false;
  // Owned by the desktop, which took the window over in Insert; valid only while App lives.
  ui::TEditWindow* Window = nullptr;
  std::vector<std::string> Screens;
  size_t KeysUsed = 0;
};

// Answers No in the retry box, which gives up waiting for the server.
const uint16_t No = ui::KeyCodeForChar('n');

TEST(PostArticle, HeaderBlockInItsOrder) {
  config::TStoredState stored;
  news::TNewsState state{stored};
  stored.Params = config::NewParams();
  stored.Params.UserName.Set("Ada Lovelace");
  stored.Params.Organization.Set("Analytical Engines");
  stored.Params.MailUser.Set("ada");
  stored.Params.MailHost.Set("example.net");
  stored.Params.TimeZone.Set("EST");
  state.Session.LocalHostName = "pc.example.net";
  TPostDialogRec fields{};
  fields.Distribution.Set("world");
  fields.Groups.Set("ravlok.test,alt.test");
  fields.Subject.Set("Re: hello");
  const sys::TDateTime when{2026, 1, 3, 9, 5, 7, 0};

  state.Reading.ParentMessageId = "<p@x.net>";
  state.Reading.ParentReferences = "<r@x.net>";
  const compose::TPostIdentity identity{"<20260103090507.1f.1.ada@example.net>", "sha256:LOCK", "", ""};
  EXPECT_EQ(Joined(compose::PostHeaderLines(state, fields, when, identity, 7)),
            "Path: pc.example.net\n"
            "Newsgroups: ravlok.test,alt.test\n"
            "From: ada@example.net  (Ada Lovelace)\n"
            "References: <r@x.net> <p@x.net>\n"
            "Subject: Re: hello\n"
            "Date: Sat, 03 Jan 2026 09:05:07 +0000\n"
            "Organization: Analytical Engines\n"
            "Message-ID: <20260103090507.1f.1.ada@example.net>\n"
            "Distribution: world\n"
            "Cancel-Lock: sha256:LOCK\n"
            "User-Agent: Ravlok/1.0 (Linux)\n"
            "Lines: 7\n");

  // A supersede names the old article and carries its key.
  const compose::TPostIdentity replacing{"<new@example.net>", "sha256:LOCK", "<old@example.net>",
                                         "sha256:KEY"};
  const auto superseding = compose::PostHeaderLines(state, fields, when, replacing, 7);
  EXPECT_NE(Joined(superseding)
                .find("Distribution: world\nSupersedes: <old@example.net>\n"
                      "Cancel-Lock: sha256:LOCK\nCancel-Key: sha256:KEY\nUser-Agent"),
            std::string::npos)
      << Joined(superseding);

  // No parent: no References; no name: the bare address; empty
  // organization and distribution still go; no secret: no Cancel-Lock.
  state.Reading = {};
  stored.Params.UserName.Set("");
  stored.Params.Organization.Set("");
  fields.Distribution.Set("");
  const auto lines = compose::PostHeaderLines(state, fields, when, {"<i@example.net>", "", "", ""}, 0);
  ASSERT_EQ(lines.size(), 10u) << Joined(lines);
  EXPECT_EQ(lines[2], "From: ada@example.net");
  EXPECT_EQ(lines[3], "Subject: Re: hello");
  EXPECT_EQ(lines[5], "Organization: ");
  EXPECT_EQ(lines[7], "Distribution: ");
  EXPECT_EQ(lines[9], "Lines: 0");

  // The cancel of an article: its groups, the control line and the key.
  stored.Params.UserName.Set("Ada Lovelace");
  EXPECT_EQ(Joined(compose::CancelHeaderLines(state, "ravlok.test", "<old@example.net>", when,
                                              {"<c@example.net>", "", "", "sha256:KEY"}, 1)),
            "Path: pc.example.net\n"
            "Newsgroups: ravlok.test\n"
            "From: ada@example.net  (Ada Lovelace)\n"
            "Subject: cmsg cancel <old@example.net>\n"
            "Control: cancel <old@example.net>\n"
            "Date: Sat, 03 Jan 2026 09:05:07 +0000\n"
            "Message-ID: <c@example.net>\n"
            "Cancel-Key: sha256:KEY\n"
            "User-Agent: Ravlok/1.0 (Linux)\n"
            "Lines: 1\n");
}

TEST(PostArticle, DialogLayoutFocusAndTabOrder) {
  testing_support::TUiHarness h;
  auto dialog = compose::CreatePostDialog();
  EXPECT_EQ(dialog->GetBounds(), ui::TRect(5, 6, 73, 17));
  std::vector<ui::TInputLine*> inputs;
  std::vector<ui::TButton*> buttons;
  for (ui::TView* v : dialog->Children()) {
    if (auto* i = dynamic_cast<ui::TInputLine*>(v)) inputs.push_back(i);
    if (auto* b = dynamic_cast<ui::TButton*>(v)) buttons.push_back(b);
  }
  // The counts are asserted first because everything below indexes into these lists.
  ASSERT_EQ(inputs.size(), 3u);
  ASSERT_EQ(buttons.size(), 2u);
  // Insertion order: Distribution, Groups, the buttons, Subject.
  EXPECT_EQ(inputs[0]->GetBounds(), ui::TRect(18, 4, 34, 5));
  EXPECT_EQ(inputs[0]->MaxLen, 15);
  // The field is 45 columns wide but takes 128 characters, so a long list of groups is not limited
  // to what fits on screen.
  EXPECT_EQ(inputs[1]->GetBounds(), ui::TRect(18, 6, 63, 7));
  EXPECT_EQ(inputs[1]->MaxLen, 128);
  EXPECT_EQ(inputs[2]->GetBounds(), ui::TRect(18, 2, 63, 3));
  EXPECT_EQ(inputs[2]->MaxLen, 80);
  EXPECT_EQ(buttons[0]->GetBounds(), ui::TRect(20, 8, 30, 10));
  EXPECT_EQ(buttons[0]->Command, ui::cmOK);
  EXPECT_TRUE(buttons[0]->AmDefault);
  EXPECT_EQ(buttons[1]->GetBounds(), ui::TRect(40, 8, 52, 10));
  EXPECT_EQ(buttons[1]->Command, ui::cmCancel);

  // The record fills the inputs in insertion order, Distribution, Groups, Subject, although
  // Subject stands topmost. Inserting the views in another order would put the texts into the
  // wrong fields.
  TPostDialogRec rec{};
  rec.Distribution.Set("world");
  rec.Groups.Set("ravlok.test");
  rec.Subject.Set("Re: hi");
  dialog->SetData(&rec);
  EXPECT_EQ(inputs[0]->Data, "world");
  EXPECT_EQ(inputs[1]->Data, "ravlok.test");
  EXPECT_EQ(inputs[2]->Data, "Re: hi");

  // The desktop takes over the dialog, and dialog is empty from here on. The pointers collected
  // above stay good, since the views still belong to the same dialog.
  ui::TDialog* shown = h.App->Desktop->Insert(std::move(dialog));
  h.Run();
  EXPECT_TRUE(h.Shows("Post Article"));
  EXPECT_TRUE(h.Shows("     Subject"));
  EXPECT_TRUE(h.Shows("Distribution"));
  EXPECT_TRUE(h.Shows("      Groups"));
  const std::vector<ui::TView*> order{inputs[2], inputs[0], inputs[1], buttons[0], buttons[1], inputs[2]};
  // Focus is checked before each Tab, so i is the number of tabs pressed so far. The sixth entry
  // repeats Subject to prove that the fifth Tab wraps around from Cancel.
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(shown->Current, order[i]) << "after " << i << " tabs";
    h.Driver.PushKey(ui::kbTab);
    h.Run();
  }
}

TEST(PostArticle, SendsTheHeaderBlockTheTextAndTheSignature) {
  Posting p("post", "Hi there\r\n\r\n.\r\n..dots\r\nlast line without Enter");
  ASSERT_TRUE(p.Started && p.Connected);
  SetSignature(p.State.Stored, {"-- ", ".Ada", ""});
  const std::string before = p.Window->Editor->Text();
  p.Post({ui::kbEnter, ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("S: 240"));
  const std::vector<std::string> sent = SentAfterModeReader(p.Peer);
  ASSERT_GE(sent.size(), 14u) << Joined(sent);
  EXPECT_EQ(sent[0], "POST");
  EXPECT_EQ(sent[1], "Path: pc.example.net");
  EXPECT_EQ(sent[2], "Newsgroups: ravlok.test");
  EXPECT_EQ(sent[3], "From: ada@mail.example.net  (Ada Lovelace)");
  EXPECT_EQ(sent[4], "Subject: A subject");
  EXPECT_EQ(sent[5].rfind("Date: ", 0), 0u);
  EXPECT_EQ(sent[6], "Organization: Analytical Engines");
  EXPECT_EQ(sent[7].rfind("Message-ID: <", 0), 0u);
  EXPECT_NE(sent[7].find(".ada@mail.example.net>"), std::string::npos) << sent[7];
  EXPECT_EQ(sent[8], "Distribution: world");
  EXPECT_EQ(sent[9].rfind("Cancel-Lock: sha256:", 0), 0u) << sent[9];
  EXPECT_EQ(sent[10], "User-Agent: Ravlok/1.0 (Linux)");
  EXPECT_EQ(sent[11], "Lines: 9") << "five text lines, the separator, three signature lines";
  const std::vector<std::string> rest(sent.begin() + 12, sent.end());
  EXPECT_EQ(Joined(rest), Joined({"", "Hi there", "", "..", "...dots", "last line without Enter", "", "-- ",
                                  "..Ada", "", "."}));
  EXPECT_FALSE(p.Saw("Posting failed"));
  EXPECT_TRUE(p.Saw("The article was posted to ravlok.test."));
  EXPECT_EQ(p.KeysUsed, 2u);
  EXPECT_EQ(p.State.Reading.PostedGroups, "ravlok.test");
  EXPECT_EQ(sent[7], "Message-ID: " + p.State.Reading.PostedMessageId);
  EXPECT_EQ(p.Window->Editor->Text(), before);
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
}

// A secret file that others can read is not used: a box says so before
// anything is sent, once a run, and the article goes without a lock.
TEST(PostArticle, ASecretOthersCanReadIsRefusedAndThePostGoesWithoutALock) {
  Posting p("post", "Hi there\r\n");
  ASSERT_TRUE(p.Started && p.Connected);
  { std::ofstream(compose::CancelSecretFileName) << "a secret for all to see\n"; }
  chmod(compose::CancelSecretFileName, 0644);
  p.Post({ui::kbEnter, ui::kbEnter, ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("S: 240"));
  ASSERT_GE(p.Screens.size(), 1u);
  EXPECT_NE(Posting::BoxText(p.Screens[0]).find("can be read by other users"), std::string::npos)
      << p.Screens[0];
  EXPECT_EQ(p.Peer.Log().find("C: POST"), p.Peer.Log().rfind("C: POST")) << "POST once";
  const std::vector<std::string> sent = SentAfterModeReader(p.Peer);
  for (const std::string& line : sent) EXPECT_NE(line.rfind("Cancel-Lock:", 0), 0u) << line;
  EXPECT_EQ(p.KeysUsed, 3u);

  // The second post of the run asks nothing more.
  p.State.Reading.PostedMessageId.clear();
  p.Post({ui::kbEnter, ui::kbEnter});
  EXPECT_EQ(p.KeysUsed, 2u);
}

// Once posted, Alt-O asks first; Enter (No, the default) sends nothing,
// Yes posts again under a new Message-ID.
TEST(PostArticle, APostedCompositionAsksBeforeItGoesAgain) {
  Posting p("post", "Hi there\r\n");
  ASSERT_TRUE(p.Started && p.Connected);
  const testing_support::TLogTap log(p.State.Log);
  p.Post({ui::kbEnter, ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("S: 240"));
  const std::string first = p.State.Reading.PostedMessageId;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(log.Count("--- Posted "), 1u) << log.Text();
  EXPECT_EQ(log.Count("--- Posted " + first + " to ravlok.test\n"), 1u) << log.Text();
  auto posts = [&] {
    const std::string log = p.Peer.Log();
    size_t n = 0;
    for (size_t at = log.find("C: POST\n"); at != std::string::npos; at = log.find("C: POST\n", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(posts(), 1u);

  p.Post({ui::kbEnter});
  EXPECT_TRUE(p.Saw(compose::PostAgainText));
  EXPECT_EQ(p.KeysUsed, 1u);
  EXPECT_EQ(posts(), 1u) << "No sends nothing";
  EXPECT_EQ(p.State.Reading.PostedMessageId, first);
  EXPECT_EQ(log.Count("--- Posted "), 1u);

  p.Post({ui::KeyCodeForChar('y'), ui::kbEnter, ui::kbEnter});
  EXPECT_EQ(p.KeysUsed, 3u);
  EXPECT_EQ(posts(), 2u);
  EXPECT_NE(p.State.Reading.PostedMessageId, first) << "a new id for the repeat";
  EXPECT_EQ(log.Count("--- Posted " + p.State.Reading.PostedMessageId + " to ravlok.test\n"), 1u)
      << log.Text();
}

// Followup-To: poster: the author wants answers by mail; Yes opens the
// EMail dialog instead of posting, No posts all the same.
TEST(PostArticle, FollowupToPosterOffersMailFirst) {
  Posting p("post", "Hi there\r\n");
  ASSERT_TRUE(p.Started && p.Connected);
  p.State.Reading.ParentFollowupTo = "poster";
  p.State.Reading.MailToUser = "ann";
  p.State.Reading.MailToHost = "example.org";
  p.Post({ui::kbEnter, ui::kbEsc});
  ASSERT_EQ(p.Screens.size(), 2u);
  EXPECT_NE(Posting::BoxText(p.Screens[0]).find("Followup-To: poster"), std::string::npos) << p.Screens[0];
  EXPECT_NE(p.Screens[1].find("EMail Article"), std::string::npos) << p.Screens[1];
  EXPECT_NE(p.Screens[1].find("ann"), std::string::npos) << p.Screens[1];
  EXPECT_EQ(p.Peer.Log().find("C: POST"), std::string::npos) << "nothing posted";

  p.Post({ui::KeyCodeForChar('n'), ui::kbEnter, ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("S: 240"));
  EXPECT_FALSE(p.State.Reading.PostedMessageId.empty());
}

// POST answered 480: the login comes from ~/.netrc, POST is sent again and
// the article goes.
TEST(PostArticle, PostAnswered480IsSentAgainAfterTheLogin) {
  Posting p("articlelogin", "Hi there");
  ASSERT_TRUE(p.Started && p.Connected);
  p.App.WriteNetrc("machine 127.0.0.1 login ravlok password \"open sesame\"\n");
  p.Post({ui::kbEnter, ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("S: 240")) << p.Peer.Log();
  const std::string log = p.Peer.Log();
  EXPECT_NE(log.find("C: POST\nS: 480"), std::string::npos) << log;
  EXPECT_NE(log.find("C: POST\nS: 340"), std::string::npos) << log;
  EXPECT_FALSE(p.Saw("Posting failed"));
}

TEST(PostArticle, RefusalsAndSilenceAreReportedAndNothingMoreIsSent) {
  struct {
    const char* scenario;
    bool postingAllowed;
    // The dialog, the retry box or the session's closed box, the message box.
    std::vector<uint16_t> keys;
    const char* message;
    std::vector<std::string> sent;
    const char* what;
  } rows[] = {
      {"post440", true, {ui::kbEnter}, "You are not allowed to post", {"POST"}, "POST refused with 440"},
      {"post", false, {ui::kbEnter}, "You are not allowed to post", {}, "the greeting allowed no posting"},
      {"postmute",
       true,
       {No, ui::kbEnter},
       "Posting failed - Reason no reply from the server",
       {"POST"},
       "no reply to POST, given up"},
      {"post441",
       true,
       {ui::kbEnter, ui::kbEnter},
       "Posting failed - Reason 441 435 duplicate article",
       {"POST", "Lines: 1", "Hello", "."},
       "the article rejected"},
      // The server answers nothing after the final dot, not even DATE: the
      // session ends, and what became of the article is not known.
      {"postsilent",
       true,
       {ui::kbEnter, No, ui::kbEnter, ui::kbEnter},
       "Whether the article was posted is not known (no reply from the server)",
       {"POST", "Lines: 1", "Hello", "."},
       "no reply after the final dot, given up"},
      {"posthangup",
       true,
       {ui::kbEnter, ui::kbEnter, ui::kbEnter},
       "Whether the article was posted is not known (the server closed the connection)",
       {"POST", "Lines: 1", "Hello", "."},
       "the server hung up after the final dot"},
      {"closeaftermode",
       true,
       {ui::kbEnter, ui::kbEnter},
       "Posting failed - Reason the server closed the connection",
       {"POST"},
       "the server hung up at POST"},
      {"post", true, {ui::kbEsc}, nullptr, {"POST", "."}, "Cancel ends the article with a dot"},
  };
  for (const auto& row : rows) {
    Posting p(row.scenario);
    ASSERT_TRUE(p.Started && p.Connected) << row.what;
    nettest::TReadTimeout quick{300ms};
    p.State.Session.Conn->ResyncTime = 1s;
    p.State.Session.Conn->PostingAllowed = row.postingAllowed;
    p.Post(row.keys);
    EXPECT_EQ(p.KeysUsed, row.keys.size()) << row.what;
    if (row.message) {
      EXPECT_TRUE(p.Saw(row.message)) << row.what << "\n" << (p.Screens.empty() ? "" : p.Screens.back());
    } else {
      EXPECT_FALSE(p.Saw("Posting failed") || p.Saw("not allowed")) << row.what;
    }
    EXPECT_EQ(p.Window->Editor->Text(), "Hello\r\n") << row.what;
    EXPECT_EQ(config::ShownWaitBox(), nullptr) << row.what;
    // Of an article sent, only its Lines header, text and end are compared;
    // otherwise everything sent is.
    const bool article = row.sent.size() > 2;
    std::vector<std::string> sent;
    for (const std::string& l : SentAfterModeReader(p.Peer))
      if (!article || l == "POST" || l == "." || l == "Hello" || l.rfind("Lines:", 0) == 0) sent.push_back(l);
    EXPECT_EQ(Joined(sent), Joined(row.sent)) << row.what;
  }
}

// The Message-ID the article went with, from what the peer received.
std::string SentMessageId(const TNntpPeer& peer) {
  for (const std::string& l : Split(peer.Log()))
    if (l.rfind("C: Message-ID: ", 0) == 0) return l.substr(15);
  return {};
}

// Where Entry first comes in the peer's log at or after From (npos: not
// at all).
size_t LoggedAt(const TNntpPeer& peer, const std::string& entry, size_t from = 0) {
  return peer.Log().find(entry, from);
}

// The final answer to an article, given up in the retry box, came late or
// never: the server is asked for the article's Message-ID once the
// conversation is back in step, and the user hears what it said. The
// next post gets its own answers.
TEST(PostArticle, AnAnswerGivenUpIsSettledByTheArticlesMessageId) {
  struct {
    const char* scenario;
    std::vector<uint16_t> keys;  // the dialog, the retry box, what follows
    std::vector<std::string> messages;
    bool posted;  // recorded as posted
    bool inSession;
    std::vector<uint16_t> next;  // the next post: its dialog, and the retry box
    const char* what;
  } rows[] = {
      {"postlate",
       {ui::kbEnter, No, ui::kbEnter},
       {"The article was posted to ravlok.test."},
       true,
       true,
       {ui::kbEsc},
       "the answer came late: the server has it"},
      // Its next empty article goes unanswered too.
      {"postnever",
       {ui::kbEnter, No, ui::kbEnter},
       {"whose answer never came, was not posted: the server does not have it"},
       false,
       true,
       {ui::kbEsc, No},
       "no answer, and the server does not have it"},
      {"postunanswered",
       {ui::kbEnter, No, ui::kbEnter, ui::kbEnter},
       {"The news server stopped answering in order.", "Whether the article was posted is not known"},
       false,
       false,
       {},
       "no answer to anything after it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Posting p(row.scenario);
    ASSERT_TRUE(p.Started && p.Connected);
    nettest::TReadTimeout quick{300ms};
    p.State.Session.Conn->ResyncTime = 2s;
    p.Post(row.keys);
    EXPECT_EQ(p.KeysUsed, row.keys.size());
    for (const std::string& message : row.messages)
      EXPECT_TRUE(p.Saw(message)) << message << "\n" << (p.Screens.empty() ? "" : p.Screens.back());
    const std::string id = SentMessageId(p.Peer);
    ASSERT_FALSE(id.empty()) << p.Peer.Log();
    EXPECT_EQ(p.State.Reading.PostedMessageId, row.posted ? id : "");
    EXPECT_EQ(p.Window->Editor->Text(), "Hello\r\n") << "the composition stays";
    EXPECT_EQ(config::ShownWaitBox(), nullptr);
    if (!row.inSession) {
      EXPECT_TRUE(p.State.Session.ServerClosed) << "the session ends";
      EXPECT_EQ(p.State.Session.UnsettledPost.MessageId, id) << "asked for at the next connection";
      EXPECT_EQ(LoggedAt(p.Peer, "C: STAT"), std::string::npos) << p.Peer.Log();
      continue;
    }
    // DATE and every line up to its answer, then STAT of the article.
    const size_t date = LoggedAt(p.Peer, "C: DATE\n");
    ASSERT_NE(date, std::string::npos) << p.Peer.Log();
    EXPECT_LT(LoggedAt(p.Peer, "C: .\n"), date);
    const size_t stat = LoggedAt(p.Peer, "C: STAT " + id + "\nS: " + (row.posted ? "223" : "430"), date);
    EXPECT_NE(stat, std::string::npos) << p.Peer.Log();
    EXPECT_TRUE(p.State.Session.Conn->InStep());
    EXPECT_FALSE(p.State.Session.UnsettledPost.Pending());

    // The next POST reads its own 340: the dialog comes, and Esc ends
    // the article unsent.
    p.State.Reading.PostedMessageId.clear();
    p.Screens.clear();
    p.Post(row.next);
    EXPECT_EQ(p.KeysUsed, row.next.size());
    EXPECT_TRUE(p.Saw("Post Article")) << (p.Screens.empty() ? "" : p.Screens.back());
    EXPECT_FALSE(p.Saw("not allowed") || p.Saw("Posting failed"));
    EXPECT_NE(LoggedAt(p.Peer, "C: POST\nS: 340", stat), std::string::npos) << p.Peer.Log();
  }
}

// The server hung up after the article, or answered nothing at all after
// it: the next connection to it asks for the article and says what became
// of it.
TEST(PostArticle, AnArticleWithoutAnAnswerIsSettledOnTheNextConnection) {
  struct {
    const char* scenario;
    std::vector<uint16_t> keys;  // the dialog, and the boxes after the article
    const char* then;            // the box at the next connect
    const char* logged;          // and the log line, before the Message-ID
    const char* what;
  } rows[] = {
      {"postgone",
       {ui::kbEnter, ui::kbEnter, ui::kbEnter},
       "whose answer never came, was posted.",
       "--- Posted ",
       "a hang-up; posted"},
      {"postlost",
       {ui::kbEnter, ui::kbEnter, ui::kbEnter},
       "whose answer never came, was not posted: the server does not have it",
       "*** Not posted: ",
       "a hang-up; not posted"},
      {"postunanswered",
       {ui::kbEnter, No, ui::kbEnter, ui::kbEnter},
       "whose answer never came, was posted.",
       "--- Posted ",
       "no answer to anything; posted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Posting p(row.scenario);
    ASSERT_TRUE(p.Started && p.Connected);
    nettest::TReadTimeout quick{300ms};
    p.State.Session.Conn->ResyncTime = 1s;
    p.Post(row.keys);
    EXPECT_EQ(p.KeysUsed, row.keys.size());
    EXPECT_TRUE(p.Saw("Whether the article was posted is not known")) << p.Screens.back();
    const std::string id = SentMessageId(p.Peer);
    ASSERT_EQ(p.State.Session.UnsettledPost.MessageId, id);
    news::EndLostSession(p.State);
    ASSERT_FALSE(p.State.Session.Connected);

    const size_t before = p.Peer.Log().size();
    newstest::TScreenAnswers answers(p.App.H, {newstest::TScreenAnswers::Press(ui::kbEnter)});
    news::Connect(p.State);
    ASSERT_TRUE(p.State.Session.Connected);
    ASSERT_EQ(answers.Shown(), 1u);
    EXPECT_TRUE(Posting::BoxText(answers.Screens[0]).find(row.then) != std::string::npos)
        << answers.Screens[0];
    const std::string logged = row.logged + id + (row.logged[0] == '-' ? " to ravlok.test" : "");
    EXPECT_TRUE(p.App.Logged(logged)) << logged;
    EXPECT_NE(LoggedAt(p.Peer, "C: STAT " + id, before), std::string::npos) << p.Peer.Log();
    EXPECT_FALSE(p.State.Session.UnsettledPost.Pending()) << "settled";
  }
}

TEST(PostArticle, EmptyGroupsEndsTheArticleUnsent) {
  Posting p("post");
  ASSERT_TRUE(p.Started && p.Connected);
  p.State.Reading.ComposeGroups = "";
  p.Post({ui::kbEnter});
  ASSERT_TRUE(p.Peer.WaitForLog("C: ."));
  EXPECT_EQ(Joined(SentAfterModeReader(p.Peer)), Joined({"POST", "."}));
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
}

}  // namespace
