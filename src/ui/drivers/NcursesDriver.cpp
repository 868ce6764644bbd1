#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "ui/drivers/NcursesDriver.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "ui/core/Commands.h"
#include "ui/core/Glyphs.h"

namespace ui {
namespace {

// xterm private modes: button-event mouse tracking (press, release and
// motion while a button is held), in the SGR encoding; and Alt sending an
// Esc prefix, saved first and restored after so the user's own setting
// survives.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
constexpr char kMetaOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kMetaOff[] = "\x1b[?1036r";

constexpr uint64_t kBellGapMs = 150;
// Events decoded ahead of the program; a paste of megabytes waits in the
// terminal instead of in memory here.
constexpr size_t MaxQueuedEvents = 4096;
// Dropping a paste: the terminal sends it in bursts, so a pause this long
// ends it; a key held down or a paste without end is let go after the
// second bound, to be refused (and dropped) again.
constexpr int kPasteGapMs = 50;
constexpr uint64_t kDropTimeMs = 2000;

// What signal handlers and exit() need to give the terminal back: the
// terminal modes from before we started and the strings that leave curses'
// screen, prepared in advance because a handler may only write() and
// tcsetattr().
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gResized = 0;
struct termios gSavedModes;
bool gHaveSavedModes = false;
char gRestore[512];
size_t gRestoreLen = 0;

struct TSavedAction {
  int sig;
  struct sigaction old;
  bool installed;
};
TSavedAction gActions[] = {
    {SIGWINCH, {}, false}, {SIGTERM, {}, false}, {SIGINT, {}, false}, {SIGHUP, {}, false},
    {SIGQUIT, {}, false},  {SIGSEGV, {}, false}, {SIGBUS, {}, false}, {SIGFPE, {}, false},
    {SIGILL, {}, false},   {SIGABRT, {}, false},
};

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteRaw(const char* s) {
  std::fflush(stdout);
  WriteAll(s, std::strlen(s));
}

// Only write() and tcsetattr(): safe in a signal handler.
void EmergencyRestore() {
  if (!gActive) return;
  gActive = 0;
  WriteAll(gRestore, gRestoreLen);
  if (gHaveSavedModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedModes);
}

void AtExitRestore() { EmergencyRestore(); }

TSavedAction* SavedFor(int sig) {
  for (auto& a : gActions)
    if (a.sig == sig) return &a;
  return nullptr;
}

void OnWinch(int) { gResized = 1; }

void OnFatal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  EmergencyRestore();
  // Hand the signal on to whoever had it before (the default action, or a
  // sanitizer's report).
  if (TSavedAction* a = SavedFor(sig)) sigaction(sig, &a->old, nullptr);
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  if (fault && info && info->si_code > 0) {
    errno = saved;
    return;  // the faulting instruction runs again and meets that handler
  }
  raise(sig);
  errno = saved;
}

void InstallSignals() {
  for (auto& a : gActions) {
    struct sigaction now {};
    sigaction(a.sig, nullptr, &now);
    a.installed = false;
    // Leave alone what the program has chosen to ignore or handle itself,
    // except for faults, where a handler (a sanitizer's) is chained to.
    bool fault =
        a.sig == SIGSEGV || a.sig == SIGBUS || a.sig == SIGFPE || a.sig == SIGILL || a.sig == SIGABRT;
    if (!fault && a.sig != SIGWINCH && now.sa_handler != SIG_DFL) continue;
    if (now.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    if (a.sig == SIGWINCH) {
      act.sa_handler = OnWinch;
      act.sa_flags = SA_RESTART;
    } else {
      act.sa_sigaction = OnFatal;
      act.sa_flags = SA_SIGINFO;
    }
    if (sigaction(a.sig, &act, &a.old) == 0) a.installed = true;
  }
}

void RemoveSignals() {
  for (auto& a : gActions)
    if (a.installed) {
      sigaction(a.sig, &a.old, nullptr);
      a.installed = false;
    }
}

// A terminfo string without its padding specifications ("$<5>"), which
// only tputs understands.
std::string Unpadded(const char* cap) {
  std::string out;
  char* s = tigetstr(const_cast<char*>(cap));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* e = std::strchr(p, '>');
      if (e) {
        p = e;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void PrepareRestore() {
  std::string r = kMouseOff;
  r += kMetaOff;
  r += Unpadded("sgr0");
  r += Unpadded("rmkx");
  r += Unpadded("cnorm");
  r += Unpadded("rmcup");
  gRestoreLen = std::min(r.size(), sizeof gRestore);
  std::memcpy(gRestore, r.data(), gRestoreLen);
}

// PC colour order (blue first) to curses' (red first).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 is light gray on black (see assume_default_colors below), so the
// foreground is numbered from 7 down.
short PairOf(int fg, int bg, int base) { return static_cast<short>(bg * base + (fg ^ 7)); }

// Look-alikes for a terminal that cannot show the PC's line and block
// characters.
char AsciiFor(char32_t ch) {
  switch (ch) {
    case 0x2500:
    case 0x2501:
    case 0x2504:
    case 0x2505:
    case 0x2508:
    case 0x2509:
    case 0x254C:
    case 0x254D:
    case 0x2194:
      return '-';
    case 0x2550:
    case 0x2261:
      return '=';
    case 0x2502:
    case 0x2503:
    case 0x2506:
    case 0x2507:
    case 0x250A:
    case 0x250B:
    case 0x254E:
    case 0x254F:
    case 0x2551:
    case 0x2195:
    case 0x258C:
    case 0x2590:
      return '|';
    case 0x2591:
    case 0x00B7:
    case 0x2219:
      return '.';
    case 0x2592:
      return ':';
    case 0x2593:
    case 0x2588:
    case 0x25A0:
      return '#';
    case 0x2580:
      return '"';
    case 0x2584:
      return '_';
    case 0x2191:
    case 0x25B2:
      return '^';
    case 0x2193:
    case 0x25BC:
      return 'v';
    case 0x2192:
    case 0x25BA:
      return '>';
    case 0x2190:
    case 0x25C4:
      return '<';
    case 0x2022:
    case 0x263C:
      return '*';
    case 0x00A0:
      return ' ';
    default:
      break;
  }
  if (ch >= 0x2500 && ch <= 0x257F) return '+';  // corners and joints
  return 0;
}

TSpecialKey FKey(int n) { return static_cast<TSpecialKey>(static_cast<int>(TSpecialKey::F1) + n - 1); }

}  // namespace

std::unique_ptr<TNcursesDriver> TNcursesDriver::Open(std::string& error) {
  if (gActive) {
    error = "The terminal is already in use by another screen.";
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "This program needs a terminal for its input and output.";
    return nullptr;
  }
  std::unique_ptr<TNcursesDriver> d(new TNcursesDriver());
  if (!d->Start(error)) return nullptr;
  return d;
}

bool TNcursesDriver::Start(std::string& error) {
  std::setlocale(LC_ALL, "");
  // The user's character set is needed for output; numbers in files and on
  // the wire keep the C form whatever the user's country.
  std::setlocale(LC_NUMERIC, "C");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

  gHaveSavedModes = tcgetattr(STDIN_FILENO, &gSavedModes) == 0;
  InstallSignals();
  SCREEN* s = newterm(nullptr, stdout, stdin);
  if (s == nullptr) {
    RemoveSignals();
    const char* term = std::getenv("TERM");
    error = std::string("The terminal type \"") + (term ? term : "") + "\" is not known.";
    return false;
  }
  screen_ = s;
  set_term(s);
  PrepareRestore();
  gActive = 1;
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(AtExitRestore);
    atExitSet = true;
  }

  raw();
  noecho();
  nonl();
  typeahead(-1);  // never leave an update half done because a key is waiting
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the terminal then sends the strings terminfo lists
  SetUpColors();
  TeachKeys();
  erase();
  refresh();
  WriteRaw(kMetaOn);
  WriteRaw(kMouseOn);
  return true;
}

TNcursesDriver::~TNcursesDriver() {
  if (!screen_) return;
  if (!suspended_) {
    WriteRaw(kMouseOff);
    WriteRaw(kMetaOff);
    curs_set(1);
    endwin();
  }
  delscreen(static_cast<SCREEN*>(screen_));
  gActive = 0;
  if (gHaveSavedModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedModes);
  RemoveSignals();
}

void TNcursesDriver::SetUpColors() {
  colors_ = 0;
  if (!has_colors() || start_color() != OK) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 256) {
    colors_ = 16;
    for (int bg = 0; bg < 16; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        short p = PairOf(fg, bg, 16);
        if (p == 0) continue;
        init_pair(p, static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)),
                  static_cast<short>(kPcToCurses[bg & 7] + (bg & 8)));
      }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colors_ = 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        short p = PairOf(fg, bg, 8);
        if (p != 0) init_pair(p, kPcToCurses[fg], kPcToCurses[bg]);
      }
  }
}

