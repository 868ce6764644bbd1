#pragma once
#include <cstdint>

#include "ui/core/Event.h"

namespace ui {

// The editor's keys: one table of keys and control letters, and the
// Ctrl-K and Ctrl-Q prefixes that make the next key a letter command.
class TEditorKeyMap {
 public:
  struct TResult {
    enum TKind : uint8_t {
      Other,     // not an editor key: a character to type, or nothing
      Run,       // carry out Command
      Consumed,  // a prefix, or the unknown second key of one: nothing more to do
    };
    TKind Kind = Other;
    uint16_t Command = 0;
  };

  // What key means, given the prefix pressed before it (if any); a prefix
  // lasts for one key whatever that key is.
  TResult Translate(const TKeyDownEvent& key);
  // Forgets a pending prefix (a click, a change of mode).
  void Reset() { prefix_ = pfNone; }

 private:
  enum TPrefix : uint8_t { pfNone, pfCtrlK, pfCtrlQ };
  TPrefix prefix_ = pfNone;
};

}  // namespace ui
