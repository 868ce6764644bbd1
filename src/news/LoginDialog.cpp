#include "news/LoginDialog.h"

#include "config/Commands.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/StaticText.h"

namespace news {

namespace {

// The server's name as the dialog has room for it.
constexpr size_t ShownHostLength = 40;

}  // namespace

TLoginDialog MakeServerLoginDialog(std::string_view host, std::string_view user) {
  using ui::TRect;
  TLoginDialog made;
  made.Dialog = std::make_unique<ui::TDialog>(TRect(14, 5, 66, 16), "Server Login");
  ui::TDialog& d = *made.Dialog;
  d.HelpCtx = config::hcAnswerFirst;
  std::string shown(host.substr(0, ShownHostLength));
  if (host.size() > ShownHostLength) shown += "...";
  d.Insert(std::make_unique<ui::TStaticText>(TRect(3, 2, 49, 3), "Log in to " + shown));
  made.User = d.Insert(std::make_unique<ui::TInputLine>(TRect(14, 4, 49, 5), MaxLoginUserLength));
  d.Insert(std::make_unique<ui::TLabel>(TRect(3, 4, 13, 5), "~U~ser", made.User));
  made.Password =
      d.Insert(std::make_unique<ui::TInputLine>(TRect(14, 6, 49, 7), MaxLoginPasswordLength, ui::ioMasked));
  d.Insert(std::make_unique<ui::TLabel>(TRect(3, 6, 13, 7), "~P~assword", made.Password));
  d.Insert(std::make_unique<ui::TButton>(TRect(12, 8, 22, 10), "~O~k", ui::cmOK, ui::bfDefault));
  d.Insert(std::make_unique<ui::TButton>(TRect(29, 8, 41, 10), "~C~ancel", ui::cmCancel, ui::bfNormal));
  made.User->Data = std::string(user.substr(0, MaxLoginUserLength));
  made.User->SelectAll(true);
  if (user.empty())
    made.User->Select();
  else
    made.Password->Select();
  return made;
}

uint16_t RunServerLogin(std::string_view host, std::string& user, sys::TSecret& password) {
  ui::TProgram* app = ui::TProgram::Application;
  // Without a desktop the dialog cannot run; the caller gets the same result as for a cancel.
  if (app == nullptr || app->Desktop == nullptr) return ui::cmCancel;
  TLoginDialog login = MakeServerLoginDialog(host, user);
  const uint16_t ended = app->Desktop->ExecView(login.Dialog.get());
  if (ended == ui::cmOK) {
    user = login.User->Data;
    password.Assign(login.Password->Data);
  }
  // Runs after Cancel too, and has to follow the Assign above, which needs the typed text.
  login.Password->WipeData();
  return ended == ui::cmOK ? ui::cmOK : ui::cmCancel;
}

}  // namespace news
