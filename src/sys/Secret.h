#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Passwords and the lines that carry them live in memory of their own:
// a page kept out of core files and, where the system allows it, out of
// swap, wiped whenever the text changes or goes. Nothing here copies a
// secret into a std::string.
namespace sys {

class TSecret {
 public:
  // The longest text a secret holds; longer text is cut.
  static constexpr size_t Capacity = 1024;

  TSecret() = default;
  explicit TSecret(std::string_view text) { Assign(text); }
  ~TSecret();
  TSecret(TSecret&& other) noexcept;
  TSecret& operator=(TSecret&& other) noexcept;
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;

  // Replaces the text (the old one is wiped first). False when no memory
  // for a secret could be had; the secret is then empty.
  bool Assign(std::string_view text);
  // Appends text, cut at Capacity.
  bool Append(std::string_view text);
  // Wipes the text; the memory stays for the next Assign.
  void Clear();

  std::string_view View() const { return {page_ ? page_ : "", length_}; }
  size_t Size() const { return length_; }
  bool Empty() const { return length_ == 0; }

 private:
  bool Reserve();

  char* page_ = nullptr;
  size_t length_ = 0;
};

// Overwrites Size bytes at Data with zeros in a way the compiler may not
// leave out.
void Wipe(void* data, size_t size);
// Overwrites all of Text's storage (its whole capacity) and empties it.
void Wipe(std::string& text);

}  // namespace sys
