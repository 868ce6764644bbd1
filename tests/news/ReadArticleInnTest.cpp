#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ReadArticleFixture.h"
#include "edit/EditorDialogs.h"
#include "support/DemoInn.h"
#include "support/NewsConn.h"
#include "sys/Shell.h"
#include "ui/core/Glyphs.h"
#include "ui/core/Palette.h"

// Reading the articles of tests/inn/reading.py from the real news server
// that scripts/inn.sh starts on 127.0.0.1:119. Skipped when it is not
// running or another server holds the port, or when the articles are not
// there and cannot be posted.
namespace {

using namespace std::chrono_literals;
using testing_support::ReadTestFile;
using testing_support::TTempDir;

// Runs the set-up script once per test program: 0 ready, 2 no server or
// not allowed to make the groups, anything else a failure.
int PostTestArticles() {
  static const int Status = [] {
    const std::string Command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/reading.py";
    const int Raw = std::system(Command.c_str());
    return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 1;
  }();
  return Status;
}

// The numbered lines the set-up script posts as a body.
std::vector<std::string> Numbered(int Count, size_t Width, const std::string& Prefix) {
  std::vector<std::string> Lines;
  for (int I = 1; I <= Count; ++I) {
    char Head[32];
    std::snprintf(Head, sizeof Head, "%s %04d ", Prefix.c_str(), I);
    std::string Line = Head;
    while (Line.size() < Width) Line += "abcdefghij";
    Lines.push_back(Line.substr(0, Width));
  }
  return Lines;
}

class ReadArticleInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string Missing = nettest::DemoInnMissing(); !Missing.empty()) GTEST_SKIP() << Missing;
    const int Posted = PostTestArticles();
    if (Posted == 2) GTEST_SKIP() << "the reading test groups are missing and making them needs root";
    ASSERT_EQ(Posted, 0) << "tests/inn/reading.py failed";
    news::Connect(App.State);
    ASSERT_TRUE(App.State.Session.Connected);
    ASSERT_TRUE(App.TakeNewsGroupsBroadcast());
  }

  // Selects the group and learns the numbers of its articles by Message-ID.
  void Group(const std::string& Name) {
    std::string Line;
    testing_support::NewsConn(App.State).WriteLine("GROUP " + Name);
    Line = testing_support::NewsLine(App.State);
    ASSERT_EQ(Line.substr(0, 4), "211 ") << Line;
    testing_support::NewsConn(App.State).WriteLine("XHDR Message-ID 1-");
    Line = testing_support::NewsLine(App.State);
    ASSERT_EQ(Line.substr(0, 3), "221") << Line;
    for (Line = testing_support::NewsLine(App.State); Line != ".";
         Line = testing_support::NewsLine(App.State)) {
      const size_t Blank = Line.find(' ');
      Numbers[Line.substr(Blank + 1)] = std::stoi(Line.substr(0, Blank));
    }
  }
  bool Load(const std::string& MessageId) {
    EXPECT_TRUE(Numbers.count(MessageId)) << MessageId;
    return news::LoadArticle(App.State, Numbers[MessageId], " " + MessageId, App.Editing());
  }
  void CloseWindow() {
    news::DestroyArticleWindow(App.State);
    ui::TEvent Pending;
    if (App.H.App->HasPendingEvent()) App.H.App->GetProgramEvent(Pending);
  }
  // The article's body: its lines after the first empty one.
  std::vector<std::string> Body() const {
    std::vector<std::string> Lines = App.ArticleLines();
    auto Blank = std::find(Lines.begin(), Lines.end(), "");
    return Blank == Lines.end() ? std::vector<std::string>{}
                                : std::vector<std::string>(Blank + 1, Lines.end());
  }

  newstest::TReadingApp App{"127.0.0.1"};
  nettest::TReadTimeout Timeout{10s};
  std::map<std::string, int> Numbers;
};

