/*
 * Loads articles into a real article window over a socket pair and reads the result back from a
 * screen held in memory. The fixture hands one end of the pair to the session and plays the server
 * on the other; its Read method sends an article, loads it and runs the program until the window
 * is up. The tests then push keys and compare rows, cell attributes and the text the window keeps.
 * The monochrome test needs no connection: it builds its own program and puts the text straight
 * into the editor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReadArticleFixture.h"
#include "config/Settings.h"
#include "news/ArticleWindow.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Glyphs.h"
#include "ui/core/Palette.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"

// The article window's view of an article: the headers shown, colours by
// meaning, a flowed body joined, long lines wrapped; Save and the rest
// still take the whole article.
namespace {

using namespace std::chrono_literals;
using newstest::TReadingApp;

// The status line a server sends before an article; its number is the one the fixture asks
// LoadArticle for.
const std::string Reply57 = "220 57 <57@example.net> article\r\n";

// Nine fields, five of which are shown by default, and in another order than here. The empty line
// after the header is not included, so each test adds it before its body.
const std::string Header =
    "Path: news.example.net!not-for-mail\r\n"
    "From: Ann Reader <ann@example.net>\r\n"
    "Newsgroups: ravlok.test\r\n"
    "Subject: Colours\r\n"
    "Date: Sat, 02 Jan 2027 10:00:00 +0000\r\n"
    "Message-ID: <57@example.net>\r\n"
    "References: <56@example.net>\r\n"
    "Xref: news.example.net ravlok.test:57\r\n"
    "Organization: Readers\r\n";

struct ArticleViewWindow : testing::Test {
  TReadingApp App{"127.0.0.1"};
  nettest::TReadTimeout Timeout{2s};
  nettest::TSocketPair Pair;
  // A handle of 0 stands for none, both in this check and after the hand-over below.
  void SetUp() override {
    ASSERT_NE(Pair.Handle, 0);
    App.State.Session.Conn->SetHooks(&App.State.Session.Hooks);
    App.State.Session.Conn->Adopt(Pair.Handle);
    Pair.Handle = 0;  // the session's connection closes it
    App.Stored.Settings.Reset();
  }
  void TearDown() override { App.Stored.Settings.Reset(); }
  news::TArticleWindow* Window() const { return App.State.Reading.CurrentArticleWindow; }
  // The reply is sent before LoadArticle asks for it and waits in the socket, so one thread can
  // play both sides. The article must end in CRLF, or the closing dot would not stand on a line of
  // its own, and none of its lines may start with a dot, since nothing is doubled here.
  void Read(const std::string& article) {
    ASSERT_TRUE(Pair.Send(Reply57 + article + ".\r\n"));
    ASSERT_TRUE(news::LoadArticle(App.State, 57, " 57 Colours", App.Editing()));
    App.H.Run();
    ASSERT_NE(Window(), nullptr);
  }
  // The screen cell where text begins, or {-1, -1}.
  ui::TPoint Find(const std::string& text) const {
    // The topmost match wins, so a text looked for must not also occur higher up on the screen.
    for (int y = 0; y < App.H.Driver.Size().y; ++y) {
      const size_t x = App.H.Row(y).find(text);
      if (x != std::string::npos) return {static_cast<int>(x), y};
    }
    return {-1, -1};
  }
  uint8_t AttrAt(ui::TPoint at) const { return App.H.Driver.CellAt(at.x, at.y).Attr; }
  // Maps a palette entry through the editor itself, so expected colours follow the palette in use.
  // It needs an open window.
  uint8_t Color(uint8_t entry) const { return Window()->Editor->MapColor(entry); }
};

TEST_F(ArticleViewWindow, TheChosenHeadersShowAndHTogglesAllOfThem) {
  const std::string article = Header + "\r\nBody line.\r\n";
  Read(article);
  for (const char* shown : {"From: Ann Reader", "Subject: Colours", "Newsgroups: ravlok.test", "Date: Sat",
                            "Organization: Readers", "Body line."})
    EXPECT_TRUE(App.H.Shows(shown)) << shown;
  for (const char* hidden : {"Path:", "Message-ID:", "References:", "Xref:"})
    EXPECT_FALSE(App.H.Shows(hidden)) << hidden;
  // In the order of the list, the body after one empty line.
  EXPECT_EQ(Find("Subject:").y, Find("From:").y + 1);
  EXPECT_EQ(Find("Body line.").y, Find("Organization:").y + 2);

  // Either case of the key toggles: the small letter turns all headers on here and the capital
  // turns them off again.
  App.H.Driver.PushKey('h');
  App.H.Run();
  EXPECT_TRUE(App.H.Shows("Path: news.example.net"));
  EXPECT_TRUE(App.H.Shows("Xref: news.example.net"));
  EXPECT_TRUE(Window()->AllHeaders());
  App.H.Driver.PushKey('H');
  App.H.Run();
  EXPECT_FALSE(App.H.Shows("Path:"));

  // What the window holds for everything but the screen is the article.
  EXPECT_EQ(Window()->WholeText().substr(0, article.size()), article);
  EXPECT_EQ(Window()->Editor->SavedText(), Window()->WholeText());
}

// Read down into the body, H leaves the text being read where it was on
// the screen, both ways.
TEST_F(ArticleViewWindow, HKeepsTheBodyLineBeingReadInPlace) {
  std::string body;
  for (int i = 1; i <= 80; ++i) body += "Body line " + std::to_string(i) + "\r\n";
  Read(Header + "\r\n" + body);
  ui::TFileEditor& editor = *Window()->Editor;
  App.H.Driver.PushKey(ui::kbPgDn);
  App.H.Driver.PushKey(ui::kbPgDn);
  App.H.Run();
  // The cursor's row is relative to the editor; as a screen row it can be compared with what the
  // driver holds.
  const ui::TPoint at = editor.MakeGlobal({0, editor.Cursor.y});
  const std::string line = App.H.Row(at.y);
  // Makes sure the cursor has left the header, where H behaves differently, as the end of this
  // test shows.
  ASSERT_NE(line.find("Body line "), std::string::npos) << line;
  const std::string text = editor.GetText(editor.CurPtr(), editor.LineEnd(editor.CurPtr()));
  // Showing all headers grows the header from five lines to nine, so the scroll position has to
  // move by four for the same body line to stay in its row, and back by four on the second key.
  for (const bool all : {true, false}) {
    App.H.Driver.PushKey('h');
    App.H.Run();
    ASSERT_EQ(Window()->AllHeaders(), all);
    EXPECT_EQ(App.H.Row(at.y), line) << "all headers: " << all;
    EXPECT_EQ(editor.MakeGlobal({0, editor.Cursor.y}).y, at.y);
    EXPECT_EQ(editor.GetText(editor.CurPtr(), editor.LineEnd(editor.CurPtr())), text);
  }
  // From the header, H shows the top of the article.
  App.H.Driver.PushKey(ui::kbCtrlHome);
  // The loop ended with the chosen headers only, so this key turns all of them on.
  App.H.Driver.PushKey('h');
  App.H.Run();
  EXPECT_TRUE(App.H.Shows("Path: news.example.net"));
  EXPECT_EQ(editor.Delta.y, 0);
}

TEST_F(ArticleViewWindow, TheHeaderListComesFromTheSettings) {
  // The list replaces the default one instead of adding to it: From, shown by default, is gone.
  // Names match in any case, as "subject" finds "Subject:".
  ASSERT_EQ(App.Stored.Settings.Parse("headers = subject, Message-ID\n"), std::vector<std::string>{});
  Read(Header + "\r\nBody.\r\n");
  EXPECT_TRUE(App.H.Shows("Subject: Colours"));
  EXPECT_TRUE(App.H.Shows("Message-ID: <57@example.net>"));
  EXPECT_FALSE(App.H.Shows("From:"));
  EXPECT_EQ(Find("Message-ID:").y, Find("Subject:").y + 1);
}

// Colours alternate with the depth: odd depths take the first quote colour and even ones the
// second, so depth three looks like depth one. Blanks between the marks make no difference.
TEST_F(ArticleViewWindow, QuotingSignatureAndHeaderNamesHaveTheirColours) {
  Read(Header +
       "\r\n"
       "Ann wrote:\r\n"
       "> depth one\r\n"
       "> > depth two\r\n"
       ">> also two\r\n"
       ">>> three again odd\r\n"
       "my answer\r\n"
       "-- \r\n"
       "Ann's signature\r\n");
  // Needed for the comparisons at the end: if the palette gave every entry the same colour, the
  // table would pass without proving anything.
  const uint8_t normal = Color(ui::wpNormalText);
  struct {
    const char* text;
    uint8_t entry;
  } rows[] = {
      {"From:", ui::wpNameText},      {"Ann Reader", ui::wpNormalText}, {"Ann wrote:", ui::wpNormalText},
      {"> depth one", ui::wpQuoted1}, {"> > depth two", ui::wpQuoted2}, {">> also two", ui::wpQuoted2},
      {">>> three", ui::wpQuoted1},   {"my answer", ui::wpNormalText},  {"Ann's signature", ui::wpDimmedText},
  };
  for (const auto& row : rows) {
    const ui::TPoint at = Find(row.text);
    // Find gives -1 for a text that is not shown; stopping here keeps AttrAt from asking for a
    // cell off the screen.
    ASSERT_GE(at.y, 0) << row.text;
    EXPECT_EQ(AttrAt(at), Color(row.entry)) << row.text;
  }
  EXPECT_EQ(AttrAt(Find("-- ")), Color(ui::wpDimmedText));
  // The colours differ from the text's and from each other.
  EXPECT_NE(Color(ui::wpQuoted1), normal);
  EXPECT_NE(Color(ui::wpQuoted2), normal);
  EXPECT_NE(Color(ui::wpQuoted1), Color(ui::wpQuoted2));
  EXPECT_NE(Color(ui::wpDimmedText), normal);
}

// The first "-- " does not count because another follows it, and "--" without its blank is no
// separator at all.
TEST_F(ArticleViewWindow, OnlyTheLastSeparatorStartsTheSignature) {
  Read(Header + "\r\nquoted sig follows\r\n-- \r\nnot yet\r\n--\r\nstill not\r\n-- \r\nreal one\r\n");
  EXPECT_EQ(AttrAt(Find("not yet")), Color(ui::wpNormalText));
  EXPECT_EQ(AttrAt(Find("still not")), Color(ui::wpNormalText));
  EXPECT_EQ(AttrAt(Find("real one")), Color(ui::wpDimmedText));
}

TEST_F(ArticleViewWindow, AFlowedBodyShowsAsParagraphsAndIsKeptAsSent) {
  const std::string article =
      "From: Ann <ann@example.net>\r\n"
      "Subject: Flowed\r\n"
      "Content-Type: text/plain; charset=us-ascii; format=flowed; delsp=yes\r\n"
      "\r\n"
      "The first para \r\n"
      "graph goes on  \r\n"  // DelSp: the last blank is the break's, not the text's
      "here.\r\n"
      "> quoted soft \r\n"
      "> line\r\n";
  Read(article);
  EXPECT_TRUE(App.H.Shows("The first paragraph goes on here."));
  // DelSp takes the blank of the soft break, so "soft" and "line" meet, and the quote mark of the
  // second line goes with the join.
  EXPECT_TRUE(App.H.Shows("> quoted softline"));
  EXPECT_EQ(Window()->WholeText().substr(0, article.size()), article);
}

TEST_F(ArticleViewWindow, LongLinesWrapAndWTurnsItOff) {
  std::string line;
  // The loop stops at 403 characters, with word58: ten words of 6 and forty-nine of 7, blanks
  // included. Even 80 columns would need six rows for that.
  for (int i = 0; line.size() < 400; ++i) line += "word" + std::to_string(i) + " ";
  Read(Header + "\r\n" + line + "\r\nafter\r\n");
  const ui::TPoint first = Find("word0 ");
  ASSERT_GE(first.y, 0);
  // The second row of the line goes on with a whole word.
  const std::string next = App.H.Row(first.y + 1).substr(static_cast<size_t>(first.x));
  // Searching backwards from position 0 is a test for the start of the row; a word broken in two
  // would leave its tail there.
  EXPECT_EQ(next.rfind("word", 0), 0u) << next;
  EXPECT_GT(Find("after").y, first.y + 4);
  App.H.Driver.PushKey('w');
  App.H.Run();
  EXPECT_EQ(Find("after").y, first.y + 1);
  // Search finds words on either side of where a row broke.
  EXPECT_TRUE(Window()->Editor->Search("word9 word10", 0));
}

// On a terminal without colours the palette has plain, bright and reverse
// only: every line of the view stays readable, header names stand out.
TEST(ArticleViewMonochrome, EveryLineStaysReadable) {
  config::TStoredState stored;
  news::TNewsState state{stored};
  ui::TMemoryDriver Driver(80, 25);
  // Set before the program is built on this driver; the assertion on MonoChrome confirms that the
  // program took it over.
  Driver.SetColor(false);
  ui::TProgram App(Driver);
  App.InitScreenViews();
  ASSERT_TRUE(App.MonoChrome());
  // The desktop owns the window from here on; W only points to it.
  auto* W = App.Desktop->Insert(
      std::make_unique<news::TArticleWindow>(state, ui::TRect(0, 0, 80, 23), "", 2, "Mono", true));
  W->Editor->SetText(Header +
                     "\r\n"
                     "> depth one\r\n"
                     "> > depth two\r\n"
                     "plain text\r\n"
                     "-- \r\n"
                     "signature\r\n");
  W->ShowArticle();
  App.ProcessPending();
  const ui::TPoint Origin = W->Editor->MakeGlobal({0, 0});
  // Finds the first editor row that begins with the text and gives the attribute of its first
  // cell. One cell is read per byte, so the text must be ASCII. When no row matches, the 0
  // returned is neither plain nor bright, so the caller's check fails too.
  const auto AttrOf = [&](const std::string& Start) {
    for (int Y = 0; Y < W->Editor->Size.y; ++Y) {
      std::string Row;
      for (size_t X = 0; X < Start.size(); ++X)
        Row += ui::Utf8Of(Driver.CellAt(Origin.x + static_cast<int>(X), Origin.y + Y).Ch);
      if (Row == Start) return Driver.CellAt(Origin.x, Origin.y + Y).Attr;
    }
    ADD_FAILURE() << Start << " is not shown";
    return uint8_t{0};
  };
  const uint8_t Plain = 0x07, Bright = 0x0F;
  for (const char* Line : {"> depth one", "> > depth two", "plain text", "-- ", "signature"}) {
    const uint8_t A = AttrOf(Line);
    // Either attribute will do for a whole line; reverse or any other value fails.
    EXPECT_TRUE(A == Plain || A == Bright) << Line << ": " << int{A};
  }
  EXPECT_EQ(AttrOf("From:"), Bright) << "a header's name";
  // "From: " takes columns 0 to 5, so column 6 holds the first letter of the value; row 0 is From
  // because it leads the default list.
  EXPECT_EQ(Driver.CellAt(Origin.x + 6, Origin.y + 0).Attr, Plain) << "its value";
}

}  // namespace
