#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ReadArticleFixture.h"
#include "config/WaitBox.h"
#include "support/NewsConn.h"
#include "sys/AtomicFile.h"
#include "sys/MemoryBudget.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"

// Loading an article into the article window: the reply, the text's line
// rules, the window it makes and what its closing does, the overflow file.
namespace {

using namespace std::chrono_literals;
using newstest::TReadingApp;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

const std::string Reply57 = "220 57 <57@example.net> article\r\n";

// A connection whose far end the test writes: the application's news
// connection for the length of a test.
struct ReadArticle : testing::Test {
  TReadingApp App{"127.0.0.1"};
  nettest::TReadTimeout Timeout{2s};
  nettest::TSocketPair Pair;

  void SetUp() override {
    ASSERT_NE(Pair.Handle, 0);
    App.State.Session.Conn->SetHooks(&App.State.Session.Hooks);
    App.State.Session.Conn->Adopt(Pair.Handle);
    Pair.Handle = 0;  // the session's connection closes it
  }
  bool Load(int32_t Number = 57, const std::string& Title = " 57 Subject") {
    return news::LoadArticle(App.State, Number, Title, App.Editing());
  }
  // Closes the window and takes the skip it posts.
  void CloseWindow() {
    news::DestroyArticleWindow(App.State);
    ui::TEvent Pending;
    if (App.H.App->HasPendingEvent()) App.H.App->GetProgramEvent(Pending);
  }
  // The next line on the connection, as the next command would read it.
  std::string NextLine() { return testing_support::NewsLine(App.State); }
};

// --- The rules of the text ----------------------------------------------------

struct TWireCase {
  const char* What;
  std::string Wire;                 // the text as the server sends it, "." line included
  std::vector<std::string> Editor;  // the article's lines in the window
  std::string Left = {};            // the next line left on the connection, if any
};

std::string Xs(size_t N, char C = 'x') { return std::string(N, C); }

TEST_F(ReadArticle, WireLinesBecomeEditorLines) {
  const TWireCase Cases[] = {
      // RFC 3977 3.1.1: a leading dot is taken off (the server doubled it).
      {"dot rules", "..\r\n...\r\n.x\r\n..y\r\nplain\r\n.\r\n", {".", "..", "x", ".y", "plain"}},
      // The line "." ends the text; what follows is the next reply's.
      {"the end line", "a\r\n.\r\n223 next\r\n", {"a"}, "223 next"},
      // Empty lines (the header's end) are lines.
      {"empty lines", "Subject: s\r\n\r\nbody\r\n\r\n.\r\n", {"Subject: s", "", "body", ""}},
      // 254 and 255 characters fit the line reader whole and end their line.
      {"254 characters", Xs(254) + "\r\nnext\r\n.\r\n", {Xs(254), "next"}},
      {"255 characters", Xs(255) + "\r\nnext\r\n.\r\n", {Xs(255), "next"}},
      // A longer line comes in pieces that continue one editor line.
      {"256 characters", Xs(256) + "\r\nnext\r\n.\r\n", {Xs(256), "next"}},
      {"1,000 characters", Xs(1000) + "\r\nnext\r\n.\r\n", {Xs(1000), "next"}},
      // The rest of a long line is no line start: neither a lone "." there
      // ends the text nor a ".." there loses a dot.
      {"a long line ending in a dot", Xs(255) + ".\r\nafter\r\n.\r\n", {Xs(255) + ".", "after"}},
      {"a long line going on with two dots", Xs(255) + "..y\r\n.\r\n", {Xs(255) + "..y"}},
      // A long line whose first piece starts with two dots loses one there.
      {"a long line starting with two dots", ".." + Xs(300) + "\r\n.\r\n", {"." + Xs(300)}},
      // Control bytes are kept as sent; under a UTF-8 locale an undeclared
      // line of bytes above 127 that is not UTF-8 is read as Windows-1252.
      {"bytes kept",
       std::string("\x1b[2J\x07\x7f\x80\xe9\xff") + "\r\n.\r\n",
       {"\x1b[2J\x07\x7f\xE2\x82\xAC\xC3\xA9\xC3\xBF"}},
      // An empty article still ends with the trailing lines.
      {"empty text", ".\r\n", {}},
  };
  for (const TWireCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    ASSERT_TRUE(Pair.Send(Reply57 + Case.Wire));
    ASSERT_TRUE(Load());
    EXPECT_EQ(App.ArticleLines(), Case.Editor);
    if (!Case.Left.empty()) {
      EXPECT_EQ(NextLine(), Case.Left);
    }
    CloseWindow();
  }
}

TEST(ReadArticleRules, TheStatusLineThatStartsTheText) {
  struct TCase {
    const char* What;
    std::string Line;
    bool Starts;
  };
  const TCase Cases[] = {
      {"the reply for 57", "220 57 <57@example.net> article", true},
      {"the reply with nothing after the number", "220 57", true},
      {"the reply for 570 is no start for 57", "220 570 <570@example.net> article", false},
      {"another article's reply", "220 58 <58@example.net> article", false},
      {"no number at all", "220 ", false},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(news::StartsArticle(Case.Line, "57"), Case.Starts) << Case.What;
}

// --- The window -------------------------------------------------------------

TEST_F(ReadArticle, OpensAReadOnlyWindowOverTheDesktopAndSwitchesToReading) {
  using namespace config;
  ui::TView::EnableCommands({cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll, cmCompose, cmScanGroups});
  App.Stored.Params.MailUser.Set("reader");
  App.Stored.Params.MailHost.Set("mail.example.net");
  ASSERT_TRUE(Pair.Send(Reply57 + "Subject: s\r\n\r\nbody\r\n.\r\n"));
  ASSERT_TRUE(Load(57, " 57 A subject of the list"));
  EXPECT_EQ(Pair.Received(50ms), "ARTICLE 57\r\n");
  news::TArticleWindow* W = App.Window();
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(App.State.Reading.ArticleWindowOpen);
  EXPECT_EQ(W->Owner, App.H.App->Desktop);
  EXPECT_TRUE(W->GetBounds() == App.H.App->Desktop->GetExtent());
  EXPECT_EQ(W->Number, 2);
  EXPECT_EQ(W->GetTitle(80), " 57 A subject of the list");
  EXPECT_EQ(W->HelpCtx, hcReading);
  EXPECT_EQ(App.H.App->GetHelpCtx(), hcReading) << "the reading status line";
  EXPECT_TRUE(W->ReadOnly());
  EXPECT_EQ(W->Palette, ui::TWindowPalette::Gray);
  EXPECT_TRUE(W->Editor->GetState(ui::sfVisible));
  EXPECT_EQ(App.H.App->Desktop->Current, W);
  EXPECT_EQ(W->Editor->CurPtr(), 0u);
  EXPECT_FALSE(W->Editor->Modified);
  EXPECT_EQ(App.Lines().size(), 3u + news::TrailingEmptyLines + 1);
  for (uint16_t On : {cmFollowUp, cmSaveArticle, cmReadNext, cmPrintArticle})
    EXPECT_TRUE(ui::TView::CommandEnabled(On)) << On;
  for (uint16_t Off : {cmScanGroups, cmRead, cmCompose, cmSkip, cmReadAll, cmUnread, cmUnreadAll})
    EXPECT_FALSE(ui::TView::CommandEnabled(Off)) << Off;
  EXPECT_EQ(App.State.Reading.MailToUser, "reader");
  EXPECT_EQ(App.State.Reading.MailToHost, "mail.example.net");
  App.H.Run();
  EXPECT_TRUE(App.H.Shows("57 A subject of the list"));
  EXPECT_TRUE(App.H.Shows("Subject: s"));
}

TEST_F(ReadArticle, ClosingGivesTheListBackAndPostsTheSkipUnlessANewArticle) {
  using namespace config;
  for (bool NewArticle : {false, true}) {
    SCOPED_TRACE(NewArticle ? "a new article's window" : "a reading window");
    ASSERT_TRUE(Pair.Send(Reply57 + "body\r\n.\r\n"));
    ASSERT_TRUE(Load());
    App.H.Run();
    EXPECT_TRUE(ui::TView::CommandEnabled(ui::cmFind)) << "the editor offers Search";
    ui::TView::EnableCommands({cmPasteFile, cmPost, cmEmail});
    App.State.Reading.FollowUpPrepared = true;
    App.State.Reading.NewArticleWindow = NewArticle;
    ui::TEvent Close = ui::TEvent::Command(ui::cmClose);
    App.H.App->HandleEvent(Close);
    EXPECT_EQ(App.Window(), nullptr);
    EXPECT_FALSE(App.State.Reading.ArticleWindowOpen);
    EXPECT_FALSE(App.State.Reading.FollowUpPrepared);
    EXPECT_FALSE(App.State.Reading.NewArticleWindow);
    for (uint16_t Off :
         std::initializer_list<uint16_t>{cmPasteFile, cmFollowUp, cmPost, cmSaveArticle, cmReadNext,
                                         cmPrintArticle, cmEmail, ui::cmFind, ui::cmSearchAgain, ui::cmCopy})
      EXPECT_FALSE(ui::TView::CommandEnabled(Off)) << Off;
    EXPECT_TRUE(ui::TView::CommandEnabled(cmScanGroups));
    EXPECT_TRUE(ui::TView::CommandEnabled(cmCompose));
    ui::TEvent Pending;
    App.H.App->GetProgramEvent(Pending);
    if (NewArticle) {
      EXPECT_NE(Pending.What, ui::evBroadcast);
    } else {
      EXPECT_EQ(Pending.What, ui::evBroadcast);
      EXPECT_EQ(Pending.Message.Command, cmSkip);
    }
  }
}

TEST_F(ReadArticle, ADisconnectClosesTheWindowFirst) {
  std::vector<std::string> Order;
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::ArticleWindow, [&] {
    Order.push_back(App.Window() ? "article window open" : "no article window");
    news::DestroyArticleWindow(App.State);
  });
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::ArticleList, [&] {
    Order.push_back(App.Window() ? "article window open" : "no article window");
  });
  ASSERT_TRUE(Pair.Send(Reply57 + "body\r\n.\r\n"));
  ASSERT_TRUE(Load());
  news::Disconnect(App.State);
  EXPECT_EQ(Order, (std::vector<std::string>{"article window open", "no article window"}));
  EXPECT_FALSE(App.State.Reading.ArticleWindowOpen);
  EXPECT_FALSE(ui::TView::CommandEnabled(config::cmSaveArticle));
}

