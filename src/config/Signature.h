#pragma once
#include <array>
#include <string>
#include <string_view>

namespace config {

inline constexpr const char* SignatureFileName = "RAVLOK.SIG";
inline constexpr int MaxSignatureLines = 10;
inline constexpr std::size_t MaxSignatureWidth = 80;

// The signature appended to posted and mailed articles: Lines[0] to
// Lines[Count - 1]; Count 0 means none.
struct TSignature {
  std::array<std::string, MaxSignatureLines> Lines;
  int Count = 0;
};

// The signature a file's bytes give: at most 10 lines, each cut to 80
// characters; a line ends with CR LF, LF or CR; Ctrl-Z ends the file.
TSignature ParseSignature(std::string_view bytes);

// The most of the signature file that is read: ten lines of 80 characters
// need far less, and a file of any size (or a link to an endless device)
// must not hold up the start.
inline constexpr std::size_t MaxSignatureFileBytes = 8192;

// Reads the signature file (RAVLOK.SIG in the current directory), its first
// MaxSignatureFileBytes bytes at most. A missing or unreadable file gives no
// signature, silently; so does a name that is not a regular file (a pipe, a
// device), and then *refused, when given, gets the text for the error box.
TSignature ReadSignatureFile(const char* path = SignatureFileName, std::string* refused = nullptr);

}  // namespace config