void TNcursesDriver::TeachKeys() {
  struct TCap {
    const char* name;
    TSpecialKey key;
  };
  static const TCap kPlain[] = {
      {"kcuu1", TSpecialKey::Up},    {"kcud1", TSpecialKey::Down},   {"kcub1", TSpecialKey::Left},
      {"kcuf1", TSpecialKey::Right}, {"khome", TSpecialKey::Home},   {"kend", TSpecialKey::End},
      {"kich1", TSpecialKey::Ins},   {"kdch1", TSpecialKey::Del},    {"kpp", TSpecialKey::PgUp},
      {"knp", TSpecialKey::PgDn},    {"kcbt", TSpecialKey::BackTab},
  };
  auto teach = [&](const char* name, TSpecialKey key, uint8_t mods) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) decoder_.AddSequence(s, key, mods);
  };
  for (const auto& c : kPlain) teach(c.name, c.key, 0);
  // kf13 and above mean different keys on different terminals; the
  // decoder's own reading of those is used instead.
  for (int n = 1; n <= 12; ++n) teach(("kf" + std::to_string(n)).c_str(), FKey(n), 0);
  // Extended names: kUP5 is Ctrl-Up, the digit being xterm's modifier
  // parameter (2 Shift, 3 Alt, 5 Ctrl, ...).
  static const TCap kExtended[] = {
      {"kUP", TSpecialKey::Up},     {"kDN", TSpecialKey::Down},  {"kLFT", TSpecialKey::Left},
      {"kRIT", TSpecialKey::Right}, {"kHOM", TSpecialKey::Home}, {"kEND", TSpecialKey::End},
      {"kIC", TSpecialKey::Ins},    {"kDC", TSpecialKey::Del},   {"kPRV", TSpecialKey::PgUp},
      {"kNXT", TSpecialKey::PgDn},
  };
  for (const auto& c : kExtended)
    for (int m = 2; m <= 8; ++m)
      teach((std::string(c.name) + std::to_string(m)).c_str(), c.key,
            static_cast<uint8_t>((m - 1) & (kmShift | kmAlt | kmCtrl)));
  // Shifted forms with names of their own.
  teach("kri", TSpecialKey::Up, kmShift);
  teach("kind", TSpecialKey::Down, kmShift);
  teach("kDC", TSpecialKey::Del, kmShift);
  teach("kIC", TSpecialKey::Ins, kmShift);
  teach("kHOM", TSpecialKey::Home, kmShift);
  teach("kEND", TSpecialKey::End, kmShift);
  teach("kLFT", TSpecialKey::Left, kmShift);
  teach("kRIT", TSpecialKey::Right, kmShift);
  teach("kNXT", TSpecialKey::PgDn, kmShift);
  teach("kPRV", TSpecialKey::PgUp, kmShift);
  char* kbs = tigetstr(const_cast<char*>("kbs"));
  if (kbs != nullptr && kbs != reinterpret_cast<char*>(-1) && kbs[0] != 0 && kbs[1] == 0)
    decoder_.SetBackspaceByte(static_cast<unsigned char>(kbs[0]));
}

