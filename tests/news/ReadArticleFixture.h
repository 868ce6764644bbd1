#pragma once
// What the reading tests share: the logged application of the session
// tests with the program's editor dialog hook installed, the editing values
// reset, and the article window destroyed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionFixture.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "support/ScreenScript.h"
#include "support/TempDir.h"
#include "ui/editor/Editor.h"

namespace newstest {

class TReadingApp : public TSessionApp {
 public:
  explicit TReadingApp(const std::string& Server) : TSessionApp(Server, OwnState) {
    State.Editors.Dialog = edit::EditorDialogFor(OwnEditing);
    news::SetDisconnectCloser(State, news::TDisconnectStep::ArticleWindow,
                              [this] { news::DestroyArticleWindow(State); });
  }
  ~TReadingApp() {
    news::DestroyArticleWindow(State);
    State.Editors.Dialog = SavedHook;
  }

  edit::TEditState& Editing() { return OwnEditing; }
  news::TArticleWindow* Window() const { return State.Reading.CurrentArticleWindow; }

  // The article the window holds (all of it, not the view) as lines:
  // split at CR LF, the line after the last CR LF included.
  std::vector<std::string> Lines() const {
    std::vector<std::string> Out;
    if (!Window()) return Out;
    const std::string Text = Window()->WholeText();
    size_t From = 0;
    for (size_t At; (At = Text.find("\r\n", From)) != std::string::npos; From = At + 2)
      Out.push_back(Text.substr(From, At - From));
    Out.push_back(Text.substr(From));
    return Out;
  }
  // The lines of the article: Lines() without the 19 trailing empty ones
  // (and the empty line after them). Fails the test when they are missing.
  std::vector<std::string> ArticleLines() const {
    std::vector<std::string> Out = Lines();
    const size_t Trailer = news::TrailingEmptyLines + 1;
    EXPECT_GE(Out.size(), Trailer);
    if (Out.size() < Trailer) return Out;
    for (size_t I = Out.size() - Trailer; I < Out.size(); ++I) EXPECT_EQ(Out[I], "") << "trailing line " << I;
    Out.resize(Out.size() - Trailer);
    return Out;
  }

 private:
  ui::TEditorDialog SavedHook = State.Editors.Dialog;
  edit::TEditState OwnEditing;
};

using TScreenScript = testing_support::TScreenScript;

// The overflow question; the box breaks it after "space to".
inline const std::string OverflowQuestion = "load all data.  Save to File?";

}  // namespace newstest