TEST_F(ReadArticle, ControlBytesAreDrawnAsGlyphsNeverAsControls) {
  // ESC [ 2 J clears a terminal, OSC 52 writes its clipboard, BEL rings;
  // 0x9B is the one-byte CSI of some terminals.
  const std::string Hostile =
      "\x1b[2J\x1b]52;c;aGVsbG8=\x07 bell\x07 del\x7f csi\x9b"
      "31m nul-free\x01\x02\x0e\x1f end";
  // In the body: a header line would not be among the headers shown.
  ASSERT_TRUE(Pair.Send(Reply57 + "Subject: x\r\n\r\n" + Hostile + "\r\n.\r\n"));
  ASSERT_TRUE(Load());
  App.H.Run();
  const ui::TPoint Size = App.H.Driver.Size();
  for (int Y = 0; Y < Size.y; ++Y)
    for (int X = 0; X < Size.x; ++X) {
      const char32_t C = App.H.Driver.CellAt(X, Y).Ch;
      EXPECT_TRUE(C >= 0x20 && !(C >= 0x7F && C <= 0x9F)) << "cell " << X << "," << Y << " holds " << int(C);
    }
  // The escape shows as the PC's arrow glyph, the rest of the text as sent.
  EXPECT_TRUE(App.H.Shows("\u2190[2J\u2190]52;c;aGVsbG8=\u2022 bell"));
}