// Views draw rows of at most MaxViewWidth cells; a wider terminal shows the
// program in its left part.
TPoint TNcursesDriver::Size() const { return {std::min(COLS, MaxViewWidth), LINES}; }

wchar_t TNcursesDriver::Visible(char32_t ch, bool wide) const {
  // The PC's own glyphs stand in for control codes, C0 and C1 alike, and
  // a mark for the bidirectional ones, whatever a view put into the cell.
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) ch = GlyphOf(static_cast<unsigned char>(ch));
  if (IsBidiControl(ch)) ch = BidiControlMark;
  if (ch < 0x7F) return static_cast<wchar_t>(ch);
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return L'?';
  if (!utf8_) {
    if (char a = AsciiFor(ch)) return static_cast<wchar_t>(a);
    char buf[MB_LEN_MAX];
    std::mbstate_t st{};
    if (std::wcrtomb(buf, static_cast<wchar_t>(ch), &st) == static_cast<size_t>(-1)) return L'?';
    return static_cast<wchar_t>(ch);
  }
  // A character must fill exactly the cells the framework gave it, or the
  // rest of the row would shift.
  if (wcwidth(static_cast<wchar_t>(ch)) != (wide ? 2 : 1)) return L'?';
  return static_cast<wchar_t>(ch);
}

