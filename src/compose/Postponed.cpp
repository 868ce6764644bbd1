/*
 * Keeps unsent compositions as text files in one folder and opens them again for editing. On the
 * way out FromComposition collects the reading state and the editor's text, PostponedText turns
 * them into header lines and a body, and WritePostponed stores them; on the way back ListPostponed
 * reads them through ParsePostponed and OpenPostponed fills the same state. Reading.PostponedFile
 * ties the open composition to its file, so keeping it again replaces that file and
 * CompositionSent removes it. The editor's Modified flag decides whether KeepComposition writes,
 * so it must not be cleared before the text is stored or sent.
 */
#include "compose/Postponed.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "compose/ArticleIdentity.h"
#include "compose/FollowUp.h"
#include "net/server/LogWindow.h"
#include "news/ArticleWindow.h"
#include "news/SessionState.h"
#include "sys/AtomicFile.h"
#include "sys/Clock.h"
#include "sys/FileOps.h"
#include "sys/FileRead.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/ScrollBar.h"

namespace compose {
namespace {

constexpr size_t MaxPostponedBytes = 4 * 1024 * 1024;
constexpr const char* Suffix = ".TXT";

// A header value stays on its line.
std::string OneLine(std::string_view value) {
  // Without this a line break in a subject would end its header early, or start the body when two
  // come together. CR and LF become one blank each, so the length stays the same.
  std::string line(value);
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateText(const sys::TDateTime& t) {
  return std::to_string(t.Year) + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + " " +
         TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute);
}

// The fields run from year to second with leading zeros, so stamps sorted as text come out in
// order of time; 9:07:02 ends as "090702".
std::string StampText(const sys::TDateTime& t) {
  return std::to_string(t.Year) + TwoDigits(t.Month) + TwoDigits(t.Day) + "-" + TwoDigits(t.Hour) +
         TwoDigits(t.Minute) + TwoDigits(t.Second);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::vector<std::string> PostponedFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir(PostponedFolder);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.front() != '.' && EndsWith(name, Suffix))
      names.push_back(std::string(PostponedFolder) + "/" + name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

sys::TFileStatus MakeFolder() {
  // Tries to make the folder without looking first, since one that exists already is a success
  // too. Mode 0700 keeps unsent articles closed to other users.
  if (mkdir(PostponedFolder, 0700) == 0) return sys::TFileStatus::Success();
  // Saved at once, as the stat below may overwrite errno before it is reported.
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && stat(PostponedFolder, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return sys::TFileStatus::Success();
    sys::TFileStatus status = sys::TFileStatus::FromErrno(ENOTDIR);
    status.Reason = "it is " + sys::FileKindText(st.st_mode) + ", not a folder";
    return status;
  }
  return sys::TFileStatus::FromErrno(err);
}

// A name of the folder no file has: the time, and a number when taken.
std::string NewFileName() {
  const std::string stem = std::string(PostponedFolder) + "/" + StampText(sys::LocalNow());
  std::string name = stem + Suffix;
  // When the stamp is taken, numbers start at 2: a stem ending in 090702 gives 090702.TXT, then
  // 090702-2.TXT, then 090702-3.TXT.
  for (int n = 2; sys::NameTaken(name); ++n) name = stem + "-" + std::to_string(n) + Suffix;
  return name;
}

bool IsComposition(const news::TNewsState& state) {
  const news::TArticleState& r = state.Reading;
  // One of the three marks is enough to tell a composition from an article opened for reading. The
  // test also vouches for the window and the editor, which FromComposition uses unchecked, so it
  // has to run first.
  return r.CurrentArticleWindow && r.CurrentArticleWindow->Editor &&
         (r.FollowUpPrepared || r.NewArticleWindow || !r.SupersedesId.empty());
}

// The postponed article the open composition makes.
TPostponed FromComposition(const news::TNewsState& state) {
  const news::TArticleState& r = state.Reading;
  TPostponed p;
  p.File = r.PostponedFile;
  p.Date = DateText(sys::LocalNow());
  p.Groups = r.ComposeGroups;
  p.Subject = r.ComposeSubject;
  p.Distribution = r.ComposeDistribution.empty() ? "world" : r.ComposeDistribution;
  if (!r.ParentMessageId.empty()) {
    for (const std::string& id : FollowUpReferences(r.ParentReferences, r.ParentMessageId))
      p.References += (p.References.empty() ? "" : " ") + id;
    p.InReplyTo = r.ParentMessageId;
  }
  if (!r.MailToUser.empty() && !r.MailToHost.empty()) p.MailTo = r.MailToUser + "@" + r.MailToHost;
  p.FollowupTo = r.ParentFollowupTo;
  p.Supersedes = r.SupersedesId;
  p.Body = r.CurrentArticleWindow->Editor->Text();
  return p;
}

std::string ListLine(const TPostponed& p) {
  // Cuts or fills to the exact width so that the columns line up: a groups value of 30 bytes is
  // cut to 22, one of 10 gets 12 blanks.
  auto cell = [](std::string text, size_t width) {
    if (text.size() > width) text.resize(width);
    return text + std::string(width - text.size(), ' ');
  };
  return cell(p.Date, 17) + cell(p.Groups, 22) + p.Subject;
}

}  // namespace

std::string PostponedText(const TPostponed& p) {
  std::string text;
  // The header names must match those ParsePostponed looks for. An empty value writes no line and
  // so comes back empty; File is not written, as ListPostponed sets it from the file's name.
  auto header = [&text](const char* name, const std::string& value) {
    if (!value.empty()) text += std::string(name) + ": " + OneLine(value) + "\n";
  };
  header("Date", p.Date);
  header("Newsgroups", p.Groups);
  header("Subject", p.Subject);
  header("Distribution", p.Distribution);
  header("References", p.References);
  header("In-Reply-To", p.InReplyTo);
  header("To", p.MailTo);
  header("Followup-To", p.FollowupTo);
  header("Supersedes", p.Supersedes);
  // ParsePostponed ends the header at the first empty line, so this one is needed even with no
  // headers, or the body would be searched for them.
  text += "\n";
  // Plain line ends on disk; the editor's CR LF come back on reading.
  for (size_t i = 0; i < p.Body.size(); ++i)
    if (!(p.Body[i] == '\r' && i + 1 < p.Body.size() && p.Body[i + 1] == '\n')) text += p.Body[i];
  return text;
}

TPostponed ParsePostponed(std::string_view text) {
  TPostponed p;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without LF ends at the end of the text, which leaves at one past it; the
    // std::min after the loop allows for that.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    // The first ": " splits the line, so "Subject: Re: x" gives the value "Re: x". Lines without
    // one are skipped, names not listed below are ignored, and a repeated name keeps its last
    // value.
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string value(line.substr(colon + 2));
    if (name == "Date")
      p.Date = value;
    else if (name == "Newsgroups")
      p.Groups = value;
    else if (name == "Subject")
      p.Subject = value;
    else if (name == "Distribution")
      p.Distribution = value;
    else if (name == "References")
      p.References = value;
    else if (name == "In-Reply-To")
      p.InReplyTo = value;
    else if (name == "To")
      p.MailTo = value;
    else if (name == "Followup-To")
      p.FollowupTo = value;
    else if (name == "Supersedes")
      p.Supersedes = value;
  }
  for (size_t i = std::min(at, text.size()); i < text.size(); ++i) {
    // Gives a bare LF its CR: "a", LF, "b" becomes "a", CR, LF, "b", while a CR LF already in the
    // file is not doubled.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) p.Body += '\r';
    p.Body += text[i];
  }
  return p;
}

std::vector<TPostponed> ListPostponed() {
  std::vector<TPostponed> all;
  for (const std::string& name : PostponedFiles()) {
    std::string bytes;
    if (!sys::ReadFileBytes(name, bytes, MaxPostponedBytes).Ok()) continue;
    TPostponed p = ParsePostponed(bytes);
    p.File = name;
    all.push_back(std::move(p));
  }
  return all;
}

int CountPostponed() { return static_cast<int>(PostponedFiles().size()); }

std::string PostponedAtStartLine() {
  const int n = CountPostponed();
  if (n == 0) return {};
  return "--- " + std::to_string(n) + (n == 1 ? " postponed article" : " postponed articles");
}

sys::TFileStatus WritePostponed(TPostponed& p) {
  if (sys::TFileStatus made = MakeFolder(); !made.Ok()) {
    if (p.File.empty()) p.File = PostponedFolder;
    return made;
  }
  if (p.File.empty()) p.File = NewFileName();
  return sys::WriteFileAtomic(p.File, PostponedText(p));
}

bool KeepComposition(news::TNewsState& state) {
  // True means nothing is left to keep: there is no composition, its text is unchanged, or it was
  // written. False comes from a failed write alone, and Modified then stays set so that the next
  // call tries again.
  if (!IsComposition(state)) return true;
  ui::TEditor* editor = state.Reading.CurrentArticleWindow->Editor;
  if (!editor->Modified) return true;
  TPostponed p = FromComposition(state);
  const sys::TFileStatus written = WritePostponed(p);
  if (!written.Ok()) {
    if (state.Reading.PostponedBoxes && ui::TProgram::Application && ui::TProgram::Application->Desktop)
      ui::MessageBox("The unsent article could not be kept in " + p.File + ": " + written.Reason,
                     ui::mfError | ui::mfOKButton);
    return false;
  }
  state.Reading.PostponedFile = p.File;
  editor->SetModified(false);
  const int n = CountPostponed();
  state.Log.WriteLine("--- Composition kept as a postponed article (" + std::to_string(n) + " postponed)");
  return true;
}

bool KeepComposition(news::TNewsState& state, const TPostFields& posted) {
  if (!IsComposition(state)) return true;
  news::TArticleState& r = state.Reading;
  // The stored distribution is compared as the dialog showed it, with empty read as "world";
  // otherwise an untouched dialog would count as a change and force another write.
  if (posted.Groups != r.ComposeGroups || posted.Subject != r.ComposeSubject ||
      posted.Distribution != (r.ComposeDistribution.empty() ? "world" : r.ComposeDistribution)) {
    r.ComposeGroups = posted.Groups;
    r.ComposeSubject = posted.Subject;
    r.ComposeDistribution = posted.Distribution;
    // Kept again, even when the text was kept before.
    r.CurrentArticleWindow->Editor->SetModified(true);
  }
  return KeepComposition(state);
}

void CompositionSent(news::TNewsState& state) {
  news::TArticleState& r = state.Reading;
  if (!r.PostponedFile.empty()) {
    sys::RemoveFile(r.PostponedFile);
    // Cleared so that keeping the text after a later change makes a new file.
    r.PostponedFile.clear();
  }
  if (r.CurrentArticleWindow && r.CurrentArticleWindow->Editor)
    r.CurrentArticleWindow->Editor->SetModified(false);
}

bool OpenPostponed(news::TNewsState& state, const TPostponed& p) {
  news::TArticleState& r = state.Reading;
  if (r.ArticleWindowOpen) return false;
  // The fields are filled once the window and its editor exist, so a failed opening returns false
  // before the postponed article's values are taken over.
  ComposeNew(state);
  news::TArticleWindow* window = r.CurrentArticleWindow;
  if (!window || !window->Editor) return false;
  r.ComposeGroups = p.Groups;
  r.ComposeSubject = p.Subject;
  r.ParentMessageId = p.InReplyTo;
  r.ParentReferences.clear();
  std::vector<std::string> ids = MessageIds(p.References);
  // Undoes what FromComposition added: ids A, B, C with In-Reply-To C leave A B as the parent's
  // references, so that the parent is not handed over twice when they are combined again.
  if (!ids.empty() && ids.back() == p.InReplyTo) ids.pop_back();
  for (const std::string& id : ids) r.ParentReferences += (r.ParentReferences.empty() ? "" : " ") + id;
  const size_t at = p.MailTo.find('@');
  r.MailToUser = at == std::string::npos ? "" : p.MailTo.substr(0, at);
  r.MailToHost = at == std::string::npos ? "" : p.MailTo.substr(at + 1);
  r.ParentFollowupTo = p.FollowupTo;
  r.SupersedesId = p.Supersedes;
  r.ComposeDistribution = p.Distribution == "world" ? "" : p.Distribution;
  r.PostponedFile = p.File;
  window->Title = p.Subject.empty() ? "Postponed Article" : p.Subject;
  window->Editor->InsertText(p.Body, false);
  window->Editor->SetCurPtr(0);
  // Comes last, since the text now equals the file; from here a change by the user is what makes
  // KeepComposition write.
  window->Editor->SetModified(false);
  window->DrawView();
  return true;
}

void PostponedArticles(news::TNewsState& state) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->Desktop) return;
  if (state.Reading.ArticleWindowOpen) {
    ui::MessageBox("Close the article window first.", ui::mfInformation | ui::mfOKButton);
    return;
  }
  for (;;) {
    // Read afresh on each turn, so the list is right after a deletion, whether it was confirmed,
    // declined or failed.
    std::vector<TPostponed> all = ListPostponed();
    if (all.empty()) {
      ui::MessageBox("There are no postponed articles.", ui::mfInformation | ui::mfOKButton);
      return;
    }
    using ui::TRect;
    auto d = std::make_unique<ui::TDialog>(TRect(2, 3, 78, 20), "Postponed Articles");
    auto* bar = d->Insert(std::make_unique<ui::TScrollBar>(TRect(73, 2, 74, 13)));
    auto* box = d->Insert(std::make_unique<ui::TListBox>(TRect(2, 2, 73, 13), 1, bar));
    std::vector<std::string> lines;
    for (const TPostponed& p : all) lines.push_back(ListLine(p));
    box->NewList(std::move(lines));
    d->Insert(std::make_unique<ui::TButton>(TRect(14, 14, 26, 16), "~O~pen", ui::cmOK, ui::bfDefault));
    d->Insert(std::make_unique<ui::TButton>(TRect(32, 14, 44, 16), "~D~elete", ui::cmYes, ui::bfNormal));
    d->Insert(std::make_unique<ui::TButton>(TRect(50, 14, 62, 16), "~C~ancel", ui::cmCancel, ui::bfNormal));
    box->Select();
    auto dialog = app->ValidView(std::move(d));
    if (!dialog) return;
    const uint16_t ended = app->Desktop->ExecView(dialog.get());
    // Read before the reset, as the dialog owns the list box and destroys it along with itself.
    const int chosen = box->Focused;
    dialog.reset();
    app->Idle();
    if (chosen < 0 || chosen >= static_cast<int>(all.size())) return;
    const TPostponed& p = all[chosen];
    if (ended == ui::cmOK) {
      OpenPostponed(state, p);
      return;
    }
    if (ended != ui::cmYes) return;
    if (ui::MessageBox("Delete the postponed article \"" + p.Subject + "\"?",
                       ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton | ui::mfDefaultNo) ==
        ui::cmYes) {
      const sys::TFileStatus removed = sys::RemoveFile(p.File);
      if (!removed.Ok())
        ui::MessageBox("Could not delete " + p.File + ": " + removed.Reason, ui::mfError | ui::mfOKButton);
    }
  }
}

}  // namespace compose