// --- Failures -----------------------------------------------------------------

TEST_F(ReadArticle, AWindowThatCannotBeMadePutsEverythingBack) {
  using namespace config;
  ui::TView::EnableCommands({cmRead, cmSkip, cmCompose});
  ui::TView::DisableCommands({cmReadAll, cmFollowUp});
  ASSERT_TRUE(Pair.Send(Reply57 + "line one\r\n..two\r\n.\r\n" + "223 the next reply\r\n"));
  const size_t SavedBudget = sys::MemoryBudget();
  sys::SetMemoryBudget(sys::MemoryInUse() + sys::LowMemoryReserve / 2);
  const bool Opened = Load();
  sys::SetMemoryBudget(SavedBudget);
  EXPECT_FALSE(Opened);
  EXPECT_EQ(App.Window(), nullptr);
  EXPECT_FALSE(App.State.Reading.ArticleWindowOpen);
  EXPECT_FALSE(App.H.App->HasPendingEvent()) << "no skip for a window never opened";
  for (uint16_t On : {cmRead, cmSkip, cmCompose}) EXPECT_TRUE(ui::TView::CommandEnabled(On)) << On;
  for (uint16_t Off : {cmReadAll, cmFollowUp, cmSaveArticle, cmReadNext, cmPrintArticle})
    EXPECT_FALSE(ui::TView::CommandEnabled(Off)) << Off;
  EXPECT_EQ(NextLine(), "223 the next reply") << "the article's text was read off the connection";
}

