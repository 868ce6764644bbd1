#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/StoreStatus.h"

namespace config {

inline constexpr const char* ParamFileName = "RAVLOK.PRM";
// Exit code when RAVLOK.PRM belongs to another release of the program.
inline constexpr int ForeignParamsExitCode = 10;

// A string field of at most N characters, stored as a length byte and N
// character bytes; the bytes after the text carry no meaning.
template <std::size_t N>
struct TParamString {
  std::uint8_t Length;
  char Chars[N];

  static constexpr std::size_t MaxLength = N;
  // The text, never longer than N whatever the length byte says.
  std::string Text() const { return std::string(Chars, Length < N ? Length : N); }
  // Stores at most N characters; the rest of the field is cleared.
  void Set(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    Length = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < N; ++i) Chars[i] = i < n ? text[i] : '\0';
  }
  bool Empty() const { return Length == 0; }
};

// A 16-bit little-endian word at any offset.
struct TParamWord {
  std::uint8_t Bytes[2];

  std::uint16_t Get() const { return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8)); }
  void Set(std::uint16_t v) {
    Bytes[0] = static_cast<std::uint8_t>(v & 0xFF);
    Bytes[1] = static_cast<std::uint8_t>(v >> 8);
  }
};

// SortOrder: the article list by number, by subject thread, or as reply
// trees by References. Files written before the third order hold only 0
// and 1; any value other than 0 and 2 means by subject thread.
inline constexpr std::uint16_t SortOrderNumber = 0;
inline constexpr std::uint16_t SortOrderThread = 1;
inline constexpr std::uint16_t SortOrderReferences = 2;

// Bit 0 of StartupOptions: "Connect Session at Startup".
inline constexpr std::uint16_t soConnectAtStartup = 0x0001;

// The parameter record, byte for byte as RAVLOK.PRM holds it. Every member
// is made of bytes, so there is no padding and the record can be read and
// written as one block. The dialogs transfer the block from UserName to
// NewsServer and the block from ListStyle to StartupOptions.
struct TNewsParams {
  char Signature[6];
  std::uint8_t VersionBytes[2];
  TParamString<40> UserName;
  TParamString<40> Organization;
  TParamString<64> MailUser;
  TParamString<64> MailHost;
  TParamString<3> TimeZone;
  TParamString<64> NewsServer;
  TParamWord ListStyle;    // 0 subject only, 1 name and subject
  TParamWord SortOrder;    // SortOrderNumber, SortOrderThread or SortOrderReferences
  TParamWord ScreenLines;  // 0 for 25 lines, 1 for 43/50 lines
  TParamString<5> MaxArticles;
  TParamWord StartupOptions;
  std::uint8_t Reserved[721];

  std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(this); }
  const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(this); }
  std::uint8_t* SessionBlock() { return reinterpret_cast<std::uint8_t*>(&UserName); }
  std::uint8_t* PreferencesBlock() { return reinterpret_cast<std::uint8_t*>(&ListStyle); }
};

static_assert(std::is_standard_layout_v<TNewsParams> && std::is_trivially_copyable_v<TNewsParams>);
static_assert(sizeof(TNewsParams) == 1024);
static_assert(offsetof(TNewsParams, VersionBytes) == 6);
static_assert(offsetof(TNewsParams, UserName) == 8);
static_assert(offsetof(TNewsParams, Organization) == 49);
static_assert(offsetof(TNewsParams, MailUser) == 90);
static_assert(offsetof(TNewsParams, MailHost) == 155);
static_assert(offsetof(TNewsParams, TimeZone) == 220);
static_assert(offsetof(TNewsParams, NewsServer) == 224);
static_assert(offsetof(TNewsParams, ListStyle) == 289);
static_assert(offsetof(TNewsParams, SortOrder) == 291);
static_assert(offsetof(TNewsParams, ScreenLines) == 293);
static_assert(offsetof(TNewsParams, MaxArticles) == 295);
static_assert(offsetof(TNewsParams, StartupOptions) == 301);
static_assert(offsetof(TNewsParams, Reserved) == 303);

// Sizes of the two blocks the dialogs transfer.
inline constexpr std::size_t SessionBlockSize =
    offsetof(TNewsParams, ListStyle) - offsetof(TNewsParams, UserName);
inline constexpr std::size_t PreferencesBlockSize =
    offsetof(TNewsParams, Reserved) - offsetof(TNewsParams, ListStyle);

// An all-zero record.
TNewsParams ZeroParams();
// A new record: required fields empty, MaxArticles "0", signature and
// version bytes set, the rest zero.
TNewsParams NewParams();

// All six required fields are filled.
bool IsSetupComplete(const TNewsParams& params);

// MaxArticlesLimit when the list has no limit.
inline constexpr int NoArticleLimit = std::numeric_limits<int32_t>::max();

// The largest number of articles to list: MaxArticles read as a signed
// decimal number (a negative one lists none), NoArticleLimit when it is
// empty, not a number or 0. The memory rule still stops a list that would
// not fit.
int MaxArticlesLimit(const TNewsParams& params);

struct TLoadParamsResult {
  enum TOutcome { Loaded, NewRecord, Unreadable, ForeignSignature };
  TOutcome Outcome = NewRecord;
  // For ForeignSignature: the lines to print once the screen is shut down,
  // and the code to end the program with. For Unreadable: the text of the
  // error box (the file, the reason, and that accepting a dialog replaces
  // the file).
  std::string Message;
  int ExitCode = 0;
};

// Fills params from RAVLOK.PRM in the current directory. A missing or too
// long file gives a new record and leaves the file alone (NewRecord); a
// file that is there but cannot be read (permission denied, an I/O error,
// not a regular file) gives a new record too, with Unreadable so that the
// user is told before a dialog replaces the file; a file that does not begin
// with the signature gives ForeignSignature. Never ends the program itself.
TLoadParamsResult LoadParams(TNewsParams& params);

// Writes the whole record to RAVLOK.PRM, replacing the old file only once
// the new one is safely on disk. On failure the old file stays as it was.
TStoreStatus SaveParams(const TNewsParams& params);

// The three lines printed for a foreign RAVLOK.PRM, each ended by '\n'.
extern const char* const ForeignParamsMessage;

}  // namespace config
