/*
 * Drives the whole program from start to exit against a scripted screen and keyboard, and checks
 * what the user sees, what is logged and which files remain. Each test sets up its files through a
 * TAppHarness before Start, because parameters, settings and groups are read while the program is
 * being built. Dialogs that block are answered by a starved handler: it redraws, looks at the
 * screen, pushes a key and returns true, or returns false when it has nothing to add. A program
 * halt arrives as a THalted exception carrying the exit code and message.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "config/Commands.h"
#include "config/GroupRec.h"
#include "config/Settings.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "support/AppHarness.h"
#include "support/NewsConn.h"
#include "support/ParamsSupport.h"
#include "ui/core/Desktop.h"
#include "ui/editor/Terminal.h"
#include "ui/widgets/Dialog.h"

using namespace ui;
using namespace config;
using testing_support::TAppHarness;
using testing_support::THalted;

namespace {

TEST(Startup, FirstStartShowsSessionSetupThenPreferences) {
  TAppHarness h;
  std::vector<std::string> seen;
  // Both dialogs run inside the constructor, so the starved handler answers
  // them one after the other.
  int step = 0;
  // The handler is called again for each dialog, so step tells which one is expected. UpdateScreen
  // comes first because Shows looks at what has been drawn.
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    if (step == 0) {
      EXPECT_TRUE(h.Shows("Session Setup"));
      // The wait box stays up behind the start-up dialogs.
      EXPECT_NE(config::ShownWaitBox(), nullptr);
      seen.push_back("setup");
      h.Driver.PushKey(kbEsc);  // cancelled: Preferences still follows
    } else if (step == 1) {
      EXPECT_TRUE(h.Shows("Ravlok Preferences"));
      EXPECT_FALSE(h.Shows("Session Setup"));
      seen.push_back("preferences");
      h.Driver.PushKey(kbEsc);
    } else {
      return false;
    }
    ++step;
    return true;
  });
  h.Start();
  EXPECT_EQ(seen, (std::vector<std::string>{"setup", "preferences"}));
  EXPECT_FALSE(h.Stored().SetupComplete);
  // Cancelling both dialogs leaves the setup incomplete, and an incomplete setup keeps the connect
  // command disabled.
  EXPECT_FALSE(TView::CommandEnabled(cmConnect));
  EXPECT_FALSE(h.Shows("Initializing, Please Wait..."));
  // Nothing was accepted, so nothing was written.
  EXPECT_FALSE(testing_support::TestFileExists(h.Dir.File("RAVLOK.PRM")));
}

TEST(Startup, TallModeChosenInTheFirstPreferencesStays) {
  TAppHarness h;
  int step = 0;
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    if (step == 0) {
      h.Driver.PushKey(kbEsc);  // Session Setup
    } else if (step == 1) {
      h.Driver.PushKey(kbAlt4);  // "~4~3/50 lines"
      h.Driver.PushKey(kbEnter);
    } else {
      return false;
    }
    ++step;
    return true;
  });
  h.Start();
  EXPECT_TRUE(h.App->TallMode());
  // The choice takes effect on the running screen as well as in the record, so both are checked.
  EXPECT_EQ(h.Driver.Size().y, 50);
  EXPECT_EQ(h.Stored().Params.ScreenLines.Get(), 1);
  // Accepting Preferences wrote the record, required fields still empty.
  EXPECT_EQ(testing_support::ReadTestFile(h.Dir.File("RAVLOK.PRM")).size(), 1024u);
  EXPECT_FALSE(h.Stored().SetupComplete);
}

TEST(Startup, TheConnectionLogLineIsWrittenLastWithTheWaitBoxGone) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  ASSERT_NE(h.App->LogTerminal, nullptr);
  EXPECT_EQ(h.App->LogTerminal->Text(), "--- Ready to Connect to news server.\n");
  EXPECT_TRUE(h.Shows("Connection Log"));
  EXPECT_TRUE(h.Shows("--- Ready to Connect to news server."));
  EXPECT_FALSE(h.Shows("Initializing"));
  EXPECT_TRUE(TView::CommandEnabled(cmConnect));
  EXPECT_FALSE(h.App->HasPendingEvent());
}

TEST(Startup, SettingsProblemsAreLoggedOnceBeforeTheReadyLine) {
  TAppHarness h;
  h.WriteCompleteParams();
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.INI"), "# mine\ncompression = never\ncolour = red\n");
  h.Start();
  ASSERT_NE(h.App->LogTerminal, nullptr);
  EXPECT_EQ(h.App->LogTerminal->Text(),
            "RAVLOK.INI line 2: compression = \"never\" is not yes or no; the default yes is used.\n"
            "RAVLOK.INI line 3: unknown key \"colour\"; ignored.\n"
            "--- Ready to Connect to news server.\n");
  // "never" is neither yes nor no, so the flag keeps its default of yes.
  EXPECT_TRUE(h.Stored().Settings.Flag("compression"));
}

TEST(Startup, SettingsFromTheFileAreInEffect) {
  TAppHarness h;
  h.WriteCompleteParams();
  // The line ends in CR LF. If the CR stayed on the value, "no" would not be recognised and the
  // log would hold a complaint before the ready line.
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.INI"), "compression = no\r\n");
  h.Start();
  EXPECT_EQ(h.App->LogTerminal->Text(), "--- Ready to Connect to news server.\n");
  EXPECT_FALSE(h.Stored().Settings.Flag("compression"));
  // The next start without the file is back at the default.
  h.Stop();
  ASSERT_EQ(::unlink(h.Dir.File("RAVLOK.INI").c_str()), 0);
  h.Start();
  EXPECT_TRUE(h.Stored().Settings.Flag("compression"));
}

TEST(Startup, ConnectAtStartupIsTheFirstEventWaiting) {
  TAppHarness h;
  h.WriteCompleteParams("127.0.0.49", soConnectAtStartup);
  // The program is built directly instead of through Start, so the event queued by the constructor
  // can be taken out and examined here.
  h.App = std::make_unique<app::TNewsApp>(h.Driver);
  ASSERT_TRUE(h.App->HasPendingEvent());
  TEvent e;
  h.App->GetProgramEvent(e);
  EXPECT_EQ(e.What, evCommand);
  EXPECT_EQ(e.Message.Command, cmConnect);
}

TEST(Startup, AForeignParameterFileEndsWithTheThreeLinesAndCode10) {
  TAppHarness h;
  // An empty file is not the same as a missing one: with no file the program opens Session Setup,
  // while an empty one halts it with code 10.
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.PRM"), "");
  try {
    h.Start();
    // Without this, a start that never halted would skip the catch block and its checks, and the
    // test would pass.
    FAIL() << "the program went on";
  } catch (const THalted& halt) {
    EXPECT_EQ(halt.Code, 10);
    EXPECT_EQ(halt.Message,
              "*** Your version of \"RAVLOK.PRM\" and \"RAVLOK.GRP\" are for a\n"
              "    previous version of the Ravlok program.   Upgrade these\n"
              "    files by running \"ZORVANEX\".\n");
  }
  // Nothing else was written.
  EXPECT_FALSE(testing_support::TestFileExists(h.Dir.File("RAVLOK.GRP")));
  EXPECT_EQ(testing_support::ReadTestFile(h.Dir.File("RAVLOK.PRM")), "");
}

TEST(Startup, ADamagedGroupStoreIsReportedAndKept) {
  TAppHarness h;
  h.WriteCompleteParams();
  // The length is given because the literal holds zero bytes; without it the string would end
  // after the first byte.
  const std::string damaged("\x97\x00\x05\x00", 4);
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.GRP"), damaged);
  bool sawBox = false;
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    if (sawBox) return false;
    sawBox = h.Shows("RAVLOK.GRP could not be read");
    h.Driver.PushKey(kbEnter);
    return true;
  });
  h.Start();
  EXPECT_TRUE(sawBox);
  // The unreadable bytes are kept unchanged under another name, so the user's data is not lost
  // when the program goes on without groups.
  EXPECT_EQ(testing_support::ReadTestFile(h.Dir.File("RAVLOK.BAD")), damaged);
  EXPECT_FALSE(TView::CommandEnabled(cmArticleList));
}

TEST(Startup, AGroupStoreFollowedByJunkLoadsItsGroup) {
  TAppHarness h;
  h.WriteCompleteParams();
  std::string one("\x97\x00\x01\x00\x0A\x00\x05\x00\x96\x00\x09", 11);
  // The name is added separately because a hex escape takes in every hex digit after it: written
  // in one literal, the "c" of "comp" would become part of \x09.
  one += "comp.misc";
  // The store comes to 11 + 9 + 20 * 8 + 1 = 181 bytes; the ten digits written after it are the
  // junk.
  for (int i = 0; i < 20; ++i) one += std::string("\xFF\xFF\xFF\x7F\x00\x00\x00\x00", 8);
  one += '\0';
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.GRP"), one + "0123456789");
  bool sawBox = false;
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    // This handler only watches and presses nothing. The result is accumulated so that a later
    // call cannot erase an earlier sighting.
    sawBox = sawBox || h.Shows("could not be read");
    return false;
  });
  h.Start();
  EXPECT_FALSE(sawBox);
  EXPECT_FALSE(testing_support::TestFileExists(h.Dir.File("RAVLOK.BAD")));
  ASSERT_NE(h.Stored().Groups, nullptr);
  ASSERT_EQ(h.Stored().Groups->Count(), 1);
  EXPECT_EQ(h.Stored().Groups->Group(0)->Name, "comp.misc");
  EXPECT_TRUE(TView::CommandEnabled(cmArticleList));
  h.Stop();
  // After the stop the file holds just the 181 bytes, so the trailing digits were dropped and the
  // group came through byte for byte.
  EXPECT_EQ(testing_support::ReadTestFile(h.Dir.File("RAVLOK.GRP")), one);
}

TEST(Startup, VerboseLogToggleFlipsTheSessionsVerboseLog) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  EXPECT_FALSE(h.State().Session.Hooks.Verbose);
  h.Driver.PushKey(kbAltL);
  // PushKey only queues the key; Run lets the program handle it, so the flag is read after each
  // Run.
  h.Run();
  EXPECT_TRUE(h.State().Session.Hooks.Verbose);
  h.Driver.PushKey(kbAltL);
  h.Run();
  EXPECT_FALSE(h.State().Session.Hooks.Verbose);
}

TEST(Shutdown, AnEmptyStoreLeavesNoGroupFileAndTheLogIsClosed) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  // The log is bound while the program runs; it goes with the program,
  // which owns the run's state.
  EXPECT_NE(h.State().Log.Terminal(), nullptr);
  // The group file exists while the program runs, even with no groups in it, and is removed when
  // the program stops with the store still empty.
  EXPECT_TRUE(testing_support::TestFileExists(h.Dir.File("RAVLOK.GRP")));
  h.Stop();
  EXPECT_FALSE(testing_support::TestFileExists(h.Dir.File("RAVLOK.GRP")));
}

}  // namespace

namespace {

TEST(Startup, ConnectAtStartupWaitsForACompleteSetup) {
  TAppHarness h;
  // The connect box is checked, but Organization is empty.
  config::TNewsParams p = testing_support::FilledParams();
  p.Organization.Set("");
  p.NewsServer.Set("127.0.0.49");
  p.StartupOptions.Set(soConnectAtStartup);
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(p));
  int dialogs = 0;
  h.Driver.SetStarvedHandler([&] {
    // Two dialogs are cancelled, as on a first start: a parameter file with a required field empty
    // is treated like an unfinished setup.
    if (dialogs == 2) return false;
    ++dialogs;
    h.Driver.PushKey(kbEsc);
    return true;
  });
  h.Start();
  EXPECT_EQ(dialogs, 2);
  EXPECT_FALSE(TView::CommandEnabled(cmConnect));
  EXPECT_EQ(h.App->LogTerminal->Text(), "--- Ready to Connect to news server.\n");
  // A disabled program command that still arrives is dropped unrun.
  TEvent e = TEvent::Command(cmConnect);
  // HandleEvent changes the event it is given: evNothing marks it as used up, and the unchanged
  // log shows that no connection was begun.
  h.App->HandleEvent(e);
  EXPECT_EQ(e.What, evNothing);
  EXPECT_EQ(h.App->LogTerminal->Text(), "--- Ready to Connect to news server.\n");
}

TEST(WaitBoxTest, ABoxGoneWithTheDesktopIsForgottenAndASecondReplacesTheFirst) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  config::ShowWaitBox("first");
  config::ShowWaitBox("second");
  h.Run();
  EXPECT_FALSE(h.Shows("first"));
  EXPECT_TRUE(h.Shows("second"));
  EXPECT_TRUE(h.Shows("Please wait..."));
  ASSERT_NE(config::ShownWaitBox(), nullptr);
  // The box is destroyed through its owner, not through CloseWaitBox, so the remembered pointer
  // must be cleared or it would point to a freed view.
  h.App->Desktop->Destroy(config::ShownWaitBox());
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  // Closing with no box up must do nothing, since the box may already have gone with the desktop.
  config::CloseWaitBox();
}

TEST(WaitBoxTest, ARunningCountStandsAfterTheMessageAndShowsAtOnce) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  config::ShowWaitBox("Checking server for articles...");
  // Shown without a return to the event loop: the first count paints.
  config::ShowWaitCount(7);
  // The box's row 3 is screen row 11; the count is at its columns 36..40.
  auto countText = [&] {
    std::string s;
    for (int x = 15 + 36; x < 15 + 41; ++x) s += static_cast<char>(h.Driver.CellAt(x, 11).Ch);
    return s;
  };
  EXPECT_EQ(countText(), "    7");
  config::ShowWaitCount(12345);
  h.App->UpdateScreen();
  EXPECT_EQ(countText(), "12345");
  EXPECT_TRUE(h.Shows("Checking server for articles..."));
  config::CloseWaitBox();
  config::ShowWaitCount(3);  // no box: nothing happens
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
}

}  // namespace

namespace {

TEST(ReadTimeout, CancelSavesTheStoreThenHaltsWithCodeZero) {
  TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  // A group subscribed in this run reaches the file only through the save.
  ASSERT_GE(h.Stored().Groups->Insert(std::make_unique<config::TGroupRec>("ravlok.kept")), 0);
  int fds[2];
  // The far end, fds[1], stays open and sends nothing. The read therefore waits until it times
  // out; closing that end would give an end of stream instead.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_TRUE(net::TcpAdoptSocket(fds[0]));
  testing_support::NewsConn(h.State()).Adopt(net::KernelStatus);
  testing_support::NewsConn(h.State()).SetHooks(&h.State().Session.Hooks);
  // The timeout is shared by the whole process, so the old value is put back before the checks.
  // The 50 ms used here keep the test short.
  auto savedTimeout = net::TcpReadTimeout();
  net::SetTcpReadTimeout(std::chrono::milliseconds(50));
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    // Until the error box is on screen no key is pushed, so Esc cannot be taken by anything shown
    // earlier.
    if (!h.Shows("Error trying to read from server.")) return false;
    h.Driver.PushKey(kbEsc);
    return true;
  });
  // The start value of -1 differs from the expected 0, so a read that returns without halting
  // fails the check.
  int code = -1;
  std::string message;
  try {
    testing_support::NewsLine(h.State());
  } catch (const THalted& halt) {
    // Code and message are copied out so that the timeout and the sockets are restored before any
    // check.
    code = halt.Code;
    message = halt.Message;
  }
  net::SetTcpReadTimeout(savedTimeout);
  testing_support::NewsConn(h.State()).Close();
  // Only the far end is closed by hand, because fds[0] was handed to the network layer.
  close(fds[1]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "*** Halted due to read timeout...\n");
  // The file is read without calling Stop, so finding the group there shows that the halt itself
  // saved the store.
  std::string file = testing_support::ReadTestFile(h.Dir.File("RAVLOK.GRP"));
  EXPECT_NE(file.find("ravlok.kept"), std::string::npos);
}

}  // namespace
