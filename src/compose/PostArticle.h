#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/NewsParams.h"
#include "sys/Clock.h"

namespace ui {
class TDialog;
class TEditor;
}  // namespace ui

// Posting the text being composed to the news server (command cmPost).
namespace compose {

// The record of the "Post Article" dialog, in the order of its input lines.
struct TPostDialogRec {
  config::TParamString<15> Distribution;
  config::TParamString<128> Groups;
  config::TParamString<80> Subject;
};
static_assert(sizeof(TPostDialogRec) == 16 + 129 + 81);

// The "Post Article" dialog, not yet run: Subject has the focus, and Tab
// goes Distribution, Groups, Post, Cancel, Subject.
std::unique_ptr<ui::TDialog> CreatePostDialog();

// The header lines of an article, in the order they are sent, from the
// dialog's values, the parameter record, the session and the composition
// fields; lineCount is the Lines header's value. With mime (SendsAsMime
// of the text) values that are not ASCII go as encoded words and the MIME
// header lines come before X-Newsreader.
std::vector<std::string> PostHeaderLines(const TPostDialogRec& fields, const sys::TDateTime& when,
                                         size_t lineCount, bool mime = false);

// Whether an article with these dialog values and this text goes as MIME:
// its body and signature lines, subject, organization and the user's name.
bool PostsAsMime(const TPostDialogRec& fields, const std::vector<std::string>& text);

// Command cmPost for the text of editor: sends POST, asks for the groups,
// subject and distribution, then sends the header block, the text and the
// signature. The text and the window stay as they were whatever happens;
// every failure is shown in a box. Does nothing without an editor.
void PostArticle(const ui::TEditor* editor);

}  // namespace compose
