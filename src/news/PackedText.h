#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace news {

// A string held in one pointer: a heap block of its length and its bytes,
// nothing for an empty one (no terminating NUL). A listed article keeps six of these, and a
// group of 100,000 articles would spend 14 MB on the 32 bytes a
// std::string takes before its text. Read as a std::string_view; written
// by assignment; converted to std::string where one is wanted.
class TPackedText {
 public:
  TPackedText() = default;
  explicit TPackedText(std::string_view Text) { Assign(Text); }
  TPackedText(const TPackedText& Other) { Assign(Other.View()); }
  TPackedText(TPackedText&& Other) noexcept : Block(Other.Block) { Other.Block = nullptr; }
  ~TPackedText() { delete[] Block; }

  TPackedText& operator=(const TPackedText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  TPackedText& operator=(TPackedText&& Other) noexcept {
    if (this != &Other) {
      delete[] Block;
      Block = Other.Block;
      Other.Block = nullptr;
    }
    return *this;
  }
  TPackedText& operator=(std::string_view Text) {
    Assign(Text);
    return *this;
  }
  TPackedText& operator=(const std::string& Text) { return *this = std::string_view(Text); }
  TPackedText& operator=(const char* Text) { return *this = std::string_view(Text); }
  // The pieces one after another, in one allocation and no copy besides.
  void AssignJoined(std::initializer_list<std::string_view> Pieces) {
    size_t N = 0;
    for (std::string_view P : Pieces) N += P.size();
    N = std::min<size_t>(N, UINT32_MAX);
    char* Fresh = Make(N);
    char* At = Fresh ? Fresh + HeaderOf(N) : nullptr;
    for (std::string_view P : Pieces) {
      const size_t Take = std::min(P.size(), N);
      if (Take) std::memcpy(At, P.data(), Take);
      At += Take;
      N -= Take;
    }
    delete[] Block;
    Block = Fresh;
  }

  std::string_view View() const {
    return Block ? std::string_view(Block + Header(), Length()) : std::string_view();
  }
  operator std::string_view() const { return View(); }
  operator std::string() const { return std::string(View()); }
  std::string str() const { return std::string(View()); }

  size_t size() const { return Block ? Length() : 0; }
  size_t length() const { return size(); }
  bool empty() const { return Block == nullptr; }
  const char* data() const { return Block ? Block + Header() : ""; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  char front() const { return *data(); }
  char back() const { return data()[size() - 1]; }
  char operator[](size_t I) const { return data()[I]; }
  // Changes one byte in place (the read mark); I must be below size().
  void SetAt(size_t I, char C) { Block[Header() + I] = C; }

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
  size_t Header() const { return static_cast<unsigned char>(Block[0]) == Long ? LongHeader : 1; }
  size_t Length() const {
    if (static_cast<unsigned char>(Block[0]) != Long) return static_cast<unsigned char>(Block[0]);
    uint32_t N;
    std::memcpy(&N, Block + 1, sizeof N);
    return N;
  }
  static size_t HeaderOf(size_t N) { return N < Long ? 1 : LongHeader; }
  // A block for N bytes with its length written; null for none.
  static char* Make(size_t N) {
    if (N == 0) return nullptr;
    const uint32_t Size = static_cast<uint32_t>(std::min<size_t>(N, UINT32_MAX));
    char* Fresh = new char[HeaderOf(Size) + Size];
    if (Size < Long) {
      Fresh[0] = static_cast<char>(Size);
    } else {
      Fresh[0] = static_cast<char>(Long);
      std::memcpy(Fresh + 1, &Size, sizeof Size);
    }
    return Fresh;
  }
  void Assign(std::string_view Text) {
    Text = Text.substr(0, UINT32_MAX);
    char* Fresh = Make(Text.size());
    if (Fresh) std::memcpy(Fresh + HeaderOf(Text.size()), Text.data(), Text.size());
    delete[] Block;
    Block = Fresh;
  }

  char* Block = nullptr;
};

}  // namespace news
