#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace news {

// A string held in one pointer: a heap block of its length and its bytes,
// nothing for an empty one (no terminating NUL). A listed article keeps six of these, and a
// group of 100,000 articles would spend 14 MB on the 32 bytes a
// std::string takes before its text. Read as a std::string_view; written
// by assignment; converted to std::string where one is wanted.
//
// A text may also be lodged in storage its owner laid out for several (the
// article record keeps its six behind itself in one allocation): it reads
// the bytes there and never frees them. Setting it again gives it a block
// of its own, and so does a copy or a move of it, so no text outlives the
// bytes it reads.
class TPackedText {
 public:
  TPackedText() = default;
  explicit TPackedText(std::string_view Text) { Assign(Text); }
  TPackedText(const TPackedText& Other) { Assign(Other.View()); }
  TPackedText(TPackedText&& Other) { *this = std::move(Other); }
  ~TPackedText() { Release(); }

  TPackedText& operator=(const TPackedText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  TPackedText& operator=(TPackedText&& Other) {
    if (this == &Other) return *this;
    if (Other.Lodged()) {
      Assign(Other.View());
    } else {
      Release();
      Word = Other.Word;
    }
    Other.Word = 0;
    return *this;
  }
  TPackedText& operator=(std::string_view Text) {
    Assign(Text);
    return *this;
  }
  TPackedText& operator=(const std::string& Text) { return *this = std::string_view(Text); }
  TPackedText& operator=(const char* Text) { return *this = std::string_view(Text); }
  // The pieces one after another, in one allocation and no copy besides.
  void AssignJoined(std::initializer_list<std::string_view> Pieces) { AssignJoined(Span(Pieces)); }
  void AssignJoined(std::span<const std::string_view> Pieces) {
    const size_t N = JoinedSize(Pieces);
    char* Fresh = N ? new char[HeaderOf(N) + N] : nullptr;
    if (Fresh) Write(Fresh, N, Pieces);
    Release();
    Word = reinterpret_cast<std::uintptr_t>(Fresh);
  }

  // The bytes LodgeAt writes for these pieces joined: always even, so that
  // the next text lodged right behind is at an even address too.
  static size_t LodgingFor(std::initializer_list<std::string_view> Pieces) {
    return LodgingFor(Span(Pieces));
  }
  static size_t LodgingFor(std::span<const std::string_view> Pieces) {
    const size_t N = JoinedSize(Pieces);
    return N ? (HeaderOf(N) + N + 1) & ~size_t{1} : 0;
  }
  // Writes the pieces joined at At and makes this text read them there.
  // At is even and has LodgingFor(Pieces) bytes that stay put and outlive
  // this text; the caller owns them. Returns where the next text may go.
  char* LodgeAt(char* At, std::initializer_list<std::string_view> Pieces) {
    return LodgeAt(At, Span(Pieces));
  }
  char* LodgeAt(char* At, std::span<const std::string_view> Pieces) {
    const size_t N = JoinedSize(Pieces);
    if (N) Write(At, N, Pieces);
    Release();
    Word = N ? reinterpret_cast<std::uintptr_t>(At) | LodgedBit : 0;
    return At + LodgingFor(Pieces);
  }

  std::string_view View() const {
    return Word ? std::string_view(Block() + Header(), Length()) : std::string_view();
  }
  operator std::string_view() const { return View(); }
  operator std::string() const { return std::string(View()); }
  std::string str() const { return std::string(View()); }

  size_t size() const { return Word ? Length() : 0; }
  size_t length() const { return size(); }
  bool empty() const { return Word == 0; }
  const char* data() const { return Word ? Block() + Header() : ""; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  char front() const { return *data(); }
  char back() const { return data()[size() - 1]; }
  char operator[](size_t I) const { return data()[I]; }
  // Changes one byte in place (the read mark); I must be below size().
  void SetAt(size_t I, char C) { Block()[Header() + I] = C; }

  size_t find(char C, size_t From = 0) const { return View().find(C, From); }
  size_t find(std::string_view S, size_t From = 0) const { return View().find(S, From); }
  size_t rfind(char C, size_t From = std::string_view::npos) const { return View().rfind(C, From); }
  size_t find_first_of(std::string_view S, size_t From = 0) const { return View().find_first_of(S, From); }
  std::string substr(size_t From, size_t Count = std::string_view::npos) const {
    return std::string(View().substr(From, Count));
  }
  int compare(std::string_view S) const { return View().compare(S); }

  friend bool operator==(const TPackedText& A, std::string_view B) { return A.View() == B; }
  friend bool operator==(const TPackedText& A, const TPackedText& B) { return A.View() == B.View(); }
  friend bool operator==(const TPackedText& A, const std::string& B) {
    return A.View() == std::string_view(B);
  }
  friend bool operator==(const TPackedText& A, const char* B) { return A.View() == std::string_view(B); }
  friend bool operator<(const TPackedText& A, const TPackedText& B) { return A.View() < B.View(); }
  friend std::string operator+(const std::string& A, const TPackedText& B) {
    std::string R;
    R.reserve(A.size() + B.size());
    R += A;
    R += B.View();
    return R;
  }
  friend std::string operator+(std::string&& A, const TPackedText& B) { return std::move(A += B.View()); }
  friend std::string operator+(const char* A, const TPackedText& B) { return std::string(A) + B; }
  friend std::string operator+(const TPackedText& A, std::string_view B) {
    std::string R;
    R.reserve(A.size() + B.size());
    R += A.View();
    R += B;
    return R;
  }
  friend std::string operator+(const TPackedText& A, const std::string& B) { return A + std::string_view(B); }
  friend std::string operator+(const TPackedText& A, const char* B) { return A + std::string_view(B); }
  friend std::ostream& operator<<(std::ostream& Out, const TPackedText& T) { return Out << T.View(); }

 private:
  // A length below 255 is its block's first byte; a longer one follows a
  // byte of 255 in four bytes.
  static constexpr unsigned char Long = 255;
  static constexpr size_t LongHeader = 1 + sizeof(uint32_t);
  // Marks a lodged text in the address's lowest bit: a lodged one starts
  // at an even address, and a block of its own comes from new, aligned.
  static constexpr std::uintptr_t LodgedBit = 1;
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 2);

  char* Block() const { return reinterpret_cast<char*>(Word & ~LodgedBit); }
  bool Lodged() const { return (Word & LodgedBit) != 0; }
  void Release() {
    if (Word != 0 && !Lodged()) delete[] Block();
  }
  size_t Header() const { return static_cast<unsigned char>(Block()[0]) == Long ? LongHeader : 1; }
  size_t Length() const {
    const char* B = Block();
    if (static_cast<unsigned char>(B[0]) != Long) return static_cast<unsigned char>(B[0]);
    uint32_t N;
    std::memcpy(&N, B + 1, sizeof N);
    return N;
  }
  static size_t HeaderOf(size_t N) { return N < Long ? 1 : LongHeader; }
  static std::span<const std::string_view> Span(std::initializer_list<std::string_view> Pieces) {
    return {Pieces.begin(), Pieces.size()};
  }
  static size_t JoinedSize(std::span<const std::string_view> Pieces) {
    size_t N = 0;
    for (std::string_view P : Pieces) N += P.size();
    return std::min<size_t>(N, UINT32_MAX);
  }
  // The length N (the pieces' joined size, cut to what a length holds) and
  // the pieces' bytes up to it, at To.
  static void Write(char* To, size_t N, std::span<const std::string_view> Pieces) {
    const auto Size = static_cast<uint32_t>(N);
    if (Size < Long) {
      To[0] = static_cast<char>(Size);
    } else {
      To[0] = static_cast<char>(Long);
      std::memcpy(To + 1, &Size, sizeof Size);
    }
    char* At = To + HeaderOf(N);
    for (std::string_view P : Pieces) {
      const size_t Take = std::min(P.size(), N);
      if (Take) std::memcpy(At, P.data(), Take);
      At += Take;
      N -= Take;
    }
  }
  void Assign(std::string_view Text) {
    Text = Text.substr(0, UINT32_MAX);
    char* Fresh = Text.empty() ? nullptr : new char[HeaderOf(Text.size()) + Text.size()];
    if (Fresh) Write(Fresh, Text.size(), {&Text, 1});
    Release();
    Word = reinterpret_cast<std::uintptr_t>(Fresh);
  }

  std::uintptr_t Word = 0;
};

}  // namespace news
