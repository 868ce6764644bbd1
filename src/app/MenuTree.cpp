/*
 * Builds the two tables the program's frame is made from: the tree behind the menu bar and the
 * list of definitions behind the status line. Both functions return fresh vectors by value and
 * keep no state. Help contexts tie them together: a menu item carries a number such as 0xFF05, and
 * NewsStatusDefs turns the hint stored under that number into a status definition. Commands are
 * just named here; TNewsApp::RunCommand carries out many of them and leaves the rest, such as Cut
 * or Zoom, to others.
 */
#include "app/MenuTree.h"

#include "config/Commands.h"
#include "ui/core/Keys.h"

namespace app {
namespace {

using namespace config;
using ui::MenuItem;
using ui::MenuLine;
using ui::SubMenu;

// Every menu and menu item has a help context of its own whose status
// definition holds just its hint.
struct THint {
  // Serves as both ends of a status range in NewsStatusDefs, so the hint shows for exactly this
  // one number and no neighbour.
  uint16_t Context;
  // Points at a string literal, so the table owns nothing. The texts have no ~ marks, as a hint
  // has no key to highlight.
  const char* Text;
};

// The rows follow the menus, not the numbers, and that does no harm because each row becomes a
// range of a single context. What counts is that a number appears once: with two rows for one
// context, the earlier one would supply the text for both. The numbers are grouped, but not
// strictly by menu. Edit has 0xFF10 to 0xFF19 under its heading 0xFF1F, while 0xFF78 and 0xFF79
// belong to the Window menu although they follow those of Threads.
constexpr THint kHints[] = {
    {0xFF9F, "General System Functions"},
    {0xFF90, "Display Program Information"},
    {0xFF92, "Display a Calendar"},
    {0xFF0F, "News server session-related functions"},
    {0xFF00, "Specify user setup information"},
    {0xFF05, "Configure Ravlok options"},
    {0xFF01, "Connect to news server"},
    {0xFF02, "Disconnect from news server"},
    {0xFF04, "Toggle verbose mode of connection log"},
    {0xFF03, "Temporarily Exit to DOS"},
    {0xFF07, "Show the size of the header cache, or clear it"},
    {0xFF08, "Read the subscribed groups from the header cache, without a server"},
    {0xFF06, "Exit Ravlok"},
    {0xFF1F, "File and Clipboard editing functions"},
    {0xFF10, "Undo last editing change"},
    {0xFF11, "Remove the selected text and put it in the Clipboard"},
    {0xFF12, "Copy the selected text to the Clipboard"},
    {0xFF13, "Insert selected text from the Clipboard at the cursor position"},
    {0xFF16, "Insert file at cursor location"},
    {0xFF14, "Open the Clipboard window"},
    {0xFF15, "Remove selected text"},
    {0xFF17, "Search for text"},
    {0xFF18, "Repeat the last Search"},
    {0xFF19, "Encode/decode clipboard contents using the ROT-13 method"},
    {0xFF2F, "News group functions"},
    {0xFF20, "Subscribe to a news group"},
    {0xFF22, "List all news groups at the server"},
    {0xFF26, "Mark articles read without listing them"},
    {0xFF23, "Scan for next group with unread articles"},
    {0xFF3F, "Article manipulation functions"},
    {0xFF30, "Read the text of the highlighted article"},
    {0xFF31, "Submit a reply to the current article"},
    {0xFF32, "Compose a new article"},
    {0xFF34, "Skip the current article without reading it"},
    {0xFF35, "Mark all articles in this group as read"},
    {0xFF36, "Retain a previously read article as unread"},
    {0xFF37, "Mark all articles the server has for this group as unread"},
    {0xFF38, "Save the current article text to a file"},
    {0xFF41, "Print the current article text"},
    {0xFF42, "Add a score rule that hides this thread"},
    {0xFF43, "Add a score rule that hides this author"},
    {0xFF44, "Add a score rule that marks this thread high"},
    {0xFF45, "Add a score rule that marks this author high"},
    {0xFF46, "List the score rules that matched this article"},
    {0xFF48, "Cancel an article of your own on the server"},
    {0xFF49, "Replace an article of your own with a corrected one"},
    {0xFF4A, "Open or delete the articles kept unsent"},
    {0xFF70, "Fold the highlighted thread to one line, or unfold it"},
    {0xFF71, "Fold all threads, or unfold them all"},
    {0xFF72, "Go to the first article of the next thread"},
    {0xFF73, "Go to the first article of this or the previous thread"},
    {0xFF74, "Go to the next unread article (from the reading window: read it)"},
    {0xFF75, "Mark every article of the highlighted thread as read"},
    {0xFF76, "Mark the articles from the top of the list down to here as read"},
    {0xFF77, "Fold threads, move from thread to thread and mark them read"},
    {0xFF78, "Show all headers of the article, or only the chosen ones"},
    {0xFF79, "Wrap long lines at the window's edge, or show them as they are"},
    {0xFF5F, "Manipulate Windows"},
    {0xFF50, "Move and Resize Windows"},
    {0xFF51, "Toggle between normal size and max size"},
    {0xFF52, "Show next window"},
    {0xFF53, "Close current window (if closeable)"},
};

// Fixes the order text, key, command for the tables below. An empty text gives an item that binds
// its key without showing, and kbNoKey with command 0 gives plain text that does nothing, as used
// for the hints.
ui::TStatusItem Key(const char* text, uint16_t key, uint16_t command) { return {text, key, command}; }

// The hidden F10 key opens the menu bar.
ui::TStatusItem F10() { return Key("", ui::kbF10, ui::cmMenu); }

}  // namespace

// Each call builds the tree anew with its starting labels. InitMenuBar hands the result to the
// menu bar, and ToggleLog later renames an item inside that bar, so a second call here would not
// show the renaming.
std::vector<ui::TMenuItem> NewsMenuItems() {
  using namespace ui;
  // The key and the key text at the end of an item are separate arguments: the first binds, the
  // second is just drawn, so change them together. "H" and "W" in the Window menu are drawn beside
  // kbNoKey, which means the menu does not bind them itself. Alt-L must stay on the log item,
  // because TNewsApp::ToggleLog finds that item by its key. Ctrl-Ins stands on both Copy and
  // Subscribe, so a change to either command's enabling affects which of them the key can mean.
  return {
      SubMenu("~\xF0~", 0xFF9F,
              {
                  MenuItem("~A~bout...", cmAbout, kbNoKey, 0xFF90),
                  MenuItem("~C~alendar", cmCalendar, kbNoKey, 0xFF92),
              }),
      SubMenu("~S~ession", 0xFF0F,
              {
                  MenuItem("Se~t~up...", cmSetup, kbAltT, 0xFF00, "Alt-T"),
                  MenuItem("~P~references...", cmPreferences, kbAltP, 0xFF05, "Alt-P"),
                  MenuItem("~C~onnect", cmConnect, kbCtrlHome, 0xFF01, "Ctrl-Home"),
                  MenuItem("~D~isconnect", cmDisconnect, kbCtrlEnd, 0xFF02, "Ctrl-End"),
                  MenuItem("Verbose ~L~og", cmToggleLog, kbAltL, 0xFF04, "Alt-L"),
                  MenuItem("D~O~S Shell", cmDosShell, kbNoKey, 0xFF03),
                  MenuItem("O~f~fline", cmOffline, kbNoKey, 0xFF08),
                  MenuItem("C~a~che...", cmCache, kbNoKey, 0xFF07),
                  MenuLine(),
                  MenuItem("E~x~it", cmQuit, kbAltX, 0xFF06, "Alt-X"),
              }),
      SubMenu("~E~dit", 0xFF1F,
              {
                  MenuItem("~U~ndo", cmUndo, kbCtrlBack, 0xFF10, "Ctrl-Bksp"),
                  MenuLine(),
                  MenuItem("Cu~t~", cmCut, kbShiftDel, 0xFF11, "Shift-Del"),
                  MenuItem("~C~opy", cmCopy, kbCtrlIns, 0xFF12, "Ctrl-Ins"),
                  MenuItem("~P~aste", cmPaste, kbShiftIns, 0xFF13, "Shift-Ins"),
                  MenuItem("Paste ~F~ile...", cmPasteFile, kbNoKey, 0xFF16),
                  MenuItem("~S~how Clipboard", cmShowClipboard, kbNoKey, 0xFF14),
                  MenuLine(),
                  MenuItem("Clea~r~", cmClear, kbCtrlDel, 0xFF15, "Ctrl-Del"),
                  MenuLine(),
                  MenuItem("S~e~arch...", cmFind, kbNoKey, 0xFF17),
                  MenuItem("Search ~A~gain", cmSearchAgain, kbF5, 0xFF18, "F5"),
                  MenuLine(),
                  MenuItem("Rot-~1~3", cmRot13, kbNoKey, 0xFF19),
              }),
      SubMenu("~G~roup", 0xFF2F,
              {
                  MenuItem("~S~ubscribe...", cmSubscribe, kbCtrlIns, 0xFF20, "Ctrl-Ins"),
                  MenuItem("~L~ist All", cmListAll, kbCtrlPgDn, 0xFF22, "Ctrl-PgDn"),
                  MenuItem("~C~atch Up...", cmCatchUp, kbNoKey, 0xFF26),
                  MenuItem("S~c~an Groups", cmScanGroups, kbAltB, 0xFF23, "Alt-B"),
              }),
      SubMenu("~A~rticle", 0xFF3F,
              {
                  MenuItem("Rea~d~", cmRead, kbNoKey, 0xFF30),
                  MenuItem("~F~ollow Up", cmFollowUp, kbAltF, 0xFF31, "Alt-F"),
                  MenuItem("~C~ompose", cmCompose, kbAltC, 0xFF32, "Alt-C"),
                  MenuItem("P~o~stponed Articles...", cmPostponed, kbNoKey, 0xFF4A),
                  MenuItem("S~k~ip", cmSkip, kbAltK, 0xFF34, "Alt-K"),
                  MenuItem("~R~ead All", cmReadAll, kbAltR, 0xFF35, "Alt-R"),
                  MenuItem("Read ~N~ext", cmReadNext, kbAltN, 0xFF39, "Alt-N"),
                  MenuItem("~U~nread", cmUnread, kbAltU, 0xFF36, "Alt-U"),
                  MenuItem("UnRead ~A~ll", cmUnreadAll, kbAltD, 0xFF37, "Alt-D"),
                  MenuItem("Sa~v~e...", cmSaveArticle, kbAltV, 0xFF38, "Alt-V"),
                  MenuItem("~P~rint...", cmPrintArticle, kbNoKey, 0xFF41),
                  MenuLine(),
                  MenuItem("Kill T~h~read...", cmKillThread, kbAltH, 0xFF42, "Alt-H"),
                  MenuItem("K~i~ll Author...", cmKillAuthor, kbAltI, 0xFF43, "Alt-I"),
                  MenuItem("~W~atch Thread...", cmWatchThread, kbAltJ, 0xFF44, "Alt-J"),
                  MenuItem("Watch Au~t~hor...", cmWatchAuthor, kbAltQ, 0xFF45, "Alt-Q"),
                  MenuItem("Wh~y~ This Score", cmWhyScore, kbAltY, 0xFF46, "Alt-Y"),
                  MenuLine(),
                  MenuItem("Cance~l~ Article", cmCancelArticle, kbAltZ, 0xFF48, "Alt-Z"),
                  MenuItem("~S~upersede", cmSupersede, kbNoKey, 0xFF49),
                  SubMenu("Thr~e~ads", 0xFF77,
                          {
                              MenuItem("F~o~ld Thread", cmFoldThread, kbF4, 0xFF70, "F4"),
                              MenuItem("Fold ~A~ll", cmFoldAll, kbF2, 0xFF71, "F2"),
                              MenuItem("~N~ext Thread", cmNextThread, kbF8, 0xFF72, "F8"),
                              MenuItem("~P~revious Thread", cmPrevThread, kbF7, 0xFF73, "F7"),
                              MenuItem("Next ~U~nread", cmNextUnread, kbF6, 0xFF74, "F6"),
                              MenuItem("~M~ark Thread Read", cmThreadRead, kbF9, 0xFF75, "F9"),
                              MenuItem("Mark Read to ~H~ere", cmReadToHere, kbShiftF8, 0xFF76, "Shift-F8"),
                          }),
              }),
      SubMenu("~W~indow", 0xFF5F,
              {
                  MenuItem("~R~esize/move", cmResize, kbCtrlF9, 0xFF50, "Ctrl-F9"),
                  MenuItem("~Z~oom", cmZoom, kbShiftF9, 0xFF51, "Shift-F9"),
                  MenuItem("~N~ext", cmNext, kbShiftF10, 0xFF52, "Shift-F10"),
                  MenuLine(),
                  MenuItem("~C~lose", cmClose, kbF3, 0xFF53, "F3"),
                  MenuLine(),
                  MenuItem("All ~H~eaders", cmToggleHeaders, kbNoKey, 0xFF78, "H"),
                  MenuItem("~W~rap Long Lines", cmToggleWrap, kbNoKey, 0xFF79, "W"),
              }),
  };
}

// Puts the definitions for windows and dialogs first and the single-context hints after them. The
// ranges do not overlap at present, so the rule that the first match wins has nothing to decide; a
// new range that covers part of another must go before it to have an effect.
std::vector<ui::TStatusDef> NewsStatusDefs() {
  using namespace ui;
  // The high byte of a context picks the line: 0x0234 falls in 0x0200 to 0x02FF and gets the
  // thread keys. Contexts between the ranges, such as 0x0700, match nothing. F7 has an empty text
  // because the F8 item beside it is labelled for both keys. Post and EMail, in the 0x0400 range,
  // are in no menu, so removing them here takes away their Alt-O and Alt-M keys. The 0x0500 and
  // 0xFE00 lines leave out F10 and Alt-X, unlike the other ranges listed here.
  std::vector<TStatusDef> defs = {
      {0x0000,
       0x00FF,
       {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~Alt-T~ Setup", kbAltT, cmSetup),
        Key("~Alt-P~ Preferences", kbAltP, cmPreferences),
        Key("~Ctrl-Home~ Connect", kbCtrlHome, cmConnect)}},
      {0x0100,
       0x01FF,
       {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~Ctrl-Ins~ Subscribe", kbCtrlIns, cmSubscribe),
        Key("~Alt-B~ ScanGroups", kbAltB, cmScanGroups),
        Key("~Ctrl-PgDn~ List All Groups", kbCtrlPgDn, cmListAll)}},
      {0x0200,
       0x02FF,
       {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~F6~ Next Unread", kbF6, cmNextUnread),
        Key("", kbF7, cmPrevThread), Key("~F7/F8~ Thread", kbF8, cmNextThread),
        Key("~F4~ Fold", kbF4, cmFoldThread), Key("~F9~ Thread Read", kbF9, cmThreadRead),
        Key("~Alt-C~ Compose", kbAltC, cmCompose), Key("~Alt-U~ Unread", kbAltU, cmUnread),
        Key("~Alt-R~ ReadAll", kbAltR, cmReadAll), Key("~Alt-B~ ScanGroups", kbAltB, cmScanGroups)}},
      {0x0300,
       0x03FF,
       {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~F3~ Close", kbF3, cmClose),
        Key("~Alt-F~ Follow-Up", kbAltF, cmFollowUp), Key("~Alt-N~ Read Next", kbAltN, cmReadNext),
        Key("~F6~ Next Unread", kbF6, cmNextUnread), Key("~Alt-V~ Save", kbAltV, cmSaveArticle)}},
      {0x0400,
       0x04FF,
       {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~F3~ Close", kbF3, cmClose),
        Key("~Alt-O~ Post", kbAltO, cmPost), Key("~Alt-M~ EMail", kbAltM, cmEmail),
        Key("~Alt-V~ Save", kbAltV, cmSaveArticle)}},
      {0x0500,
       0x05FF,
       {Key("~ESC~ Clear \"Start At\"", kbNoKey, cmCancel),
        Key("~Space~ Subscribe", kbNoKey, cmListSubscribe),
        Key("Select ~Done~ when complete\"", kbNoKey, cmDone)}},
      {0x0600, 0x06FF, {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit), Key("~F3~ Close", kbF3, cmClose)}},
      {0x1000, 0xFDFF, {F10(), Key("~Alt-X~ Exit", kbAltX, cmQuit)}},
      {0xFE00, 0xFE00, {Key("Please wait...", kbNoKey, 0)}},
  };
  // The row for 0xFF05 becomes the range 0xFF05 to 0xFF05 with the one item "Configure Ravlok
  // options", no key and command 0. All hint contexts lie above 0xFE00, outside the ranges listed
  // before, so no hint is hidden by an earlier definition. A new context inside 0x1000 to 0xFDFF
  // would be: the Exit line would win.
  for (const THint& h : kHints) defs.push_back({h.Context, h.Context, {Key(h.Text, kbNoKey, 0)}});
  return defs;
}

}  // namespace app
