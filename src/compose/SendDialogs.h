#pragma once
#include <memory>

#include "config/NewsParams.h"

namespace ui {
class TDialog;
}

// The two dialogs that ask where a composition goes: "Post Article" and
// "EMail Article". Each holds three input lines and a send and a Cancel
// button; the record's last field sits at the top and has the focus
// first.
namespace compose {

// The record of the "Post Article" dialog, in the order of its input lines.
struct TPostDialogRec {
  config::TParamString<15> Distribution;
  config::TParamString<128> Groups;
  config::TParamString<80> Subject;
};
static_assert(sizeof(TPostDialogRec) == 16 + 129 + 81);

// The record of the "EMail Article" dialog, in the order of its input lines.
struct TMailRecord {
  config::TParamString<64> Host;
  config::TParamString<80> Subject;
  config::TParamString<64> User;
};
static_assert(sizeof(TMailRecord) == 65 + 81 + 65);

inline constexpr const char* MailDialogTitle = "EMail Article";

// The "Post Article" dialog, not yet run: Subject has the focus, and Tab
// goes Distribution, Groups, Post, Cancel, Subject.
std::unique_ptr<ui::TDialog> CreatePostDialog();

// The "EMail Article" dialog, its user-id line focused. Fill it with a
// TMailRecord.
std::unique_ptr<ui::TDialog> MakeMailDialog();

}  // namespace compose
