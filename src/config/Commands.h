#pragma once
#include "ui/core/Commands.h"

// The reader's own command codes (100..199) and the named command sets that
// are switched as the state changes. Every application folder uses them, so
// they live in its lowest layer.
namespace config {

enum : uint16_t {
  cmSetup = 100,
  cmConnect = 101,
  cmDisconnect = 102,
  cmDosShell = 103,
  cmToggleLog = 104,
  cmPreferences = 105,
  cmShowClipboard = 114,
  cmPasteFile = 116,
  cmRot13 = 119,
  cmSubscribe = 120,
  cmUnsubscribe = 121,
  cmListAll = 122,
  cmSubscribeFromList = 123,
  cmListSubscribe = 124,
  cmScanGroups = 125,
  cmCatchUp = 126,
  cmSaveList = 127,
  cmArticleList = 128,
  cmNewsGroups = 129,
  cmRead = 130,
  cmFollowUp = 131,
  cmCompose = 132,
  cmPost = 133,
  cmSkip = 134,
  cmReadAll = 135,
  cmUnread = 136,
  cmUnreadAll = 137,
  cmSaveArticle = 138,
  cmReadNext = 139,
  cmPrintArticle = 141,
  cmEmail = 142,
  cmKillThread = 143,
  cmKillAuthor = 144,
  cmWatchThread = 145,
  cmWatchAuthor = 146,
  cmWhyScore = 147,
  cmCancelArticle = 148,
  cmSupersede = 149,
  cmFoldThread = 150,
  cmFoldAll = 151,
  cmNextThread = 152,
  cmPrevThread = 153,
  cmNextUnread = 154,
  cmThreadRead = 155,
  cmReadToHere = 156,
  cmPostponed = 157,
  cmToggleHeaders = 180,
  cmToggleWrap = 181,
  cmAbout = 190,
  cmCalendar = 192,
  cmDone = 199,
  cmCache = 220,
  cmOffline = 221,
};

inline const ui::TCommandSet StartupDisabled{101, 102, 121, 122, 125, 126, 128, 130, 131, 132, 133, 134,
                                             135, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146, 147,
                                             148, 149, 150, 151, 152, 153, 154, 155, 156, 180, 181};
// The score file's commands on the focused article.
inline const ui::TCommandSet ScoreCommands{cmKillThread, cmKillAuthor, cmWatchThread, cmWatchAuthor,
                                           cmWhyScore};
inline const ui::TCommandSet EditorCommands{20, 21, 22, 23, 24, 82, 84, 116};
inline const ui::TCommandSet ConnectCommands{101};
// Cancel and Supersede are on while connected; they find their article
// (or say there is none) when run.
inline const ui::TCommandSet SessionCommands{102, 122, 126, 148, 149};
inline const ui::TCommandSet GroupCommands{121, 125, 128};

// Help contexts of the main windows.
enum : uint16_t {
  hcNewsGroups = 0x0100,
  hcArticleList = 0x0200,
  hcReading = 0x0300,
  hcComposing = 0x0400,
  hcServerList = 0x0500,
  // A box or dialog that stops everything until it is answered (low
  // memory, the server's login): no status definition covers it, so the
  // status line offers no keys that do not work there.
  hcAnswerFirst = 0x0700,
  hcWaitBox = 0xFE00,
};

}  // namespace config
