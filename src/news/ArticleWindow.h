#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "news/ArticleView.h"
#include "news/SessionState.h"
#include "ui/editor/EditWindow.h"

namespace news {

// The article window: an editor window over the whole desktop that shows
// an article read from the server (read-only, gray) or holds one being
// composed. At most one exists; the state's Reading.CurrentArticleWindow
// points at it. It is made as an editor window over the run's state.
//
// However it goes (its close box, F3, Read Next, a disconnect), its
// destructor switches the commands back to list handling, gives the
// article list its input again and, unless it held a new article, posts
// the broadcast cmSkip, which marks the article read and moves the list's
// highlight on. All of that only for the window that became
// CurrentArticleWindow: one refused before it was opened changes nothing.
//
// An article read from the server is shown as a view of it: the headers
// the RAVLOK.INI key `headers` names (or all of them), a flowed body
// joined into paragraphs, quoting, the signature and the header names in
// colours of their own. The whole article, as it came, stays with the
// window: Save, Print and the follow-up take it, never the view.
//
// A composition in it that would go unsent is kept first (the state's
// KeepComposition):
// on F3, the close box and Exit the window stays when that fails (and on
// Disconnect, which asks first); when it goes without being asked (the
// session ending) it is kept as it goes.
class TArticleWindow : public ui::TEditWindow {
 public:
  // The window's editor shares the state's Editors.
  TArticleWindow(TNewsState& state, const ui::TRect& bounds, std::string fileName, int number,
                 std::string title, bool readOnly)
      : ui::TEditWindow(state.Editors, bounds, std::move(fileName), number, std::move(title), readOnly),
        State(state) {}
  ~TArticleWindow() override;
  bool Valid(uint16_t command) override;

  // Takes the article the editor holds (header, empty line, body, as
  // reading loads it) as the whole article, and shows its view.
  void ShowArticle();
  // All headers, or only those named; a cursor in the body stays on the
  // same text and row of the window, one in the header goes to the top.
  void ToggleHeaders();
  bool AllHeaders() const { return allHeaders_; }
  // Long lines wrapped at the window's edge (at first), or as they are.
  void ToggleWrap();
  // While an article is shown, H and W (in either case) toggle the headers
  // and the wrapping: the text cannot be typed into anyway.
  void HandleEvent(ui::TEvent& event) override;
  // The article as read; the editor's text when no view is shown.
  std::string WholeText() const;
  // Ends the view for a composition: the editor gets the whole article
  // (for a quote a flowed body joined, as it is quoted; else as read) and
  // keeps no colours of the header or signature.
  enum class TEndAs { Quoted, AsRead };
  void EndView(TEndAs as = TEndAs::Quoted);

 private:
  void ShowView();
  ui::TEditor::TLineColors ColorsOf(int line, std::string_view text) const;

  TNewsState& State;
  bool viewing_ = false;
  bool allHeaders_ = false;
  // The article as read: its header lines, whether an empty line followed
  // them, and a flowed body as it came. The editor holds the rest: the
  // header lines shown (viewHeaderBytes_ with the empty line) and the body.
  std::string header_;
  bool separated_ = false;
  TFlowedFormat flowed_;
  std::string rawBody_;
  size_t viewHeaderBytes_ = 0;
  // Where the signature starts in the body, or npos.
  size_t signatureOffset_ = std::string::npos;
  int headerLines_ = 0;
  int signatureLine_ = -1;
};

// The article list window as the article window sees it: whether its list
// holds an article, and its input switched off while an article window is
// open and on again when it goes (the window stays where it is).
bool ListHoldsArticles(const TNewsState& state);
void SetArticleListInput(TNewsState& state, bool enabled);

// Destroys the article window if one is open (the first step of a
// disconnect).
void DestroyArticleWindow(TNewsState& state);

}  // namespace news