void TNcursesDriver::Attributes(uint8_t attr, unsigned& curses, short& pair) const {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x0F;  // bit 7 is a bright background, not blink
  curses = A_NORMAL;
  pair = 0;
  if (colors_ == 16) {
    pair = PairOf(fg, bg, 16);
  } else if (colors_ == 8) {
    if (fg & 8) curses |= A_BOLD;
    int f = fg & 7, b = bg & 7;
    // A bright background loses its brightness here; keep the text
    // readable when that makes it the colour of the text.
    if (f == b && fg != bg) f = (b == 0 || b == 1 || b == 4 || b == 5) ? 7 : 0;
    pair = PairOf(f, b, 8);
  } else {
    if (bg & 7) curses |= A_REVERSE;
    if (fg & 8) curses |= A_BOLD;
    if (fg == 1 && bg == 0) curses |= A_UNDERLINE;
  }
}

void TNcursesDriver::WriteCells(int x, int y, const TCell* cells, int count) {
  if (y < 0 || y >= LINES || count <= 0) return;
  if (x < 0) {
    cells -= x;
    count += x;
    x = 0;
  }
  count = std::min(count, COLS - x);
  if (count <= 0) return;
  static thread_local std::vector<cchar_t> row;
  row.resize(static_cast<size_t>(count) + 1);
  // A wide character takes one entry for its two cells; ncurses fills the
  // second. A second half whose first is not in this write (the left edge)
  // goes as a blank.
  size_t n = 0;
  bool wideSent = false;  // the entry before went out as a wide character
  for (int i = 0; i < count; ++i) {
    const TCell& c = cells[i];
    wchar_t text[3] = {L' ', 0, 0};
    if (c.Ch == WideCharTail) {
      if (wideSent) {
        wideSent = false;
        continue;
      }
    } else {
      const bool wide = i + 1 < count && cells[i + 1].Ch == WideCharTail;
      text[0] = Visible(c.Ch, wide);
      wideSent = wide && text[0] != L'?';
      // A mark over a character that had to be replaced would land on the
      // stand-in.
      if (c.Mark && utf8_ && text[0] != L'?' && !IsBidiControl(c.Mark) &&
          wcwidth(static_cast<wchar_t>(c.Mark)) == 0)
        text[1] = static_cast<wchar_t>(c.Mark);
    }
    unsigned a;
    short pair;
    Attributes(c.Attr, a, pair);
    setcchar(&row[n++], text, a, pair, nullptr);
  }
  row[n] = cchar_t{};
  mvadd_wchnstr(y, x, row.data(), static_cast<int>(n));
}

void TNcursesDriver::SetCursor(int x, int y, bool visible, bool insertMode) {
  cursor_ = {x, y};
  cursorVisible_ = visible;
  cursorInsert_ = insertMode;
}

void TNcursesDriver::Flush() {
  if (suspended_) return;
  int shape = cursorVisible_ ? (cursorInsert_ ? 2 : 1) : 0;
  if (shape != cursorShape_) {
    curs_set(shape);
    cursorShape_ = shape;
  }
  int x = std::clamp(cursor_.x, 0, std::max(COLS - 1, 0));
  int y = std::clamp(cursor_.y, 0, std::max(LINES - 1, 0));
  move(y, x);
  refresh();
}

uint64_t TNcursesDriver::TicksMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool TNcursesDriver::CheckResize() {
  if (!gResized || suspended_) return false;
  gResized = 0;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
  resizeterm(ws.ws_row, ws.ws_col);
  // What the terminal kept of the old picture is unknown: paint it all.
  clearok(curscr, TRUE);
  return true;
}

