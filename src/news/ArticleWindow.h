#pragma once
#include "ui/editor/EditWindow.h"

namespace news {

// The article window: an editor window over the whole desktop that shows
// an article read from the server (read-only, gray) or holds one being
// composed. At most one exists; news::Reading.CurrentArticleWindow points
// at it. It is made with the editor window's own constructor.
//
// However it goes (its close box, F3, Read Next, a disconnect), its
// destructor switches the commands back to list handling, gives the
// article list its input again and, unless it held a new article, posts
// the broadcast cmSkip, which marks the article read and moves the list's
// highlight on. All of that only for the window that became
// CurrentArticleWindow: one refused before it was opened changes nothing.
class TArticleWindow : public ui::TEditWindow {
 public:
  using ui::TEditWindow::TEditWindow;
  ~TArticleWindow() override;
};

// The article list window as the article window sees it: whether its list
// holds an article, and its input switched off while an article window is
// open and on again when it goes (the window stays where it is).
bool ListHoldsArticles();
void SetArticleListInput(bool enabled);

// Destroys the article window if one is open (the first step of a
// disconnect).
void DestroyArticleWindow();

}  // namespace news
