/*
 * Find and Replace store the dialog's strings and options in Share and then run DoSearchReplace;
 * cmSearchAgain runs it directly and so reuses what Share holds. DoSearchReplace loops over
 * Search, which scans from the cursor towards the end of the text, without wrapping, and selects
 * the first hit. MatchAt decides each position.
 */
#include <algorithm>

#include "ui/core/TextCells.h"
#include "ui/editor/Editor.h"

// Searching the text and replacing what is found, with the dialogs the
// editor hook runs for them.
namespace ui {
namespace {

constexpr uint16_t kSearchOptions = efCaseSensitive | efWholeWordsOnly | efPromptOnReplace | efReplaceAll;

// Folds only ASCII letters; other bytes must match exactly.
unsigned char Upper(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
}

}  // namespace

// Returns the offset just past the match, or 0 for none. That is unambiguous only because Search
// refuses an empty findStr.
size_t TEditor::MatchAt(size_t at, std::string_view findStr, bool matchCase) const {
  if (matchCase || !Utf8Text) {
    if (at + findStr.size() > text_.Length()) return 0;
    const char* d = text_.Flat();
    size_t k = 0;
    if (matchCase)
      while (k < findStr.size() && d[at + k] == findStr[k]) ++k;
    else
      while (k < findStr.size() && Upper(d[at + k]) == Upper(findStr[k])) ++k;
    if (k < findStr.size()) return 0;
  } else {
    // Character by character, so that a letter matches its other case
    // whatever the length of either in bytes.
    size_t i = at;
    // The two offsets advance separately, so the match may be longer or shorter in bytes than
    // findStr.
    for (size_t k = 0; k < findStr.size();) {
      if (i >= text_.Length()) return 0;
      const TTextChar want = ui::CharAt(findStr, k);
      const TTextChar have = CodePointAt(i);
      if (UpperCase(want.Ch) != UpperCase(have.Ch)) return 0;
      k += static_cast<size_t>(want.Bytes);
      i += static_cast<size_t>(have.Bytes);
    }
    return IsJoinedMark(i) ? 0 : i;
  }
  // A match ends with a whole character, not before its marks.
  const size_t end = at + findStr.size();
  return IsJoinedMark(end) ? 0 : end;
}

bool TEditor::Search(std::string_view findStr, uint16_t options) {
  // The length shortcut holds only where a match has as many bytes as findStr, which UTF-8 case
  // folding does not ensure.
  if (findStr.empty() || (!Utf8Text && findStr.size() > text_.Length())) return false;
  const bool matchCase = options & efCaseSensitive;
  for (size_t i = curPtr_; i < text_.Length();
       i = Utf8Text ? i + static_cast<size_t>(CodePointAt(i).Bytes) : i + 1) {
    const size_t end = MatchAt(i, findStr, matchCase);
    if (end == 0) continue;
    if (options & efWholeWordsOnly) {
      // Looking for "cat" in "concat cat", offset 3 is refused because 'n' precedes it; offset 7
      // is accepted.
      if ((i > 0 && WordCharAt(PrevChar(i))) || (end < text_.Length() && WordCharAt(end))) continue;
    }
    SetSelect(i, end, false);
    TrackCursor(true);
    return true;
  }
  return false;
}

void TEditor::DoSearchReplace() {
  uint16_t flags = Share.Flags;
  // Searching again after a replace elsewhere must not replace here.
  if (readOnly_) flags &= static_cast<uint16_t>(~efDoReplace);
  uint16_t answer;
  do {
    // Leaving this at cmCancel ends the loop after a failed search or a plain find, even with
    // efReplaceAll set.
    answer = cmCancel;
    if (!Search(Share.FindStr, flags)) {
      // When replacing all, running out of matches is the normal end, so no dialog appears.
      if ((flags & (efReplaceAll | efDoReplace)) != (efReplaceAll | efDoReplace))
        Share.Dialog(edSearchFailed, nullptr);
    } else if (flags & efDoReplace) {
      answer = cmYes;
      if (flags & efPromptOnReplace) {
        TPoint at = MakeGlobal(Cursor);
        answer = Share.Dialog(edReplacePrompt, &at);
      }
      if (answer == cmYes && !InsertText(Share.ReplaceStr, false)) answer = cmCancel;
    }
  } while (answer != cmCancel && (flags & efReplaceAll));
}

void TEditor::Find() {
  TFindDialogRec rec{Share.FindStr, Share.Flags};
  if (Share.Dialog(edFind, &rec) == cmCancel) return;
  Share.FindStr = rec.Find.substr(0, MaxFindStrLen);
  // Clearing efDoReplace makes a later cmSearchAgain only search; bits outside kSearchOptions,
  // such as efBackupFiles, survive.
  Share.Flags =
      static_cast<uint16_t>((Share.Flags & ~(kSearchOptions | efDoReplace)) | (rec.Options & kSearchOptions));
  DoSearchReplace();
}

void TEditor::Replace() {
  TReplaceDialogRec rec{Share.FindStr, Share.ReplaceStr, Share.Flags};
  if (Share.Dialog(edReplace, &rec) == cmCancel) return;
  Share.FindStr = rec.Find.substr(0, MaxFindStrLen);
  Share.ReplaceStr = rec.Replace.substr(0, MaxReplaceStrLen);
  Share.Flags =
      static_cast<uint16_t>((Share.Flags & ~kSearchOptions) | (rec.Options & kSearchOptions) | efDoReplace);
  DoSearchReplace();
}

}  // namespace ui