size_t TNcursesDriver::ReadRaw(char* buf, size_t size) {
  if (hungUp_ || suspended_) return 0;
  for (;;) {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    int r = poll(&p, 1, 0);
    if (r <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return 0;
    ssize_t n = read(STDIN_FILENO, buf, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The terminal is gone: ask the program to end, once.
      hungUp_ = true;
      queue_.push_back(TEvent::Command(cmQuit));
      return 0;
    }
    return static_cast<size_t>(n);
  }
}

void TNcursesDriver::Decode(std::string_view bytes) {
  decoder_.Feed(bytes, TicksMs(), decoded_);
  for (auto& e : decoded_)
    if (e.What & evMouse) {
      e.Mouse.Where.x = std::clamp(e.Mouse.Where.x, 0, std::max(COLS - 1, 0));
      e.Mouse.Where.y = std::clamp(e.Mouse.Where.y, 0, std::max(LINES - 1, 0));
    }
}

void TNcursesDriver::Pump() {
  if (hungUp_ || suspended_) return;
  char buf[4096];
  for (int reads = 0; reads < 16 && queue_.size() < MaxQueuedEvents; ++reads) {
    const size_t n = ReadRaw(buf, sizeof buf);
    if (n == 0) break;
    decoded_.clear();
    Decode(std::string_view(buf, n));
    queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
  }
  decoded_.clear();
  decoder_.Expire(TicksMs(), decoded_);
  queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
}

size_t TNcursesDriver::DropTypedText() {
  const auto typed = [](const TEvent& e) { return e.What == evKeyDown && TypesCharacter(e.KeyDown); };
  size_t dropped = 0;
  while (!queue_.empty() && typed(queue_.front())) {
    queue_.pop_front();
    ++dropped;
  }
  if (!queue_.empty()) return dropped;
  // What the terminal has not handed over yet: each burst is read and its
  // characters dropped until another key or a pause ends the paste. Plain
  // ASCII between sequences is counted without being decoded, so megabytes
  // go in about the time the terminal takes to send them.
  std::vector<char> buf(64 * 1024);
  const uint64_t start = TicksMs();
  while (queue_.empty() && TicksMs() - start < kDropTimeMs) {
    const size_t n = ReadRaw(buf.data(), buf.size());
    if (n == 0) {
      if (hungUp_ || suspended_) break;
      struct pollfd p {
        STDIN_FILENO, POLLIN, 0
      };
      if (poll(&p, 1, kPasteGapMs) <= 0) break;
      continue;
    }
    for (size_t i = 0; i < n && queue_.empty();) {
      if (!decoder_.Waiting()) {
        const size_t from = i;
        while (i < n && static_cast<unsigned char>(buf[i]) >= 0x20 &&
               static_cast<unsigned char>(buf[i]) < 0x7F)
          ++i;
        dropped += i - from;
        if (i == n) break;
      }
      decoded_.clear();
      Decode(std::string_view(buf.data() + i, 1));
      ++i;
      auto rest = std::find_if_not(decoded_.begin(), decoded_.end(), typed);
      dropped += static_cast<size_t>(rest - decoded_.begin());
      queue_.insert(queue_.end(), rest, decoded_.end());
      if (!queue_.empty() && i < n) {
        // Another key ends the paste: the rest of the burst is input again.
        decoded_.clear();
        Decode(std::string_view(buf.data() + i, n - i));
        queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
      }
    }
  }
  decoded_.clear();
  return dropped;
}

void TNcursesDriver::WaitInput(int ms) {
  if (hungUp_ || suspended_) {
    poll(nullptr, 0, ms);
    return;
  }
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  poll(&p, 1, ms);  // a resize interrupts it
}

bool TNcursesDriver::PollEvent(TEvent& event, int timeoutMs) {
  const uint64_t deadline = TicksMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    bool resized = CheckResize();
    Pump();
    if (!queue_.empty()) {
      event = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (resized) return false;  // the framework lays out anew before waiting on
    uint64_t now = TicksMs();
    if (now >= deadline) return false;
    int wait = static_cast<int>(deadline - now);
    int esc = decoder_.MsUntilExpiry(now);
    if (esc >= 0) wait = std::min(wait, std::max(esc, 1));
    WaitInput(wait);
  }
}

bool TNcursesDriver::HasInput() {
  CheckResize();
  Pump();
  return !queue_.empty();
}

bool TNcursesDriver::TakeKey(uint16_t keyCode) {
  Pump();
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->What == evKeyDown && it->KeyDown.KeyCode == keyCode) {
      queue_.erase(it);
      return true;
    }
  return false;
}

void TNcursesDriver::Tone(int, int) {
  // The bell has one pitch and length; a burst of tones is one ring.
  uint64_t now = TicksMs();
  if (rang_ && now - lastBell_ < kBellGapMs) return;
  rang_ = true;
  lastBell_ = now;
  if (!suspended_) beep();
}

void TNcursesDriver::Suspend() {
  if (suspended_) return;
  WriteRaw(kMouseOff);
  WriteRaw(kMetaOff);
  curs_set(1);
  cursorShape_ = -1;
  endwin();
  suspended_ = true;
}

void TNcursesDriver::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  refresh();  // back into curses' modes
  keypad(stdscr, TRUE);
  // The size may have changed while the shell had the terminal.
  gResized = 1;
  CheckResize();
  clearok(curscr, TRUE);
  decoder_.Reset();
  WriteRaw(kMetaOn);
  WriteRaw(kMouseOn);
}

void TNcursesDriver::SetTallMode(bool tall) {
  if (suspended_) return;
  char req[32];
  std::snprintf(req, sizeof req, "\x1b[8;%d;%dt", tall ? 50 : 25, COLS);
  WriteRaw(req);
  // A terminal that honours the request resizes at once; one that does not
  // leaves us at the size we have.
  uint64_t until = TicksMs() + 300;
  while (!gResized && TicksMs() < until) poll(nullptr, 0, 10);
  CheckResize();
}

}  // namespace ui
