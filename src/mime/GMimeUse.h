#pragma once
// For this folder's own sources only: the one place that includes GMime.
#include <gmime/gmime.h>

#include <memory>
#include <string>
#include <string_view>

namespace mime::detail {

// Initialises GMime once for the whole program.
void UseGMime();

// The options every header decoding uses: raw 8-bit header text that is
// not UTF-8 is read as Windows-1252.
GMimeParserOptions* ParserOptions();

struct TGFree {
  void operator()(void* p) const { g_free(p); }
};
struct TGUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
// Owners of what GMime hands back: strings to g_free, objects to unref.
using TGString = std::unique_ptr<char, TGFree>;
template <typename T>
using TGObject = std::unique_ptr<T, TGUnref>;

// A memory stream holding a copy of bytes.
TGObject<GMimeStream> StreamOf(std::string_view bytes);
// The bytes a memory stream holds.
std::string BytesOf(GMimeStream* stream);

}  // namespace mime::detail
