#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "compose/MailArticle.h"
#include "news/SessionState.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"

// The "EMail Article" dialog: its controls, its defaults, and the order in
// which the user moves through it.
namespace {

using compose::TMailRecord;
using ui::TRect;

class MailDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { h.Driver.SetStarvedHandler(nullptr); }

  config::TStoredState stored;
  news::TNewsState state{stored};

  // Runs the dialog modally from record; each time it waits for input the
  // next step runs. Returns the command that ended it and leaves what the
  // dialog holds in record.
  uint16_t Run(TMailRecord& record, std::vector<std::function<void()>> steps) {
    auto d = compose::MakeMailDialog();
    d->SetData(&record);
    size_t next = 0;
    h.Driver.SetStarvedHandler([&] {
      if (next >= steps.size()) return false;
      h.App->UpdateScreen();
      steps[next++]();
      return true;
    });
    const uint16_t command = h.App->Desktop->ExecView(d.get());
    h.Driver.SetStarvedHandler(nullptr);
    d->GetData(&record);
    return command;
  }
  void Type(const std::string& text) { h.Driver.PushText(text); }
  void Key(uint16_t key) { h.Driver.PushKey(key); }

  testing_support::TUiHarness h;
};

TEST_F(MailDialogTest, HasItsControlsInInsertionOrder) {
  auto d = compose::MakeMailDialog();
  EXPECT_EQ(d->GetBounds(), TRect(5, 6, 73, 17));
  EXPECT_EQ(d->Title, "EMail Article");
  // The record is the three input lines in insertion order: host (64),
  // subject (80), user (64).
  EXPECT_EQ(d->DataSize(), sizeof(TMailRecord));
  struct TControl {
    TRect Bounds;
    std::string Text;  // label or button title; "" for an input line
    int MaxLen;        // input line
    int Link;          // label: index of its input line
    uint16_t Command;  // button
  };
  const std::vector<TControl> expected = {
      {{18, 4, 63, 5}, "", 64, -1, 0},
      {{3, 4, 16, 5}, "    At Host", 0, 0, 0},
      {{18, 6, 63, 7}, "", 80, -1, 0},
      {{3, 6, 16, 7}, "     Subject", 0, 2, 0},
      {{20, 8, 30, 10}, "~M~ail", 0, -1, ui::cmOK},
      {{40, 8, 52, 10}, "~C~ancel", 0, -1, ui::cmCancel},
      {{18, 2, 63, 3}, "", 64, -1, 0},
      {{3, 2, 16, 3}, "To EMail ID", 0, 6, 0},
  };
  std::vector<ui::TView*> controls;
  for (ui::TView* v : d->Children())
    if (v != d->Frame) controls.push_back(v);
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TControl& want = expected[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + " " + want.Text);
    EXPECT_EQ(controls[i]->GetBounds(), want.Bounds);
    if (auto* input = dynamic_cast<ui::TInputLine*>(controls[i])) {
      EXPECT_TRUE(want.Text.empty());
      EXPECT_EQ(input->MaxLen, want.MaxLen);
    } else if (auto* label = dynamic_cast<ui::TLabel*>(controls[i])) {
      EXPECT_EQ(label->Text, want.Text);
      EXPECT_EQ(label->Link, controls[static_cast<size_t>(want.Link)]);
    } else if (auto* button = dynamic_cast<ui::TButton*>(controls[i])) {
      EXPECT_EQ(button->Title, want.Text);
      EXPECT_EQ(button->Command, want.Command);
      EXPECT_EQ((button->Flags & ui::bfDefault) != 0, want.Command == ui::cmOK);
    } else {
      ADD_FAILURE() << "unexpected control";
    }
  }
}

TEST_F(MailDialogTest, OpensOnTheRecipientAndTabsInInsertionOrder) {
  state.Reading.MailToHost = "example.org";
  state.Reading.ComposeSubject = "Re: Engines";
  state.Reading.MailToUser = "charles";
  TMailRecord record = compose::MailDefaults(state);
  std::string screen;
  const uint16_t command = Run(record, {[&] {
                                 screen = h.Driver.ScreenText();
                                 // The user-id line has the focus, its text selected:
                                 // typing replaces it. Then Tab goes host, subject,
                                 // Mail, Cancel and back to the user id.
                                 Type("ada");
                                 Key(ui::kbTab);
                                 Type("example.net");
                                 Key(ui::kbTab);
                                 Type("Hello");
                                 Key(ui::kbTab);
                                 Key(ui::kbTab);
                                 Key(ui::kbTab);
                                 Type("bob");
                                 Key(ui::kbEnter);
                               }});
  EXPECT_EQ(command, ui::cmOK);
  EXPECT_EQ(record.User.Text(), "bob");
  EXPECT_EQ(record.Host.Text(), "example.net");
  EXPECT_EQ(record.Subject.Text(), "Hello");
  // The defaults were on the screen beside their labels, the dialog at
  // (5,6) of the desktop, which starts below the menu bar.
  EXPECT_NE(screen.find("EMail Article"), std::string::npos) << screen;
  auto rowOf = [&](const std::string& text) {
    size_t at = screen.find(text);
    return at == std::string::npos ? -1
                                   : static_cast<int>(std::count(screen.begin(), screen.begin() + at, '\n'));
  };
  EXPECT_EQ(rowOf("To EMail ID"), 1 + 6 + 2);
  EXPECT_EQ(rowOf("charles"), 1 + 6 + 2);
  EXPECT_EQ(rowOf("    At Host"), 1 + 6 + 4);
  EXPECT_EQ(rowOf("example.org"), 1 + 6 + 4);
  EXPECT_EQ(rowOf("     Subject"), 1 + 6 + 6);
  EXPECT_EQ(rowOf("Re: Engines"), 1 + 6 + 6);
  EXPECT_EQ(rowOf("Cancel"), 1 + 6 + 8);
}

TEST_F(MailDialogTest, EscapeCancelsAndTheLimitsHold) {
  TMailRecord record = compose::MailDefaults(state);
  EXPECT_EQ(Run(record, {[&] {
                  Type(std::string(70, 'u'));
                  Key(ui::kbTab);
                  Type(std::string(70, 'h'));
                  Key(ui::kbTab);
                  Type(std::string(90, 's'));
                  Key(ui::kbEsc);
                }}),
            ui::cmCancel);
  EXPECT_EQ(record.User.Text(), std::string(64, 'u'));
  EXPECT_EQ(record.Host.Text(), std::string(64, 'h'));
  EXPECT_EQ(record.Subject.Text(), std::string(80, 's'));
}

TEST(MailDefaults, AreTheCompositionsRecipientAndSubject) {
  config::TStoredState stored;
  news::TNewsState state{stored};
  // A new article: all empty.
  TMailRecord empty = compose::MailDefaults(state);
  EXPECT_EQ(empty.User.Text() + empty.Host.Text() + empty.Subject.Text(), "");
  state.Reading.MailToUser = std::string(70, 'u');
  state.Reading.MailToHost = "example.org";
  state.Reading.ComposeSubject = "Re: Engines";
  TMailRecord record = compose::MailDefaults(state);
  EXPECT_EQ(record.User.Text(), std::string(64, 'u'));
  EXPECT_EQ(record.Host.Text(), "example.org");
  EXPECT_EQ(record.Subject.Text(), "Re: Engines");
}

}  // namespace
