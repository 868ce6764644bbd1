#include "news/CatchUp.h"

#include <charconv>
#include <memory>
#include <string>

#include "config/StoredState.h"
#include "news/NewsGroupsWindow.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/MsgBox.h"
#include "ui/widgets/StaticText.h"

namespace news {

namespace {

using ui::TRect;

// A GROUP line is at most this long; a longer name is cut with it.
constexpr size_t MaxGroupLine = 80;
constexpr int MaxCountLength = 10;

}  // namespace

std::optional<int32_t> ParseKeepCount(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text = text.substr(start, text.find_last_not_of(' ') - start + 1);
  if (text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

void CatchUpRanges(config::TGroupRec& group, int32_t first, int32_t last, int32_t keep) {
  // In 64 bits: a server's numbers may be anything a 32-bit word holds.
  const int64_t lastRead = static_cast<int64_t>(last) - keep;
  group.Ranges.fill(config::EmptyRange);
  if (lastRead >= first) group.Ranges[0] = {first, static_cast<int32_t>(lastRead)};
}

void CatchUpGroup(TNewsState& state) {
  ui::TProgram* app = ui::TProgram::Application;
  const config::TGroupCollection* groups = state.Stored.Groups.get();
  if (!app || !app->Desktop || !state.NewsGroupsList || !groups) return;
  const int item = state.NewsGroupsList->Focused;
  if (item < 0 || item >= groups->Count()) return;
  config::TGroupRec* group = groups->Group(item);

  std::string request = "GROUP " + group->Name;
  if (request.size() > MaxGroupLine) request.resize(MaxGroupLine);
  // A server that wants a login first gets it, and the GROUP again.
  const nntp::TGroupReply reply = nntp::Group(*state.Session.Conn, request.substr(6));
  // A server that hung up has been reported already; the session ends next.
  if (reply.Outcome == nntp::TOutcome::Closed) return;
  if (reply.Code == nntp::reply::NoSuchGroup || reply.Code == 0) {
    ui::MessageBox("Server does not have this group!", ui::mfError | ui::mfOKButton);
    return;
  }
  // Only a selected group has numbers to go by; anything else (a login
  // asked for, no permission, numbers that cannot be read) must not touch
  // the read state.
  if (!reply.Done()) {
    ui::MessageBox("Server refused the group: " + reply.Status, ui::mfError | ui::mfOKButton);
    return;
  }
  const int32_t first = reply.Low;
  const int32_t last = reply.High;

  auto dialog = std::make_unique<ui::TDialog>(TRect(15, 5, 65, 13), "Catch Up Group");
  dialog->Insert(std::make_unique<ui::TButton>(TRect(8, 5, 18, 7), "~O~k", ui::cmOK, ui::bfDefault));
  dialog->Insert(std::make_unique<ui::TButton>(TRect(28, 5, 40, 7), "~C~ancel", ui::cmCancel, ui::bfNormal));
  dialog->Insert(std::make_unique<ui::TStaticText>(TRect(5, 2, 20, 3), "Save up to last"));
  dialog->Insert(std::make_unique<ui::TStaticText>(TRect(33, 2, 44, 3), "articles."));
  auto* input = dialog->Insert(std::make_unique<ui::TInputLine>(TRect(21, 2, 32, 3), MaxCountLength));
  input->Data = "20";

  for (;;) {
    if (app->Desktop->ExecView(dialog.get()) != ui::cmOK) return;
    if (input->Data.empty()) continue;
    const std::optional<int32_t> keep = ParseKeepCount(input->Data);
    if (!keep) {
      app->Tone(100, 300);
      continue;
    }
    CatchUpRanges(*group, first, last, *keep);
    break;
  }
  // Written now, so that a crash later cannot undo the catch-up.
  const config::TStoreStatus saved = config::SaveGroupStore(state.Stored);
  if (!saved.Ok()) ui::MessageBox(saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace news
