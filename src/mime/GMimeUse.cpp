/*
 * Gives the mail code its GMime start-up, shared parser options and memory streams; the helpers
 * that create GMime objects call UseGMime first, so their callers need no set-up order.
 */
#include "mime/GMimeUse.h"

#include <mutex>

namespace mime::detail {

void UseGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

GMimeParserOptions* ParserOptions() {
  UseGMime();
  // Built on the first call and kept from then on, so callers must not free it.
  static GMimeParserOptions* options = [] {
    GMimeParserOptions* o = g_mime_parser_options_new();
    const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
    return o;
  }();
  return options;
}

TGObject<GMimeStream> StreamOf(std::string_view bytes) {
  UseGMime();
  return TGObject<GMimeStream>(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
}

std::string BytesOf(GMimeStream* stream) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  if (!array || array->len == 0) return {};
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

}  // namespace mime::detail
