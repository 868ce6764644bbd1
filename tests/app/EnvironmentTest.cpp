/*
 * Checks where the values in Session Setup come from and when they reach the stored parameters:
 * the environment fills empty fields, a server given for one run goes before the stored one, and
 * accepting Setup saves what it shows. Each test prepares variables, files or options first and
 * then starts the whole application in a harness driven by queued keys. Results are read from the
 * screen, from the parameters in memory and from the file, because these can differ.
 */
#include <gtest/gtest.h>

#include "config/NewsParams.h"
#include "config/SetupDefaults.h"
#include "config/StoredState.h"
#include "support/AppHarness.h"
#include "support/ParamsSupport.h"
#include "support/ScopedEnv.h"
#include "ui/core/Keys.h"

using namespace ui;
using testing_support::TAppHarness;
using testing_support::TScopedEnv;

namespace {

// The environment of a user of another news reader.
struct TReaderEnvironment {
  // The variables have to be set before the program starts. Server and port are separate here but
  // are offered joined, as news.example.net:1190.
  TScopedEnv Server{"NNTPSERVER", "news.example.net"};
  TScopedEnv Port{"NNTPPORT", "1190"};
  TScopedEnv Name{"NAME", "Ann Reader"};
  TScopedEnv Organization{"ORGANIZATION", "Example Readers"};
  TScopedEnv User{"USER", "ann"};
  // Differs from USER, so a dialog that shows ann proves USER is taken before LOGNAME.
  TScopedEnv LogName{"LOGNAME", "other"};
};

// Starts the program and keeps the Session Setup screen; Setup is
// answered with keys, Preferences with Esc.
std::string StartAndShowSetup(TAppHarness& h, std::vector<uint16_t> setupKeys, const std::string& text = "",
                              std::vector<uint16_t> lastKeys = {}) {
  std::string screen;
  // Counts the dialogs answered. Step 0 keeps the screen before a key can change it, then queues
  // the answer; step 1 closes Preferences if it came up. After that the handler returns false,
  // having no more input to give.
  int step = 0;
  h.Driver.SetStarvedHandler([&] {
    TProgram::Application->UpdateScreen();
    if (step == 0) {
      screen = h.Driver.ScreenText();
      for (uint16_t k : setupKeys) h.Driver.PushKey(k);
      h.Driver.PushText(text);
      for (uint16_t k : lastKeys) h.Driver.PushKey(k);
    } else if (step == 1 && h.Shows("Ravlok Preferences")) {
      h.Driver.PushKey(kbEsc);
    } else {
      return false;
    }
    ++step;
    return true;
  });
  h.Start();
  // The handler refers to locals of this function, so it has to be removed before they go out of
  // scope.
  h.Driver.SetStarvedHandler(nullptr);
  return screen;
}

TEST(Environment, TheFirstSetupOffersNntpServerNameOrganizationAndUser) {
  TReaderEnvironment env;
  TAppHarness h;
  const std::string screen = StartAndShowSetup(h, {kbEsc});
  EXPECT_NE(screen.find("Session Setup"), std::string::npos) << screen;
  EXPECT_NE(screen.find("news.example.net:1190"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Ann Reader"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Example Readers"), std::string::npos) << screen;
  // The small a and the blank keep this from matching "Ann Reader".
  EXPECT_NE(screen.find("ann "), std::string::npos) << screen;
  EXPECT_FALSE(h.App->SetupDefaults.MailHost.empty());
  // Offered only: the cancelled dialog changed nothing.
  EXPECT_TRUE(h.Stored().Params.NewsServer.Empty());
  EXPECT_TRUE(h.Stored().Params.UserName.Empty());
}

TEST(Environment, AcceptingTheOfferedValuesSavesThem) {
  TReaderEnvironment env;
  TAppHarness h;
  // Five Tabs from the server to the time zone, the only field left.
  StartAndShowSetup(h, {kbTab, kbTab, kbTab, kbTab, kbTab}, "UTC", {kbEnter});
  EXPECT_TRUE(h.Stored().SetupComplete) << h.Driver.ScreenText();
  // A fresh record filled from the file, so values held only in memory would not pass.
  config::TNewsParams saved;
  config::LoadParams(saved);
  EXPECT_EQ(saved.NewsServer.Text(), "news.example.net:1190");
  EXPECT_EQ(saved.UserName.Text(), "Ann Reader");
  EXPECT_EQ(saved.MailUser.Text(), "ann");
  EXPECT_EQ(saved.TimeZone.Text(), "UTC");
}

TEST(Environment, NntpServerIsNotOfferedOnceRavlokPrmExists) {
  TReaderEnvironment env;
  TAppHarness h;
  // A record of a start whose Setup was cancelled: all fields empty.
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(config::NewParams()));
  const std::string screen = StartAndShowSetup(h, {kbEsc});
  EXPECT_EQ(screen.find("news.example.net"), std::string::npos) << screen;
  // The existing file holds back the server alone; an empty name is still filled from the
  // environment.
  EXPECT_NE(screen.find("Ann Reader"), std::string::npos) << screen;
}

TEST(Environment, TheServerOfTheCommandLineIsForThisRunUntilSetupIsAccepted) {
  TAppHarness h;
  h.WriteCompleteParams("stored.example.net");
  h.Options.ServerForThisRun = "nntps://run.example.net";
  h.Start();
  EXPECT_EQ(h.Stored().Params.NewsServer.Text(), "nntps://run.example.net");
  // Reads the file anew at each call, while h.Stored() is the state in memory. The two name
  // different servers until Setup is accepted.
  auto stored = [&] {
    config::TNewsParams p;
    config::LoadParams(p);
    return p.NewsServer.Text();
  };
  // Preferences accepted: the file keeps its own server.
  h.RunSteps({[&] { h.Driver.PushKey(kbAltP); },
              [&] {
                EXPECT_TRUE(h.Shows("Ravlok Preferences"));
                h.Driver.PushKey(kbEnter);
              }});
  EXPECT_EQ(stored(), "stored.example.net");
  EXPECT_EQ(h.Stored().Params.NewsServer.Text(), "nntps://run.example.net");
  // Setup shows the server of this run; accepting it keeps it.
  h.RunSteps({[&] { h.Driver.PushKey(kbAltT); },
              [&] {
                EXPECT_TRUE(h.Shows("nntps://run.example.net"));
                h.Driver.PushKey(kbEnter);
              }});
  EXPECT_EQ(stored(), "nntps://run.example.net");
}

}  // namespace