// --- Text larger than the editor --------------------------------------------

// An article of about 70,000 bytes as it is shown: a header, 972 numbered
// lines and one that begins with a dot.
std::vector<std::string> BigArticle() {
  std::vector<std::string> Lines = {"From: Big <big@example.net>", "Subject: big", ""};
  for (int I = 1; I <= 972; ++I) {
    std::string L = "Line " + std::to_string(I) + " ";
    Lines.push_back(L + std::string(70 - L.size(), 'b'));
  }
  Lines.push_back(". dotted at the end");
  return Lines;
}

std::string Wire(const std::vector<std::string>& Lines) {
  std::string W;
  for (const std::string& L : Lines) W += (L.rfind(".", 0) == 0 ? "." + L : L) + "\r\n";
  return W + ".\r\n";
}

std::string CrLfText(const std::vector<std::string>& Lines) {
  std::string T;
  for (const std::string& L : Lines) T += L + "\r\n";
  return T;
}

struct ReadArticleOverflow : ReadArticle {
  void Script(std::vector<newstest::TScreenScript::TStep> Steps) { Dialogs.Set(std::move(Steps)); }
  // The big article, then the reply of the next command.
  void SendBig() { ASSERT_TRUE(Pair.Send(Reply57 + Wire(BigArticle()) + "223 the next reply\r\n")); }

  newstest::TScreenScript Dialogs{App.H.Driver};
  const std::string& Question = newstest::OverflowQuestion;
  std::vector<std::string>& Screens = Dialogs.Screens;
};

TEST_F(ReadArticleOverflow, NoKeepsWhatFitAndReadsTheRestOff) {
  SendBig();
  Script({{Question, "", {ui::kbAltN}}});
  ASSERT_TRUE(Load());
  EXPECT_TRUE(App.Editing().BufferOverflow);
  const std::string Shown = App.Window()->Editor->Text();
  const std::string Whole = CrLfText(BigArticle());
  EXPECT_GT(Shown.size(), 60000u);
  EXPECT_EQ(Whole.compare(0, Shown.size(), Shown), 0) << "the part that fit, whole lines, in order";
  EXPECT_EQ(Shown.substr(Shown.size() - 2), "\r\n") << "no cut line and no trailing empty lines";
  EXPECT_NE(Shown.substr(Shown.size() - 4), "\r\n\r\n");
  EXPECT_EQ(App.Window()->Editor->CurPtr(), 0u);
  EXPECT_EQ(NextLine(), "223 the next reply");
}

