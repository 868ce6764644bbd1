#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sys/Secret.h"

namespace ui {
class TDialog;
class TInputLine;
}  // namespace ui

// The "Server Login" dialog: the news server's name, User, Password (shown
// as asterisks), Ok and Cancel.
namespace news {

inline constexpr int MaxLoginUserLength = 64;
inline constexpr int MaxLoginPasswordLength = 128;

struct TLoginDialog {
  std::unique_ptr<ui::TDialog> Dialog;
  ui::TInputLine* User = nullptr;
  ui::TInputLine* Password = nullptr;
};

// Builds the dialog for Host with User filled in; the focus is on User
// when it is empty, else on Password.
TLoginDialog MakeServerLoginDialog(std::string_view host, std::string_view user);

// Runs the dialog modally on the desktop. On Ok, User and Password take
// what was typed (the typed password is wiped from the dialog) and the
// result is cmOK; otherwise cmCancel and both stay as they were.
uint16_t RunServerLogin(std::string_view host, std::string& user, sys::TSecret& password);

}  // namespace news
