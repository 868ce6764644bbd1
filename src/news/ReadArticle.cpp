#include "news/ReadArticle.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleDecoder.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/GroupCache.h"
#include "news/Scoring.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "sys/AtomicFile.h"
#include "sys/Clock.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/FileEditor.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/MsgBox.h"

namespace news {
namespace {

// How much text is gathered before it goes into the editor.
constexpr size_t LoadBlockBytes = 8192;
// A larger article is read, not kept for reading offline.
constexpr size_t MaxKeptArticle = 4 << 20;

using namespace config;

// What opening a reading window switches off, and on.
const ui::TCommandSet kListCommands{cmScanGroups, cmRead,       cmCompose,    cmSkip,    cmReadAll,
                                    cmUnread,     cmUnreadAll,  cmFoldThread, cmFoldAll, cmNextThread,
                                    cmPrevThread, cmThreadRead, cmReadToHere};
const ui::TCommandSet kReadingCommands{cmFollowUp,     cmSaveArticle,   cmReadNext,
                                       cmPrintArticle, cmToggleHeaders, cmToggleWrap};

constexpr uint8_t SaveHistoryId = 101;
// Between two received lines the idle step keeps the clock and the
// free-memory figure moving; more often than this shows nothing new, and
// the screen is painted still less often, so the text is not drawn line by
// line.
constexpr auto IdleInterval = std::chrono::milliseconds(50);
constexpr auto PaintInterval = std::chrono::milliseconds(250);

void ErrorBox(const std::string& text) { ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

// The application's idle step between two received lines.
class TIdleStep {
 public:
  void operator()() {
    ui::TProgram* app = ui::TProgram::Application;
    if (!app) return;
    const auto now = sys::TCoarseClock::now();
    if (now - lastIdle_ < IdleInterval) return;
    lastIdle_ = now;
    app->Idle();
    if (now - lastPaint_ < PaintInterval) return;
    app->UpdateScreen();
    lastPaint_ = now;
  }

 private:
  sys::TCoarseClock::time_point lastIdle_{};
  sys::TCoarseClock::time_point lastPaint_ = sys::TCoarseClock::now();
};

// The text of an article as it comes off the connection, one piece at a
// time, each already in the form the editor takes: decoded and converted
// as TArticleDecoder says.
class TTextReader {
 public:
  explicit TTextReader(nntp::TNntpConnection& conn) : block_(conn, options_) {}

  // How the text ended: Done at its ".", else given up (Esc, the retry
  // box), closed, or past its bounds.
  nntp::TOutcome Outcome() const { return block_.Outcome(); }

  // False at the end of the text: the line ".", a read the user gave up,
  // or a connection that closed.
  bool Next() {
    Text.clear();
    while (!decoder_.TakeInto(Text)) {
      if (ended_) return false;
      ReadLine();
    }
    return true;
  }
  // The same for a stretch of text: adds the pieces of the next line from
  // the connection (or of what the decoder held back) to the end of text,
  // noting where each ends in ends. False at the end of the text.
  bool NextLine(std::string& text, std::vector<size_t>& ends) {
    if (decoder_.TakeInto(text)) {
      ends.push_back(text.size());
      return true;
    }
    if (ended_) return false;
    decoder_.SetSink(&text, &ends);
    ReadLine();
    decoder_.SetSink(nullptr, nullptr);
    return true;
  }
  // Reads the rest of the text off the connection, so that the next
  // command does not take it for its replies; within the bounds, and Esc
  // leaves it (the conversation is then out of step).
  void Drain(TIdleStep& idle) {
    while (Next()) idle();
  }

  // The text came to its end line, not to a give-up or a hang-up.
  bool Whole() const { return ended_ && block_.Outcome() == nntp::TOutcome::Done; }

  std::string Text;

 private:
  // One line (or piece of a long one) from the connection into the decoder.
  void ReadLine() {
    std::string_view piece;
    bool cut = false;
    if (!block_.Next(piece, cut)) {
      ended_ = true;
      decoder_.Finish();
      return;
    }
    decoder_.Add(piece, block_.LineStart(), cut);
  }

  // The reader takes the pieces as they come (each of at most the line
  // reader's length), with its dot-stuffing already undone; as much of
  // the wire as an overflow file's text may come from, encoded.
  static nntp::TReadOptions Options() {
    nntp::TReadOptions options;
    options.Bounds.MaxBytes = 2 * OverflowFileLimit;
    return options;
  }
  const nntp::TReadOptions options_ = Options();
  nntp::TBlockReader block_;
  TArticleDecoder decoder_;
  bool ended_ = false;
};

// The enabled state of the commands in a set, to be put back when the
// reading window cannot be made.
class TCommandStates {
 public:
  explicit TCommandStates(const ui::TCommandSet& commands) {
    for (uint16_t command = 0; command < 256; ++command)
      if (commands.Has(command)) {
        (ui::TView::CommandEnabled(command) ? enabled_ : disabled_) += command;
      }
  }
  void Restore() const {
    ui::TView::EnableCommands(enabled_);
    ui::TView::DisableCommands(disabled_);
  }

 private:
  ui::TCommandSet enabled_;
  ui::TCommandSet disabled_;
};

// The window is still there: a server read may have ended the session,
// and the session's end destroys the window.
bool StillOpen(const TNewsState& state, const TArticleWindow* window) {
  return state.Reading.CurrentArticleWindow == window;
}

// Asks for the overflow file's name in the file dialog; empty when nothing
// is to be written (Cancel, or No to replacing).
std::string ChooseOverflowFile(edit::TEditState& editing) {
  ui::TProgram* app = ui::TProgram::Application;
  auto dialog = app->ValidView(
      std::make_unique<ui::TFileDialog>("*.*", "Save to file", "~N~ame", ui::fdOKButton, SaveHistoryId));
  if (!dialog || app->Desktop->ExecView(dialog.get()) == ui::cmCancel) return {};
  std::string name = dialog->GetFileName();
  editing.LastFileDir = std::filesystem::path(name).parent_path().string();
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 &&
      ui::MessageBox("File exists.  Replace it?", ui::mfWarning | ui::mfYesButton | ui::mfNoButton) !=
          ui::cmYes)
    return {};
  return name;
}

// Writes the text that fit, the piece that did not, and the rest of the
// article off the connection into the file `name`. The file appears whole
// or not at all: an article longer than OverflowFileLimit, a write that
// fails (a full disk) and a read given up each leave no file, with a box
// that says so. False when the rest of an article too long was left on the
// connection.
bool WriteOverflow(const std::string& name, const TArticleWindow* window, const std::string& misfit,
                   TTextReader& reader, TIdleStep& idle) {
  // Only a regular file is replaced: a pipe would block the program and a
  // device would take the text raw.
  sys::TFileStatus status;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    status = sys::TFileStatus::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  sys::TAtomicWriter writer;
  if (status.Ok()) status = writer.Open(name);
  if (!status.Ok()) {
    ErrorBox("Could not open file, RC=" + std::to_string(status.Errno));
    return true;
  }
  ShowWaitBox("Saving file, please wait...");
  size_t written = 0;
  bool tooLong = false;
  const auto put = [&](std::string_view text) {
    if (text.size() > OverflowFileLimit - written) {
      tooLong = true;
      return false;
    }
    written += text.size();
    status = writer.Write(text);
    return status.Ok();
  };
  bool going = put(window->Editor->Text()) && put(misfit);
  while (going && reader.Next()) {
    going = put(reader.Text);
    idle();
  }
  if (going && reader.Outcome() == nntp::TOutcome::Done) status = writer.Commit();
  CloseWaitBox();
  if (tooLong) {
    writer.Abandon();
    ErrorBox("The article is longer than " + std::to_string(OverflowFileLimit >> 20) + " MiB; the file " +
             name + " was not written.");
    return false;
  }
  if (!status.Ok()) {
    writer.Abandon();
    ErrorBox("Error writing file " + name + ": " + status.Reason + ".");
    return true;
  }
  if (reader.Outcome() != nntp::TOutcome::Done) {
    writer.Abandon();
    // A hang-up has been told already.
    if (reader.Outcome() != nntp::TOutcome::Closed)
      ErrorBox("The article did not come to its end; the file " + name + " was not written.");
  }
  return true;
}

// The text did not fit into the editor: offers to write the whole article
// to a file. Either way the rest of the article is read off the connection,
// but for one too long for a file: the next command brings the
// conversation back in step, or ends the session.
void SaveOverflow(TArticleWindow* window, TTextReader& reader, edit::TEditState& editing, TIdleStep& idle) {
  const std::string misfit = reader.Text;
  bool drain = true;
  if (ui::MessageBox("Not enough edit buffer space to load all data.  Save to File?",
                     ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton) == ui::cmYes) {
    const std::string noted = sys::CurrentDirectory();
    std::string why;
    if (!editing.LastFileDir.empty()) sys::ChangeDirectory(editing.LastFileDir, why);
    const std::string name = ChooseOverflowFile(editing);
    if (!name.empty()) drain = WriteOverflow(name, window, misfit, reader, idle);
    if (!noted.empty()) sys::ChangeDirectory(noted, why);
  }
  if (drain) reader.Drain(idle);
}

}  // namespace

bool StartsArticle(std::string_view status, std::string_view number) {
  // Only "220 N" followed by a blank or the line's end starts the text: a
  // "220 570" is no start for 57.
  if (nntp::StatusCode(status) != nntp::reply::ArticleFollows) return false;
  return status.size() >= 4 + number.size() && status.substr(4, number.size()) == number &&
         (status.size() == 4 + number.size() || status[4 + number.size()] == ' ');
}

void AppendEditorText(std::string& text, std::string_view piece, bool cut) {
  text += piece;
  // A line that ended on the wire ends its editor line whatever its
  // length; a cut one goes on in the next piece.
  if (!cut) text += "\r\n";
}

std::string EditorText(std::string_view piece, bool cut) {
  std::string text;
  AppendEditorText(text, piece, cut);
  return text;
}

void ReadArticle(TNewsState& state, edit::TEditState& editing) {
  const TArticleRec* article = FocusedArticle(state);
  if (!article) return;
  // Copies: loading may reach the list (a session that ends drops it).
  const int32_t number = article->Number;
  const std::string title = ArticleWindowTitle(state, *article);
  LoadArticle(state, number, title, editing);
}

// The text is in: the empty lines after it (when it went in whole), the
// view drawn from the top, and the mail defaults of the reading window.
static void ShowLoadedArticle(TNewsState& state, TArticleWindow* window, bool trailingLines) {
  if (trailingLines) {
    // A block of ten and one of nine.
    const std::string ten = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    window->Editor->InsertText(ten, false);
    window->Editor->InsertText(std::string_view(ten).substr(0, 2 * (TrailingEmptyLines - 10)), false);
  }
  window->ShowArticle();
  window->Editor->ExecCommand(ui::cmTextStart);
  window->Editor->SetModified(false);
  window->Editor->Show();
  state.Reading.MailToUser = state.Stored.Params.MailUser.Text();
  state.Reading.MailToHost = state.Stored.Params.MailHost.Text();
}

// The text of an article the header cache kept, in a reading window as
// LoadArticle makes it; without a server.
bool LoadKeptArticle(TNewsState& state, int32_t number, const std::string& title, edit::TEditState& editing) {
  ui::TProgram* app = ui::TProgram::Application;
  cache::THeaderCache* kept = HeaderCache(state);
  const std::optional<std::string> text = kept && state.Reading.CachedGroupId != 0
                                              ? kept->Body(state.Reading.CachedGroupId, number)
                                              : std::nullopt;
  if (!text) {
    ErrorBox(NotKeptText);
    return false;
  }
  ui::TCommandSet switched = kListCommands;
  switched += kReadingCommands;
  const TCommandStates before(switched);
  ui::TView::DisableCommands(kListCommands);
  ui::TView::EnableCommands(kReadingCommands);
  SetArticleListInput(state, false);
  auto made =
      app->ValidView(std::make_unique<TArticleWindow>(state, app->Desktop->GetExtent(), "", 2, title, true));
  if (!made) {
    before.Restore();
    SetArticleListInput(state, true);
    return false;
  }
  made->HelpCtx = hcReading;
  TArticleWindow* window = app->Desktop->Insert(std::move(made));
  window->Editor->Hide();
  editing.BufferOverflow = false;
  state.Reading.ArticleWindowOpen = true;
  state.Reading.CurrentArticleWindow = window;
  window->Editor->InsertText(*text, false);
  ShowLoadedArticle(state, window, true);
  return true;
}

bool LoadArticle(TNewsState& state, int32_t number, const std::string& title, edit::TEditState& editing) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!app || !app->Desktop) return false;
  if (state.Reading.OfflineList) return LoadKeptArticle(state, number, title, editing);
  const std::string n = std::to_string(number);
  nntp::TNntpConnection& conn = *state.Session.Conn;
  nntp::TRequest request;
  const std::string command = "ARTICLE " + n;
  request.Line = command;
  request.Expect = nntp::reply::ArticleFollows;
  request.MultiLine = true;
  request.LeaveBlock = true;
  const nntp::TReply reply = conn.Command(request);
  if (!reply.Done() || !StartsArticle(reply.Status, n)) {
    // The text of another article is none of ours to read.
    if (reply.Done()) conn.MarkOutOfStep();
    // Cancelled since the cache took its line: the next list leaves it out.
    if (reply.Outcome == nntp::TOutcome::Refused &&
        (reply.Code == nntp::reply::NoArticleInRange || reply.Code == nntp::reply::NoSuchArticle) &&
        state.Reading.CachedGroupId != 0)
      if (cache::THeaderCache* c = HeaderCache(state)) c->DropArticle(state.Reading.CachedGroupId, number);
    ErrorBox("Error reading article text");
    return false;
  }

  ui::TCommandSet switched = kListCommands;
  switched += kReadingCommands;
  const TCommandStates before(switched);
  ui::TView::DisableCommands(kListCommands);
  ui::TView::EnableCommands(kReadingCommands);
  SetArticleListInput(state, false);
  TIdleStep idle;
  TTextReader reader(conn);
  auto made =
      app->ValidView(std::make_unique<TArticleWindow>(state, app->Desktop->GetExtent(), "", 2, title, true));
  if (!made) {
    // The out-of-memory box has been shown; everything goes back as it
    // was, and the text is read off the connection.
    before.Restore();
    SetArticleListInput(state, true);
    reader.Drain(idle);
    return false;
  }
  made->HelpCtx = hcReading;
  TArticleWindow* window = app->Desktop->Insert(std::move(made));
  // Drawn once, when the whole text is in.
  window->Editor->Hide();
  editing.BufferOverflow = false;
  state.Reading.ArticleWindowOpen = true;
  state.Reading.CurrentArticleWindow = window;

  // The text goes in a block of lines at a time: an insertion per line
  // cost several times the reading. A block that does not fit is tried
  // line by line, so the editor stops at the same line as it would have.
  std::string block;
  std::vector<size_t> lineEnds;  // where each line of the block ends
  // The whole text as the editor got it, for the header cache to keep.
  cache::THeaderCache* keep = state.Reading.CachedGroupId != 0 ? HeaderCache(state) : nullptr;
  std::string kept;
  const auto insertBlock = [&]() -> bool {
    if (block.empty()) return true;
    if (keep && kept.size() + block.size() > MaxKeptArticle) {
      keep = nullptr;
      kept.clear();
    }
    if (keep) kept += block;
    const bool fits = window->Editor->InsertText(block, false) && !editing.BufferOverflow;
    if (!fits) {
      editing.BufferOverflow = false;
      size_t start = 0;
      for (size_t end : lineEnds) {
        const std::string_view line = std::string_view(block).substr(start, end - start);
        if (!window->Editor->InsertText(line, false) || editing.BufferOverflow) {
          editing.BufferOverflow = true;
          reader.Text = block.substr(start);
          SaveOverflow(window, reader, editing, idle);
          return false;
        }
        start = end;
      }
    }
    block.clear();
    lineEnds.clear();
    return true;
  };
  bool ended = false;
  while (!ended) {
    ended = !reader.NextLine(block, lineEnds);
    if (!StillOpen(state, window)) return true;
    if (!ended) {
      idle();
      if (block.size() < LoadBlockBytes) continue;
    }
    if (!insertBlock()) break;
  }
  if (!StillOpen(state, window)) return true;
  if (keep && reader.Whole() && !editing.BufferOverflow && HeaderCache(state) == keep) {
    keep->PutBody(state.Reading.CachedGroupId, number, {}, kept);
    ReportCacheNotices(state);
  }
  ShowLoadedArticle(state, window, !editing.BufferOverflow);
  return true;
}

}  // namespace news
