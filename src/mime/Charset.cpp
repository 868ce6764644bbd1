#include "mime/Charset.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "mime/GMimeUse.h"

namespace mime {
namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at p[i], or 0. In
// `prefix` the bytes from i that begin such a sequence (at least 1), so a
// sequence cut short counts as one bad character (Unicode's "maximal
// subpart").
size_t SequenceAt(const unsigned char* p, size_t n, size_t i, size_t* prefix = nullptr) {
  if (prefix) *prefix = 1;
  const unsigned char b = p[i];
  if (b < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  size_t k = 1;
  for (; k <= need && i + k < n; ++k) {
    const unsigned char c = p[i + k];
    if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) break;
  }
  if (k > need) return need + 1;
  if (prefix) *prefix = k;
  return 0;
}

// UTF-8 with every byte that is not part of a well-formed sequence turned
// into U+FFFD. The system converter lets some through (glibc takes F5..F7
// leads), so its output passes here too.
std::string WellFormed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size();) {
    size_t bad = 1;
    const size_t n = SequenceAt(p, bytes.size(), i, &bad);
    if (n == 0) {
      out += Replacement;
      i += bad;
    } else {
      out.append(bytes.data() + i, n);
      i += n;
    }
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '"') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool Among(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Charsets that claim no more than ASCII: 8-bit text under them is as
// good as undeclared.
bool IsAsciiName(std::string_view name) {
  return name.empty() || Among(name, {"us-ascii", "ascii", "ansi_x3.4-1968", "us", "iso646-us", "csascii",
                                      "iso-ir-6", "x-unknown", "unknown-8bit", "unknown"});
}

bool IsUtf8Name(std::string_view name) { return name == "utf-8" || name == "utf8"; }

bool IsLatin1Name(std::string_view name) {
  return Among(name, {"iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "latin1", "latin-1", "l1",
                      "iso-ir-100", "csisolatin1", "ibm819", "cp819"});
}

// Charsets in which an ASCII byte always stands for itself, so ASCII text
// needs no conversion. Not so in UTF-7, UTF-16 or the ISO-2022 family.
bool KeepsAscii(std::string_view name) {
  return IsAsciiName(name) || IsUtf8Name(name) || IsLatin1Name(name) || StartsWith(name, "iso-8859-") ||
         StartsWith(name, "iso8859-") || StartsWith(name, "windows-") || StartsWith(name, "cp125") ||
         StartsWith(name, "koi8");
}

// Runs the converter over all of `bytes`; what it cannot read becomes
// U+FFFD, one per byte it skips.
std::string Convert(iconv_t cd, std::string_view bytes) {
  std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
  size_t used = 0;
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  auto room = [&](size_t need) {
    if (out.size() - used < need) out.resize(out.size() * 2 + need);
  };
  while (true) {
    char* to = out.data() + used;
    size_t toLeft = out.size() - used;
    const size_t rc =
        inLeft > 0 ? iconv(cd, &in, &inLeft, &to, &toLeft) : iconv(cd, nullptr, nullptr, &to, &toLeft);
    const int err = errno;
    used = static_cast<size_t>(to - out.data());
    if (rc != static_cast<size_t>(-1)) {
      if (inLeft == 0 && in != nullptr) {
        in = nullptr;  // one more round puts a stateful charset back to its start
        continue;
      }
      break;
    }
    if (err == E2BIG) {
      room(64);
      continue;
    }
    room(Replacement.size());
    out.replace(used, Replacement.size(), Replacement);
    used += Replacement.size();
    if (err == EILSEQ && inLeft > 0) {
      ++in;
      --inLeft;
      continue;
    }
    // A sequence cut short at the end of the text (EINVAL), or a failure
    // the converter does not explain: the rest is lost as one character.
    if (in == nullptr) break;
    inLeft = 0;
  }
  out.resize(used);
  return out;
}

// Converts with the system converter under the name GMime knows the
// charset by; false when the converter does not know it.
bool ConvertFrom(std::string_view charset, std::string_view bytes, std::string& out) {
  detail::UseGMime();
  const std::string name(charset);
  const char* iconvName = g_mime_charset_iconv_name(name.c_str());
  if (!iconvName) return false;
  iconv_t cd = iconv_open("UTF-8", iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out = Convert(cd, bytes);
  iconv_close(cd);
  if (!IsUtf8(out)) out = WellFormed(out);
  return true;
}

std::string Undeclared(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string out;
  ConvertFrom("windows-1252", bytes, out);
  return out;
}

}  // namespace

bool IsAscii(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (p[i] >= 0x80) return false;
  return true;
}

bool IsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most text is mostly ASCII.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const size_t len = SequenceAt(p, n, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ToUtf8(std::string&& bytes, std::string_view charset) {
  const std::string name = Lower(charset);
  if ((IsAsciiName(name) || IsUtf8Name(name)) && IsUtf8(bytes)) return std::move(bytes);
  if (IsAscii(bytes) && KeepsAscii(name)) return std::move(bytes);
  return ToUtf8(std::string_view(bytes), charset);
}

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
  const std::string name = Lower(charset);
  if (IsAscii(bytes) && KeepsAscii(name)) return std::string(bytes);
  if (IsAsciiName(name)) return Undeclared(bytes);
  if (IsUtf8Name(name)) return IsUtf8(bytes) ? std::string(bytes) : WellFormed(bytes);
  std::string out;
  if (ConvertFrom(IsLatin1Name(name) ? "windows-1252" : std::string_view(name), bytes, out)) return out;
  return Undeclared(bytes);
}

}  // namespace mime