TEST_F(ReadArticleInn, EdgeArticlesReadAsTheyWerePosted) {
  Group("ravlok.test.read.edge");
  struct TCase {
    const char* MessageId;
    std::vector<std::string> Body;
  };
  const TCase Cases[] = {
      // Dot-stuffed on the wire, shown as posted.
      {"<dots.1@read.ravlok.example.net>",
       {"Lines that begin with dots follow.", ".", "..", "...", ".single dot before text",
        "..two dots before text", "The end."}},
      // 254, 255 and 1,000 characters: each its own line, whole.
      {"<long.1@read.ravlok.example.net>",
       {std::string(254, 'A'), std::string(255, 'B'), std::string(1000, 'C'), "After the long lines."}},
      // Undeclared bytes above 127, under a UTF-8 locale: a line that is
      // UTF-8 stays, another is read as Windows-1252.
      {"<high.1@read.ravlok.example.net>",
       {"Latin-1: caf\xC3\xA9 na\xC3\xAFve", "UTF-8: caf\xc3\xa9 \xe2\x82\xac",
        "PC art: \xC2\xB0\xC2\xB1\xC2\xB2\xC3\x9B"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.MessageId);
    ASSERT_TRUE(Load(Case.MessageId));
    EXPECT_EQ(Body(), Case.Body);
    const std::vector<std::string> Lines = App.ArticleLines();
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), std::string("Message-ID: ") + Case.MessageId),
              Lines.end());
    CloseWindow();
  }
}

TEST_F(ReadArticleInn, EscapeSequencesAreShownNotObeyed) {
  Group("ravlok.test.read.edge");
  ASSERT_TRUE(Load("<escape.1@read.ravlok.example.net>"));
  EXPECT_EQ(Body()[0], "Clear the screen: \x1b[2J and home \x1b[H.");
  App.H.Run();
  const ui::TPoint Size = App.H.Driver.Size();
  for (int Y = 0; Y < Size.y; ++Y)
    for (int X = 0; X < Size.x; ++X) {
      const char32_t C = App.H.Driver.CellAt(X, Y).Ch;
      ASSERT_TRUE(C >= 0x20 && !(C >= 0x7F && C <= 0x9F)) << X << "," << Y << ": " << int(C);
    }
  EXPECT_TRUE(App.H.Shows("Clear the screen: \u2190[2J and home \u2190[H."));
}

TEST_F(ReadArticleInn, TheViewShowsTheChosenHeadersAndKeepsTheWholeArticle) {
  Group("ravlok.test.read.plain");
  ASSERT_TRUE(Load("<plain.1@read.ravlok.example.net>"));
  App.H.Run();
  news::TArticleWindow* W = App.Window();
  ASSERT_NE(W, nullptr);
  for (const char* Shown : {"From: ", "Subject: First article to read", "Newsgroups: ravlok.test.read.plain",
                            "Date: ", "The first article of the plain group."})
    EXPECT_TRUE(App.H.Shows(Shown)) << Shown;
  // What the server adds stays out of sight.
  for (const char* Hidden : {"Path: ", "Message-ID: ", "Xref: ", "Injection-Info: "})
    EXPECT_FALSE(App.H.Shows(Hidden)) << Hidden;
  const std::string Whole = W->WholeText();
  EXPECT_NE(Whole.find("\r\nMessage-ID: <plain.1@read.ravlok.example.net>\r\n"), std::string::npos);
  EXPECT_EQ(Whole.rfind("Path: ", 0), 0u) << "the header as the server sent it";
  App.H.Driver.PushKey('h');
  App.H.Run();
  EXPECT_TRUE(App.H.Shows("Path: "));
  EXPECT_TRUE(App.H.Shows("Message-ID: <plain.1@read.ravlok.example.net>"));
  // Saving and printing take the whole article, whatever is shown.
  EXPECT_EQ(W->Editor->SavedText(), Whole);
  App.H.Driver.PushKey('h');
  App.H.Run();
  EXPECT_EQ(W->Editor->SavedText(), Whole);
}

// The words of the flowed article's long line, as tests/inn/reading.py
// makes them.
std::string Words(size_t Count) {
  std::string Line;
  for (int I = 0; Line.size() < Count; ++I) Line += "word" + std::to_string(I) + " ";
  Line.resize(Count);
  if (Line.back() == ' ') Line.back() = 'x';
  return Line;
}

