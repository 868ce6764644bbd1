#pragma once

namespace ui {
class TListBox;
}

// Keeping the list of subscribed groups (the stored state's Groups):
// subscribing by name or from the server's group list, and unsubscribing.
namespace news {

struct TNewsState;

// The longest group name the user can type or pick.
inline constexpr int MaxGroupNameLength = 64;

// Command cmSubscribe: asks for a group name in the "Subscribe" dialog and
// adds it as typed (no trimming, no change of case; a name already
// subscribed is silently left alone), then enables the group commands and,
// while the news-groups window is open, shows the new list there. Works
// without a connection too.
void SubscribeByName(TNewsState& state);

// Command cmUnsubscribe: removes the group focused in the news-groups
// window, with its read marks, without asking. The last group gone, the
// group commands are disabled.
void Unsubscribe(TNewsState& state);

// Command cmSubscribeFromList: subscribes the group focused in ServerList,
// the server's group list, whose items are a one-character mark ("+" for
// subscribed, a blank otherwise) followed by the name. The box may hold
// its items as strings or as a collection of ui::TStringItem; the mark of
// the focused item becomes "+" at once. A group already subscribed gets
// the message "You are already subscribed to this group". The group
// commands are left to the closing of the server list. Null or an empty
// box does nothing.
void SubscribeFromList(TNewsState& state, ui::TListBox* ServerList);

}  // namespace news
