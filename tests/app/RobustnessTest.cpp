/*
 * Runs the whole program inside a test harness and checks how it copes with unreadable files, end
 * signals and servers that fall silent or hang up. A test prepares files in the harness directory,
 * queues keys and commands in the driver, runs the event loop, then looks at the screen, the
 * session state and the files on disk. Two hooks do the work that must happen while the loop runs:
 * the starved handler supplies input when the queue is empty, and the key poll handler acts during
 * a wait. TBoxAnswerer is built on the first, so it has to be set up before the boxes it should
 * record appear. Network tests talk to a scripted peer, which must have started before its address
 * goes into the parameters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "config/Commands.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/tcp/TcpKernel.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "support/NewsConn.h"
#include "sys/Clock.h"
#include "sys/EndSignal.h"
#include "sys/FileRead.h"
#include "ui/core/Keys.h"
#include "ui/editor/Terminal.h"

// The reader held against odd files, signals and servers that go silent or
// away: it never hangs and never loses what the user did.
namespace {

using namespace ui;
using namespace std::chrono_literals;
using testing_support::ReadTestFile;
using testing_support::TAppHarness;
using testing_support::TestFileExists;
using testing_support::WriteTestFile;
using SteadyClock = std::chrono::steady_clock;

// Answers every box and dialog the program puts up, remembering the screen
// of each: Esc for the setup dialogs, Enter for the rest.
struct TBoxAnswerer {
  // The handler captures this object's address, so the object must stay where it is while the
  // handler is set. It returns true after adding a key and false when it has nothing more to give.
  explicit TBoxAnswerer(TAppHarness& h) : H(h) {
    h.Driver.SetStarvedHandler([this] {
      // Redraws first, so that the text recorded is that of the box now waiting and not an older
      // picture.
      TProgram::Application->UpdateScreen();
      // Ten screens are the limit: a box that comes back after each answer ends the run instead of
      // looping for ever.
      if (Screens.size() >= 10) return false;
      Screens.push_back(H.Driver.ScreenText());
      // Esc cancels the two settings dialogs, so answering them saves nothing; a message box is
      // acknowledged with Enter.
      const bool setup = H.Shows("Session Setup") || H.Shows("Ravlok Preferences");
      H.Driver.PushKey(setup ? kbEsc : kbEnter);
      return true;
    });
  }
  // Takes the handler out because it points into this object. Declared after the harness, the
  // answerer is destroyed first, so H is still valid here.
  ~TBoxAnswerer() { H.Driver.SetStarvedHandler(nullptr); }
  // The index of the first screen that showed text (a box's wrapped text
  // read as one line), -1 when none did.
  int Find(const std::string& text) const;
  TAppHarness& H;
  // In the order shown, so comparing two indexes tells which box came first.
  std::vector<std::string> Screens;
};

// Message boxes wrap their text; the screen text of one, with the frame
// and the line breaks taken out, holds the message as one line.
std::string Unwrapped(const std::string& screen) {
  // Reduces every run of blanks, line breaks and frame characters to one space. "║ could not ║", a
  // line break and "║ be read ║" become "could not be read".
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < screen.size();) {
    unsigned char c = static_cast<unsigned char>(screen[i]);
    // The lead byte gives the length of a UTF-8 character: 0xE2 lies below 0xF0 and so takes three
    // bytes. Stepping by whole characters keeps a frame character from being split.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string ch = screen.substr(i, n);
    i += n;
    // Only printable single-byte characters count as text. Anything longer is treated like a
    // blank, which removes the frame but would also drop accented letters from a message.
    const bool letter = n == 1 && c > ' ' && c != '\n';
    if (letter) {
      // The space is written only when more text follows, so the result has none at either end.
      if (blank && !out.empty()) out += ' ';
      out += ch;
      blank = false;
    } else {
      blank = true;
    }
  }
  return out;
}

// Tries the screen as drawn and then its unwrapped form, so a text that fits on one row and one
// broken over several are both found.
int TBoxAnswerer::Find(const std::string& text) const {
  for (size_t i = 0; i < Screens.size(); ++i)
    if (Screens[i].find(text) != std::string::npos || Unwrapped(Screens[i]).find(text) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

// Puts a pipe or an endless device in the place of each store in turn; the start must finish
// quickly, name the file and the reason in a box, and reach the desktop.
TEST(OddFiles, TheStartFinishesAndNamesEachStoreThatIsNoRegularFile) {
  struct TCase {
    const char* what;
    const char* file;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  // Opening a pipe for reading normally blocks until a writer comes, and here none ever does.
  auto fifo = [](const std::string& path) { ::mkfifo(path.c_str(), 0644); };
  // Reading /dev/zero never reaches an end of file. The link makes the device appear under the
  // store's own name.
  auto zero = [](const std::string& path) { EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0); };
  const TCase cases[] = {
      // Each of these used to hang on "Initializing, Please Wait..." for good.
      {"pipe as the group store", "RAVLOK.GRP", fifo,
       "RAVLOK.GRP could not be read: it is a named pipe (FIFO), not a regular file."},
      {"device as the group store", "RAVLOK.GRP", zero,
       "RAVLOK.GRP could not be read: it is a device, not a regular file."},
      {"pipe as the parameters", "RAVLOK.PRM", fifo,
       "RAVLOK.PRM could not be read: it is a named pipe (FIFO), not a regular file."},
      {"device as the parameters", "RAVLOK.PRM", zero,
       "RAVLOK.PRM could not be read: it is a device, not a regular file."},
      {"pipe as the signature", "RAVLOK.SIG", fifo,
       "RAVLOK.SIG was not read: it is a named pipe (FIFO), not a regular file."},
      // This one spun at full speed without ever reaching the desktop.
      {"/dev/zero as the signature", "RAVLOK.SIG", zero,
       "RAVLOK.SIG was not read: it is a device, not a regular file."},
  };
  for (const TCase& c : cases) {
    TAppHarness h;
    // mkfifo and symlink both fail on a path that exists, so the parameter file is left out when
    // the case needs its name.
    if (std::string(c.file) != "RAVLOK.PRM") h.WriteCompleteParams();
    c.make(h.Dir.File(c.file));
    // Must stand before Start, since the boxes come up during the start itself.
    TBoxAnswerer boxes(h);
    const auto start = SteadyClock::now();
    h.Start();
    EXPECT_LT(SteadyClock::now() - start, 2s) << c.what;
    EXPECT_GE(boxes.Find(c.says), 0) << c.what << "\n" << (boxes.Screens.empty() ? "" : boxes.Screens[0]);
    EXPECT_FALSE(h.Shows("Initializing")) << c.what;
    ASSERT_NE(h.App->LogTerminal, nullptr) << c.what;
  }
}

// Stands in for the system's read and fails with EIO, whose text "Input/output error" is expected
// in the box.
ssize_t FailingRead(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

TEST(OddFiles, AnUnreadableParameterFileIsReportedBeforeSetupCanReplaceIt) {
  TAppHarness h;
  h.WriteCompleteParams();
  const std::string good = ReadTestFile(h.Dir.File("RAVLOK.PRM"));
  TBoxAnswerer boxes(h);
  // The failing read is in force for the start alone; the null afterwards takes it out again.
  sys::SetFileReadFunction(&FailingRead);
  h.Start();
  sys::SetFileReadFunction(nullptr);
  const int box = boxes.Find("RAVLOK.PRM could not be read");
  const int setup = boxes.Find("Session Setup");
  // Asserted rather than expected, because the number is used as an index below.
  ASSERT_GE(box, 0);
  // This also fails when no setup dialog came up: setup is then -1, and no valid box index is less
  // than that.
  EXPECT_LT(box, setup) << "the box comes first";
  EXPECT_NE(Unwrapped(boxes.Screens[static_cast<size_t>(box)])
                .find("RAVLOK.PRM could not be read: Input/output error. Ravlok starts with empty settings; "
                      "accepting Setup or Preferences will replace the file."),
            std::string::npos)
      << boxes.Screens[static_cast<size_t>(box)];
  // Both dialogs were cancelled: the good file is untouched.
  EXPECT_EQ(ReadTestFile(h.Dir.File("RAVLOK.PRM")), good);
}

TEST(OddFiles, LeftoverTemporariesOfADeadRunGoAtStart) {
  TAppHarness h;
  h.WriteCompleteParams();
  for (const char* name : {"RAVLOK.GRP.tmp", "RAVLOK.GRP.tmp1", "RAVLOK.PRM.tmp"})
    WriteTestFile(h.Dir.File(name), "left by a killed run");
  // Shares the start "RAVLOK.GRP." with two of the temporaries, so a cleanup that went by that
  // prefix alone would be caught here.
  WriteTestFile(h.Dir.File("RAVLOK.GRP.keep"), "not ours");
  h.Start();
  for (const char* name : {"RAVLOK.GRP.tmp", "RAVLOK.GRP.tmp1", "RAVLOK.PRM.tmp"})
    EXPECT_FALSE(TestFileExists(h.Dir.File(name))) << name;
  EXPECT_TRUE(TestFileExists(h.Dir.File("RAVLOK.GRP.keep")));
}

TEST(OddFiles, AReadOnlyDirectoryIsToldOnceAndSavesSayNothingMore) {
  {
    TAppHarness h;
    h.Options.ReadOnlyDirectory = true;
    h.WriteCompleteParams();
    TBoxAnswerer boxes(h);
    h.Start();
    // Exactly one box, and an assertion because Screens[0] is read next.
    ASSERT_EQ(boxes.Screens.size(), 1u);
    EXPECT_NE(Unwrapped(boxes.Screens[0]).find("cannot be written. Ravlok runs, but nothing can be saved"),
              std::string::npos)
        << boxes.Screens[0];
    EXPECT_FALSE(TestFileExists(h.Dir.File("RAVLOK.GRP"))) << "no empty store made";
    // A new subscription gives the program something to save. The count is taken again after Stop,
    // so a box raised on the way out would show too.
    h.Driver.PushCommand(config::cmSubscribe);
    h.Driver.PushText("ravlok.test\r");
    h.Run();
    h.Stop();
    EXPECT_EQ(boxes.Screens.size(), 1u) << "no box for the saves";
  }
}

// The end signals for the life of the object, then the default actions.
struct TEndSignal {
  // Signal handling belongs to the whole process, so each test that raises a signal holds one of
  // these objects for as long as it runs.
  TEndSignal() { sys::CatchEndSignals(); }
  ~TEndSignal() {
    // Without this the next round of a loop would begin with a signal already received and end at
    // once.
    sys::ClearEndSignal();
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
  }
};

// Looks at the file on disk, not at the groups in memory. A store that cannot be parsed has null
// Groups and counts as not holding the name.
bool HoldsGroup(const std::string& path, const std::string& name) {
  config::TGroupStoreRead read = config::ReadGroupStore(ReadTestFile(path));
  return read.Groups && read.Groups->Find(name);
}

TEST(EndSignal, EndsTheProgramAsExitDoes) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    // Declared before the harness and so destroyed after it: the signals stay caught until the
    // program is gone.
    TEndSignal caught;
    nettest::TNntpPeer Peer("greet200");
    ASSERT_TRUE(Peer.Started);
    TAppHarness h;
    h.WriteCompleteParams(Peer.Server());
    h.Start();
    nettest::TReadTimeout timeout(5s);
    h.Driver.PushCommand(config::cmConnect);
    h.Run();
    ASSERT_TRUE(h.State().Session.Connected) << sig;
    h.Driver.PushCommand(config::cmSubscribe);
    h.Driver.PushText("ravlok.test\r");
    // The signal comes while the next Subscribe dialog waits for a name.
    h.Driver.PushCommand(config::cmSubscribe);
    // Raises the signal once, with the second dialog open. raise returns after the signal handler
    // has run, so the next call sees the flag and returns false.
    h.Driver.SetStarvedHandler([&] {
      if (sys::EndSignalReceived() || !h.Shows("Group Name")) return false;
      raise(sig);
      return true;
    });
    h.Run();
    EXPECT_EQ(h.App->EndState, cmQuit) << sig << ": the program's loop ended";
    // The stop comes before the last two checks, which look at what leaving the program sent to
    // the peer and wrote to disk.
    h.Stop();
    EXPECT_TRUE(Peer.WaitForLog("C: QUIT")) << sig << ": the session was left";
    EXPECT_TRUE(HoldsGroup(h.Dir.File("RAVLOK.GRP"), "ravlok.test")) << sig;
  }
}

TEST(EndSignal, ASignalDuringANetworkWaitEndsItPromptly) {
  TEndSignal caught;
  nettest::TNntpPeer Peer("mute");
  ASSERT_TRUE(Peer.Started);
  TAppHarness h;
  h.WriteCompleteParams(Peer.Server());
  h.Start();
  const auto start = SteadyClock::now();
  // The poll handler is called from inside the wait, where no scripted event would be taken. The
  // flag test keeps it from raising the signal again on later polls.
  h.Driver.SetKeyPollHandler([&] {
    if (!sys::EndSignalReceived() && SteadyClock::now() - start > 300ms) raise(SIGTERM);
  });
  TBoxAnswerer boxes(h);
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  // The signal comes after about 300 ms, which leaves the wait some 1.2 seconds to end.
  EXPECT_LT(SteadyClock::now() - start, 1500ms);
  EXPECT_EQ(boxes.Find("Retry?"), -1);
  EXPECT_FALSE(h.State().Session.Connected);
  EXPECT_EQ(h.App->EndState, cmQuit);
}

// A server that accepts and then says nothing used to freeze the screen
// for the read time-out, throwing away every key typed meanwhile.
TEST(NetworkWait, EscDuringConnectReturnsToTheDesktopWhileTheClockRuns) {
  nettest::TNntpPeer Peer("mute");
  ASSERT_TRUE(Peer.Started);
  TAppHarness h;
  h.WriteCompleteParams(Peer.Server());
  const auto start = SteadyClock::now();
  // A made-up time that starts at 12:00:00 and runs with the steady clock: after 1.3 seconds it
  // gives 12:00:01. The seconds are not carried into minutes, which is enough for a test far
  // shorter than one minute.
  sys::TClockOverride clock([start] {
    sys::TDateTime t{2024, 5, 1, 12, 0, 0};
    t.Second = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - start).count());
    return t;
  });
  h.Start();
  // Fixes the starting point for the later check, and needs the start to be done within the first
  // second.
  ASSERT_NE(h.Row(0).find("12:00:00"), std::string::npos) << h.Row(0);

  std::string clockWhileWaiting, screenWhileWaiting;
  // The default value means that Esc has not been pressed yet; it is both the guard in the handler
  // and the proof asked for at the end.
  SteadyClock::time_point escAt{};
  bool typed = false;
  h.Driver.SetKeyPollHandler([&] {
    const auto waited = SteadyClock::now() - start;
    if (!typed && waited > 300ms) {
      h.Driver.PushKey(kbAltT);  // Setup: typed during the wait, run after it
      typed = true;
    }
    // Waits past the first full second so the clock must have moved. The screen is taken before
    // Esc goes in, while the wait box is still up.
    if (escAt == SteadyClock::time_point{} && waited > 1300ms) {
      clockWhileWaiting = h.Row(0);
      screenWhileWaiting = h.Driver.ScreenText();
      h.Driver.PushKey(kbEsc);
      escAt = SteadyClock::now();
    }
  });
  std::chrono::nanoseconds escToDesktop{};
  // Both start as true, the wrong answer, so the checks fail if the handler below never gets to
  // set them.
  bool connectedAfter = true, waitBoxAfter = true;
  // The setup dialog can only come from the Alt-T typed during the wait, so its appearance shows
  // that the key was kept and the desktop is back. State is recorded at that moment, and a nonzero
  // time stops a second round.
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    if (!h.Shows("Session Setup") || escToDesktop != std::chrono::nanoseconds{}) return false;
    escToDesktop = SteadyClock::now() - escAt;
    connectedAfter = h.State().Session.Connected;
    waitBoxAfter = config::ShownWaitBox() != nullptr;
    h.Driver.PushKey(kbEsc);
    return true;
  });
  h.Driver.PushCommand(config::cmConnect);
  h.Run();

  ASSERT_NE(escAt, SteadyClock::time_point{}) << "the wait never looked for keys";
  EXPECT_NE(screenWhileWaiting.find("Connecting to news server..."), std::string::npos) << screenWhileWaiting;
  EXPECT_NE(clockWhileWaiting.find("12:00:01"), std::string::npos)
      << "the clock moved: " << clockWhileWaiting;
  EXPECT_GT(escToDesktop, std::chrono::nanoseconds{}) << "the key typed during the wait was kept";
  EXPECT_LT(escToDesktop, 2s);
  EXPECT_FALSE(connectedAfter);
  EXPECT_FALSE(waitBoxAfter);
  EXPECT_FALSE(h.State().Session.Connected);
  EXPECT_TRUE(TView::CommandEnabled(config::cmConnect));
}

// A server that closed the connection used to raise the retry box, whose
// Cancel then spoke of a read time-out.
TEST(ServerClosed, AtTheStartTheMessageComesAndTheProgramRunsOn) {
  nettest::TNntpPeer Peer("greetclose");
  ASSERT_TRUE(Peer.Started);
  TAppHarness h;
  h.WriteCompleteParams(Peer.Server());
  h.Start();
  // Set after the start, so only boxes that follow the Connect command are recorded.
  TBoxAnswerer boxes(h);
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  EXPECT_GE(boxes.Find("The news server closed the connection."), 0)
      << (boxes.Screens.empty() ? "" : boxes.Screens[0]);
  EXPECT_EQ(boxes.Find("Retry?"), -1);
  EXPECT_FALSE(h.State().Session.Connected);
  EXPECT_TRUE(TView::CommandEnabled(config::cmConnect));
  EXPECT_NE(h.App->EndState, cmQuit);
}

TEST(ServerClosed, DuringASessionItEndsAsDisconnectDoesAndTheStoreIsSaved) {
  // The same outcome is expected from both peer scripts.
  for (const char* scenario : {"closeaftermode", "resetaftermode"}) {
    nettest::TNntpPeer Peer(scenario);
    ASSERT_TRUE(Peer.Started);
    TAppHarness h;
    h.WriteCompleteParams(Peer.Server());
    h.Start();
    nettest::TReadTimeout timeout(5s);
    h.Driver.PushCommand(config::cmConnect);
    h.Run();
    ASSERT_TRUE(h.State().Session.Connected) << scenario;
    ASSERT_NE(h.State().NewsGroupsWindow, nullptr) << scenario;
    // Goes into memory only; finding it in the file later shows that the end of the session saved
    // the store.
    h.Stored().Groups->Insert(std::make_unique<config::TGroupRec>("ravlok.test"));

    // What a command reading from the server does; the box is answered.
    TBoxAnswerer boxes(h);
    nntp::TRequest request;
    request.Line = "GROUP ravlok.test";
    EXPECT_EQ(testing_support::NewsConn(h.State()).Command(request).Outcome, nntp::TOutcome::Closed)
        << scenario;
    // Still inside the command: its windows stay until it is done.
    EXPECT_TRUE(h.State().Session.Connected) << scenario;
    EXPECT_NE(h.State().NewsGroupsWindow, nullptr) << scenario;
    // The event loop's next turn ends the session.
    h.Driver.PushEvent(TEvent{});
    h.Run();
    // Counts the boxes of both stages together: the failed command and the end of the session must
    // not each raise one.
    ASSERT_EQ(boxes.Screens.size(), 1u) << scenario;
    EXPECT_GE(boxes.Find("The news server closed the connection."), 0) << boxes.Screens[0];
    EXPECT_FALSE(h.State().Session.Connected) << scenario;
    EXPECT_EQ(h.State().NewsGroupsWindow, nullptr) << scenario;
    EXPECT_TRUE(TView::CommandEnabled(config::cmConnect)) << scenario;
    EXPECT_NE(h.App->LogTerminal->Text().find("--- Terminating session with news server..."),
              std::string::npos);
    // Stop has not been called yet, so the saving came from the end of the session and not from
    // leaving the program.
    EXPECT_TRUE(HoldsGroup(h.Dir.File("RAVLOK.GRP"), "ravlok.test")) << scenario;
    EXPECT_NE(h.App->EndState, cmQuit);
  }
}

}  // namespace
