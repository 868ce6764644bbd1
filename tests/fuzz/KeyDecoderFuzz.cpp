// Arbitrary terminal input must give only well-formed events, and the
// decoder must always come back to rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ui/core/KeyDecoder.h"

namespace {

bool Valid(const ui::TEvent& e) {
  using namespace ui;
  if (e.What == evKeyDown) {
    uint16_t code = e.KeyDown.KeyCode;
    unsigned ch = code & 0xFF;
    if (code == 0) return false;
    if ((ch < 0x20 || ch == 0x7F) && ch != 0 && (code >> 8) == 0) return false;
    return (e.KeyDown.ControlKeyState & ~(kbShift | kbCtrlShift | kbAltShift)) == 0;
  }
  if (e.What != evMouseDown && e.What != evMouseUp && e.What != evMouseMove && e.What != evMouseWheel)
    return false;
  if (e.Mouse.Where.x < 0 || e.Mouse.Where.y < 0 || e.Mouse.Where.x >= 10000 || e.Mouse.Where.y >= 10000)
    return false;
  if (e.Mouse.Buttons & ~0x07) return false;
  if ((e.What == evMouseWheel) != (e.Mouse.Wheel != mwNone)) return false;
  return !(e.What == evMouseDown && e.Mouse.Buttons == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the Backspace byte; after that each control byte
  // gives the length of the next chunk (low 3 bits, plus one) and the pause
  // before it (high 5 bits, in 4 ms steps), so chunking and the Esc timeout
  // are fuzzed along with the bytes.
  if (size == 0) return 0;
  ui::TKeyDecoder d;
  d.SetBackspaceByte(data[0] & 1 ? 0x08 : 0x7F);
  if (data[0] & 2) d.AddSequence("\x1b[200z", ui::TSpecialKey::F5, ui::kmShift);
  std::vector<ui::TEvent> out;
  uint64_t now = 0;
  size_t pos = 1;
  while (pos < size) {
    uint8_t ctl = data[pos++];
    size_t n = (ctl & 7) + 1;
    now += (ctl >> 3) * 4;
    if (pos + n > size) n = size - pos;
    d.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), n), now, out);
    pos += n;
    if (d.MsUntilExpiry(now) > static_cast<int>(ui::TKeyDecoder::EscTimeoutMs)) std::abort();
  }
  d.Expire(now + ui::TKeyDecoder::EscTimeoutMs, out);
  if (d.Waiting()) std::abort();
  for (const auto& e : out)
    if (!Valid(e)) std::abort();
  return 0;
}