TEST_F(ReadArticleOverflow, YesWritesTheWholeArticleAndComesBackToTheDirectory) {
  TTempDir Here;
  const std::string Other = Here.File("other");
  ASSERT_EQ(mkdir(Other.c_str(), 0755), 0);
  SendBig();
  Script({{Question, "", {ui::kbAltY}}, {"Save to file", Other + "/BIG.TXT\r"}});
  ASSERT_TRUE(Load());
  EXPECT_TRUE(ReadTestFile(Other + "/BIG.TXT") == CrLfText(BigArticle()));
  EXPECT_EQ(sys::CurrentDirectory(), Here.Path());
  EXPECT_EQ(App.Editing().LastFileDir, Other);
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  EXPECT_EQ(NextLine(), "223 the next reply");
  // The next overflow's dialog starts where this file went.
  CloseWindow();
  SendBig();
  Script({{Question, "", {ui::kbAltY}}, {"Save to file", "", {ui::kbEsc}}});
  ASSERT_TRUE(Load());
  EXPECT_NE(Screens.back().find(Other), std::string::npos) << Screens.back();
  EXPECT_EQ(sys::CurrentDirectory(), Here.Path());
  EXPECT_EQ(NextLine(), "223 the next reply");
}

TEST_F(ReadArticleOverflow, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  TTempDir Here;
  WriteTestFile(Here.File("OLD.TXT"), "old text");
  SendBig();
  Script({{Question, "", {ui::kbAltY}},
          {"Save to file", Here.File("OLD.TXT") + "\r"},
          {"File exists.  Replace it?", "", {ui::kbAltN}}});
  ASSERT_TRUE(Load());
  EXPECT_EQ(ReadTestFile(Here.File("OLD.TXT")), "old text");
  EXPECT_EQ(NextLine(), "223 the next reply");

  CloseWindow();
  SendBig();
  Script({{Question, "", {ui::kbAltY}},
          {"Save to file", Here.File("OLD.TXT") + "\r"},
          {"File exists.  Replace it?", "", {ui::kbAltY}}});
  ASSERT_TRUE(Load());
  EXPECT_TRUE(ReadTestFile(Here.File("OLD.TXT")) == CrLfText(BigArticle()));
}

TEST_F(ReadArticleOverflow, AFileThatCannotBeMadeOrWrittenIsReportedAndLeavesNothing) {
  TTempDir Here;
  SendBig();
  Script({{Question, "", {ui::kbAltY}},
          {"Save to file", Here.File("missing/BIG.TXT") + "\r"},
          {"Could not open file, RC=" + std::to_string(ENOENT), "", {ui::kbEnter}}});
  ASSERT_TRUE(Load());
  EXPECT_EQ(NextLine(), "223 the next reply");

  // A full disk part way: the box names the file, nothing is left behind,
  // and the rest of the article is still read off.
  CloseWindow();
  SendBig();
  Script({{Question, "", {ui::kbAltY}},
          {"Save to file", Here.File("FULL.TXT") + "\r"},
          // "Error writing file ", the name and why, broken after "file".
          {Here.File("FULL.TXT") + ":", "", {ui::kbEnter}}});
  static size_t Allowed;
  Allowed = 30000;
  sys::SetAtomicWriteFunction([](int Fd, const void* Buf, std::size_t Count) -> ssize_t {
    if (Allowed == 0) {
      errno = ENOSPC;
      return -1;
    }
    const size_t N = std::min(Count, Allowed);
    Allowed -= N;
    return ::write(Fd, Buf, N);
  });
  const bool Opened = Load();
  sys::SetAtomicWriteFunction(nullptr);
  ASSERT_TRUE(Opened);
  EXPECT_NE(Screens.back().find("Error writing file"), std::string::npos);
  EXPECT_NE(Screens.back().find("No space left on device."), std::string::npos) << Screens.back();
  EXPECT_TRUE(std::filesystem::is_empty(Here.Path())) << "neither the file nor a temporary one";
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  EXPECT_EQ(NextLine(), "223 the next reply");
}

}  // namespace
