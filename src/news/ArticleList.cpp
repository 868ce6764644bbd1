#include "news/ArticleList.h"

#include "config/StoredState.h"
#include "news/SessionState.h"

namespace news {

TArticleListBox::TArticleListBox(const ui::TRect& Bounds, int NumCols, ui::TScrollBar* ScrollBar)
    : ui::TListBox(Bounds, NumCols, ScrollBar) {
  SetRange(Reading.Articles ? Reading.Articles->Count() : 0);
}

std::string ArticleLineText(const TArticleRec& Article, uint16_t ListStyle) {
  if (ListStyle != 1) return Article.ListText;
  std::string Text = Article.ListText.substr(0, 45);
  Text.resize(45, ' ');
  Text.append(5, ' ');
  Text += Article.Author.substr(0, 20);
  return Text;
}

std::string TArticleListBox::GetText(int Item, int MaxLen) {
  if (!Reading.Articles || Item < 0 || Item >= Reading.Articles->Count()) return {};
  std::string Text = ArticleLineText(*Reading.Articles->Article(Item), config::Params.ListStyle.Get());
  if (MaxLen >= 0 && static_cast<int>(Text.size()) > MaxLen) Text.resize(static_cast<size_t>(MaxLen));
  return Text;
}

void TArticleListBox::ShowArticles() {
  Focused = 0;
  TopItem = 0;
  SetRange(Reading.Articles ? Reading.Articles->Count() : 0);
  if (Range > 0) FocusItem(0);
  DrawView();
}

int FocusedArticleIndex() {
  TArticleListBox* Box = Reading.ArticleListBox;
  if (!Box || !Reading.Articles) return -1;
  if (Box->Focused < 0 || Box->Focused >= Reading.Articles->Count()) return -1;
  return Box->Focused;
}

TArticleRec* FocusedArticle() {
  const int Index = FocusedArticleIndex();
  return Index < 0 ? nullptr : Reading.Articles->Article(Index);
}

}  // namespace news