// A format=flowed article with quoting two deep, a signature and a
// 400-character line, as the server has it: shown joined, coloured and
// wrapped at words; Search finds words across a wrap point, Save writes the
// article as it came.
TEST_F(ReadArticleInn, AFlowedArticleShowsJoinedColouredAndWrapped) {
  Group("ravlok.test.read.view");
  ASSERT_TRUE(Load("<flowed.1@read.ravlok.example.net>"));
  App.H.Run();
  news::TArticleWindow* W = App.Window();
  ASSERT_NE(W, nullptr);
  ui::TFileEditor& E = *W->Editor;
  const ui::TPoint Origin = E.MakeGlobal({0, 0});
  // The editor's row y as shown, blanks at its end dropped.
  const auto Shown = [&](int Y) {
    std::string Row;
    for (int X = 0; X < E.Size.x; ++X) Row += ui::Utf8Of(App.H.Driver.CellAt(Origin.x + X, Origin.y + Y).Ch);
    while (!Row.empty() && Row.back() == ' ') Row.pop_back();
    return Row;
  };
  // The first row that starts with Start (a row's blanks at its end dropped).
  const auto RowOf = [&](const std::string& Start) {
    for (int Y = 0; Y < E.Size.y; ++Y)
      if (Shown(Y).rfind(Start, 0) == 0) return Y;
    return -1;
  };
  const auto AttrOf = [&](const std::string& Start) {
    const int Y = RowOf(Start);
    EXPECT_GE(Y, 0) << Start;
    return Y < 0 ? uint8_t{0} : App.H.Driver.CellAt(Origin.x, Origin.y + Y).Attr;
  };

  EXPECT_TRUE(App.H.Shows("Reply-To: Ravlok Replies <replies@example.net>"));
  for (const char* Hidden : {"Content-Type:", "References:", "Message-ID:"})
    EXPECT_FALSE(App.H.Shows(Hidden)) << Hidden;
  // Paragraphs joined, DelSp's blanks gone.
  for (const char* Joined : {"> The quoted paragraph was sent in two lines.", ">> A deeper quote.",
                             "My answer is a paragraph sent as three lines."})
    EXPECT_GE(RowOf(Joined), 0) << Joined;
  EXPECT_EQ(AttrOf("From:"), E.MapColor(ui::wpNameText));
  EXPECT_EQ(AttrOf("> The quoted"), E.MapColor(ui::wpQuoted1));
  EXPECT_EQ(AttrOf(">> A deeper"), E.MapColor(ui::wpQuoted2));
  EXPECT_EQ(AttrOf("My answer"), E.MapColor(ui::wpNormalText));
  EXPECT_EQ(AttrOf("--"), E.MapColor(ui::wpDimmedText));
  EXPECT_EQ(AttrOf("The Reading Tests"), E.MapColor(ui::wpDimmedText));

  // The long line: rows broken after a word, each but the last full.
  const std::string Long = Words(400);
  const int First = RowOf("word0 word1 ");
  const int Signature = RowOf("--");
  ASSERT_GE(First, 0);
  ASSERT_GT(Signature, First + 5) << "400 characters on rows of " << E.Size.x;
  std::string Joined;
  for (int Y = First; Y < Signature; ++Y) {
    const std::string Row = Shown(Y);
    EXPECT_LE(Row.size(), static_cast<size_t>(E.Size.x));
    if (Y > First) {
      EXPECT_EQ(Row.rfind("word", 0), 0u) << "row " << Y << ": " << Row;
    }
    Joined += (Y > First ? " " : "") + Row;
  }
  EXPECT_EQ(Joined, Long);

  // Search: the last word of the first row and the first of the next.
  const std::string Row1 = Shown(First), Row2 = Shown(First + 1);
  const std::string Across = Row1.substr(Row1.rfind(' ') + 1) + " " + Row2.substr(0, Row2.find(' '));
  newstest::TScreenScript Dialogs(App.H.Driver);
  E.SetCurPtr(0);
  Dialogs.Set({{"Text to find", Across + "\r"}});
  E.ExecCommand(ui::cmFind);
  App.H.Run();
  EXPECT_EQ(E.GetText(E.SelStart(), E.SelEnd()), Across);

  // W: the line is one row, cut at the window's edge; W again wraps it.
  App.H.Driver.PushKey('w');
  App.H.Run();
  E.SetCurPtr(0);
  E.TrackCursor(false);
  App.H.Run();
  const int Unwrapped = RowOf("word0 word1 ");
  ASSERT_GE(Unwrapped, 0);
  EXPECT_EQ(RowOf("--"), Unwrapped + 1);
  App.H.Driver.PushKey('w');
  App.H.Run();
  EXPECT_EQ(RowOf("--"), Signature);

  // Save writes the article as it came: every header, the lines as sent.
  TTempDir Here;
  const std::string Name = Here.File("FLOWED.TXT");
  Dialogs.Set({{"Save file as", Name + "\r"}});
  edit::SaveArticle(W);
  App.H.Run();
  const std::string File = ReadTestFile(Name);
  EXPECT_EQ(File, W->WholeText());
  for (const char* Raw : {"\r\nMessage-ID: <flowed.1@read.ravlok.example.net>\r\n",
                          "\r\nContent-Type: text/plain; charset=us-ascii; format=flowed; delsp=yes\r\n",
                          "\r\n> The quoted paragraph was sent  \r\n> in two lines.\r\n"})
    EXPECT_NE(File.find(Raw), std::string::npos) << Raw;
  EXPECT_EQ(File.rfind("Path: ", 0), 0u);
}

