#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class TDialog;
}

// The two modal dialogs that edit the stored Params: Session Setup (the six values
// needed to reach the servers) and Preferences (article list, screen and
// start-up choices). Accepting either writes the whole record to RAVLOK.PRM.
namespace config {

struct TSetupDefaults;
struct TStoredState;

// What the dialogs need from the rest of the program. The configuration
// layer sees neither the application nor the article list, so the caller
// supplies them; a hook left empty means that part is not there (not
// connected, no article list open, nothing to toggle).
struct TSetupHooks {
  // A news session is open: accepting Session Setup then leaves Connect
  // disabled.
  std::function<bool()> IsConnected;
  // Flips between 25 and 43/50 screen lines.
  std::function<void()> ToggleScreenMode;
  // An article list window is open.
  std::function<bool()> ArticleListOpen;
  // Re-sorts the open article list under the SortOrder now in Params into a
  // new collection of the given initial capacity; the list shows the new
  // order from its first article.
  std::function<void(int capacity)> ResortArticles;
  // Redraws the open article list's lines in the ListStyle now in Params.
  std::function<void()> RedrawArticleList;
  // What Session Setup offers in its empty fields (none: nothing).
  const TSetupDefaults* Defaults = nullptr;
};

// Initial capacity of the collection an open article list is re-sorted into
// after the sort order changed.
inline constexpr int ResortCapacity = 50;

// The dialogs as they open, not yet loaded from Params.
std::unique_ptr<ui::TDialog> MakeSessionSetupDialog();
std::unique_ptr<ui::TDialog> MakePreferencesDialog();

// Session Setup (cmSetup and start-up): runs on the desktop until cancelled
// or accepted with all six required fields filled; an OK with one empty
// sounds a tone and keeps the dialog up with the entries as they are (and
// those entries stay in Params even if the dialog is then cancelled).
// Accepted: saves Params, recomputes SetupComplete and enables
// ConnectCommands unless connected. Returns cmOK or cmCancel.
uint16_t SessionSetup(TStoredState& stored, const TSetupHooks& hooks = {});

// Preferences (cmPreferences and start-up): runs once; accepted, it saves
// Params, toggles the screen mode when ScreenLines changed, and re-sorts or
// redraws an open article list when the sort order or list style changed.
// Returns cmOK or cmCancel.
uint16_t Preferences(TStoredState& stored, const TSetupHooks& hooks = {});

}  // namespace config