TEST_F(ReadArticleInn, AnOverflowGoesWholeToAFileOrIsReadOff) {
  TTempDir Here;
  const std::string Other = Here.File("saved");
  ASSERT_EQ(mkdir(Other.c_str(), 0755), 0);
  Group("ravlok.test.read.big");
  newstest::TScreenScript Dialogs(App.H.Driver);

  // Yes, and a file in another directory: the whole article as CR LF lines.
  Dialogs.Set({{newstest::OverflowQuestion, "", {ui::kbAltY}}, {"Save to file", Other + "/BIG.TXT\r"}});
  ASSERT_TRUE(Load("<big.1@read.ravlok.example.net>"));
  EXPECT_TRUE(App.Editing().BufferOverflow);
  const std::string File = ReadTestFile(Other + "/BIG.TXT");
  const size_t Separator = File.find("\r\n\r\n");
  ASSERT_NE(Separator, std::string::npos);
  EXPECT_NE(File.substr(0, Separator).find("Message-ID: <big.1@read.ravlok.example.net>\r\n"),
            std::string::npos);
  std::string Posted;
  for (const std::string& Line : Numbered(1000, 68, "Overflow")) Posted += Line + "\r\n";
  EXPECT_TRUE(File.substr(Separator + 4) == Posted)
      << "the body, " << File.size() - Separator - 4 << " bytes";
  EXPECT_EQ(File.compare(0, App.Window()->WholeText().size(), App.Window()->WholeText()), 0)
      << "the window holds the start of the same text";
  EXPECT_EQ(sys::CurrentDirectory(), Here.Path());

  // The next save dialog starts where that file went.
  Dialogs.Set({{"Save file as", "", {ui::kbEsc}}});
  edit::SaveArticle(App.Window());
  EXPECT_NE(Dialogs.Screens.back().find(Other), std::string::npos) << Dialogs.Screens.back();
  EXPECT_EQ(sys::CurrentDirectory(), Here.Path());
  CloseWindow();

  // No: the window keeps what fit, and the next article reads correctly.
  Dialogs.Set({{newstest::OverflowQuestion, "", {ui::kbAltN}}});
  ASSERT_TRUE(Load("<big.1@read.ravlok.example.net>"));
  EXPECT_EQ(App.Window()->WholeText().compare(0, 100, File, 0, 100), 0);
  CloseWindow();
  ASSERT_TRUE(Load("<big.2@read.ravlok.example.net>"));
  EXPECT_EQ(Body(), std::vector<std::string>{"The article after the big one."});
}

}  // namespace
