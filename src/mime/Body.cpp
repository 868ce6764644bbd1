/*
 * Turns a raw message body into UTF-8 text with LF line ends, guided by two MIME header values.
 * DecodeBody converts a body without headers directly, undoes a text type straight from its bytes,
 * and has GMime parse anything else into a tree. From that tree one leaf is shown as text and the
 * others become one-line summaries. The header parsing is shared with IsLineByLine and Charset,
 * and it also readies GMime for the calls that follow.
 */
#include "mime/Body.h"

#include <cstdio>
#include <vector>

#include "mime/Charset.h"
#include "mime/GMimeUse.h"
#include "mime/HeaderWords.h"

namespace mime {
namespace {

using detail::TGObject;
using detail::TGString;

// After ParseHeaders, Type is never null, so callers use it unchecked.
struct TContent {
  TGObject<GMimeContentType> Type;
  GMimeContentEncoding Encoding = GMIME_CONTENT_ENCODING_DEFAULT;
};

TContent ParseHeaders(const TBodyHeaders& headers) {
  detail::UseGMime();
  TContent c;
  if (!headers.ContentType.empty())
    c.Type.reset(g_mime_content_type_parse(detail::ParserOptions(), headers.ContentType.c_str()));
  // Both a missing and an unparsable Content-Type end up here as text/plain.
  if (!c.Type) c.Type.reset(g_mime_content_type_new("text", "plain"));
  if (!headers.TransferEncoding.empty())
    c.Encoding = g_mime_content_encoding_from_string(headers.TransferEncoding.c_str());
  return c;
}

// An encoding name GMime does not know is read as DEFAULT, so such a body passes through
// unchanged.
bool NeedsNoDecoding(GMimeContentEncoding encoding) {
  return encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
         encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY;
}

// Only CR LF pairs change; a lone CR stays. For "a\r\nb" the pair is at 1, "a" is copied, and
// copying resumes at 2 with the LF, giving "a\nb".
std::string WithLfEnds(std::string text) {
  size_t at = text.find("\r\n");
  if (at == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (; at != std::string::npos; at = text.find("\r\n", from)) {
    out.append(text, from, at - from);
    from = at + 1;  // the LF stays
  }
  out.append(text, from, std::string::npos);
  return out;
}

// Folded header values and file names must not break the line they are put into: a line end inside
// a value could start a new header or end the header block in DecodeBody.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text;
}

std::string CharsetOf(GMimeObject* object) {
  const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
  return charset ? charset : "";
}

// The content of a part with its transfer encoding undone.
std::string DecodedContent(GMimePart* part) {
  // The content still belongs to the part, so unlike the stream below it gets no owning wrapper.
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  TGObject<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, out.get());
  return detail::BytesOf(out.get());
}

// Measures by writing to a stream that discards the bytes, so a large attachment is not held in
// memory a second time. A failed write or a part without content counts as 0.
uint64_t DecodedSize(GMimeObject* object) {
  TGObject<GMimeStream> sink(g_mime_stream_null_new());
  ssize_t n = -1;
  if (GMIME_IS_PART(object)) {
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
    if (content) n = g_mime_data_wrapper_write_to_stream(content, sink.get());
  } else {
    n = g_mime_object_write_content_to_stream(object, nullptr, sink.get());
  }
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// Object is borrowed from the parsed tree, so the root must outlive the leaves.
struct TLeaf {
  GMimeObject* Object;
  std::string Path;
};

// Walks depth first and numbers parts from 1 at each level. A multipart holding a text and a
// nested multipart of two parts gives "1", "2.1" and "2.2"; a root that is no multipart gives "1".
// A multipart without parts adds nothing.
void CollectLeaves(GMimeObject* object, const std::string& path, std::vector<TLeaf>& leaves) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i + 1);
      CollectLeaves(g_mime_multipart_get_part(multipart, i), path.empty() ? n : path + "." + n, leaves);
    }
    return;
  }
  leaves.push_back({object, path.empty() ? "1" : path});
}

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  return ct && g_mime_content_type_is_type(ct, type, subtype);
}

bool IsAttachment(GMimeObject* object) {
  GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
  return d && g_mime_content_disposition_is_attachment(d);
}

// The part shown as text: the first text/plain part that is not an
// attachment, else the first text/plain, else the first text part.
int ShownLeaf(const std::vector<TLeaf>& leaves) {
  // Gives the index of the first match or -1. Leaves that are not a GMimePart, such as an enclosed
  // message, are passed over, because ShownText casts its object to one.
  auto first = [&](auto&& wanted) {
    for (size_t i = 0; i < leaves.size(); ++i)
      if (GMIME_IS_PART(leaves[i].Object) && wanted(leaves[i].Object)) return static_cast<int>(i);
    return -1;
  };
  int shown = first([](GMimeObject* o) { return IsType(o, "text", "plain") && !IsAttachment(o); });
  if (shown < 0) shown = first([](GMimeObject* o) { return IsType(o, "text", "plain"); });
  if (shown < 0) shown = first([](GMimeObject* o) { return IsType(o, "text", "*"); });
  return shown;
}

std::string PartLine(const TLeaf& leaf) {
  std::string line = "[part " + leaf.Path + ": ";
  GMimeContentType* ct = g_mime_object_get_content_type(leaf.Object);
  // GMime allocates this string for the caller, so the wrapper has to free it.
  TGString type(ct ? g_mime_content_type_get_mime_type(ct) : nullptr);
  line += OneLine(ToUtf8(type ? type.get() : "application/octet-stream"));
  if (GMIME_IS_PART(leaf.Object)) {
    const char* name = g_mime_part_get_filename(GMIME_PART(leaf.Object));
    if (name && *name) line += ", " + OneLine(DecodeHeader(name));
  }
  line += ", " + SizeText(DecodedSize(leaf.Object)) + "]";
  return line;
}

// A single text part: its transfer encoding undone by GMime's decoder
// straight from the body, without the parser's copies.
std::string Undone(GMimeContentEncoding encoding, std::string_view body) {
  GMimeEncoding state;
  g_mime_encoding_init_decode(&state, encoding);
  // The buffer starts at GMime's upper bound for the decoded length, and is then cut to the number
  // of bytes flush reports as written.
  std::string out(g_mime_encoding_outlen(&state, body.size()), '\0');
  out.resize(g_mime_encoding_flush(&state, body.data(), body.size(), out.data()));
  return out;
}

std::string ShownText(GMimeObject* object) {
  return WithLfEnds(ToUtf8(DecodedContent(GMIME_PART(object)), CharsetOf(object)));
}

}  // namespace

// True when the body can be converted one line at a time: text/plain with 8bit qualifies, while
// base64 text or a multipart has to be decoded as a whole.
bool IsLineByLine(const TBodyHeaders& headers) {
  if (headers.ContentType.empty() && headers.TransferEncoding.empty()) return true;
  TContent c = ParseHeaders(headers);
  return NeedsNoDecoding(c.Encoding) && g_mime_content_type_is_type(c.Type.get(), "text", "*");
}

std::string Charset(const TBodyHeaders& headers) {
  if (headers.ContentType.empty()) return {};
  TContent c = ParseHeaders(headers);
  const char* charset = g_mime_content_type_get_parameter(c.Type.get(), "charset");
  // The parameter belongs to c, so it is copied into the result before c is destroyed.
  return charset ? charset : "";
}

// KB are rounded to the nearest whole number: 1536 bytes give (1536 + 512) / 1024 = 2, so "2 KB".
// From 1 MB up one decimal is kept, so 1572864 bytes read "1.5 MB".
std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string DecodeBody(const TBodyHeaders& headers, std::string_view body) {
  if (headers.ContentType.empty() && headers.TransferEncoding.empty()) return WithLfEnds(ToUtf8(body));
  const TContent content = ParseHeaders(headers);
  const char* charset = g_mime_content_type_get_parameter(content.Type.get(), "charset");
  if (g_mime_content_type_is_type(content.Type.get(), "text", "*")) {
    if (NeedsNoDecoding(content.Encoding)) return WithLfEnds(ToUtf8(body, charset ? charset : ""));
    return WithLfEnds(ToUtf8(Undone(content.Encoding, body), std::string_view(charset ? charset : "")));
  }

  // The parser expects a complete entity, so the header lines and the blank line that ends them
  // are put back in front of the body.
  std::string entity;
  if (!headers.ContentType.empty()) entity += "Content-Type: " + OneLine(headers.ContentType) + "\n";
  if (!headers.TransferEncoding.empty())
    entity += "Content-Transfer-Encoding: " + OneLine(headers.TransferEncoding) + "\n";
  entity += "\n";
  entity += body;
  TGObject<GMimeStream> stream = detail::StreamOf(entity);
  TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  TGObject<GMimeObject> root(g_mime_parser_construct_part(parser.get(), detail::ParserOptions()));
  if (!root) return WithLfEnds(ToUtf8(body));

  std::vector<TLeaf> leaves;
  CollectLeaves(root.get(), "", leaves);
  // A multipart whose boundary matches nothing: its parts are lost, the
  // text is not.
  if (leaves.empty()) return WithLfEnds(ToUtf8(body));

  const int shown = ShownLeaf(leaves);
  std::string out;
  if (shown >= 0) {
    out = ShownText(leaves[static_cast<size_t>(shown)].Object);
    // The summaries must start on a line of their own.
    if (!out.empty() && out.back() != '\n') out += '\n';
  }
  // A blank line parts the text from the summaries, once and only if there is text. With "hi"
  // shown and a 2048-byte image as second part, the result is "hi\n\n[part 2: image/png, a.png, 2
  // KB]\n".
  bool first = true;
  for (size_t i = 0; i < leaves.size(); ++i) {
    // With no text part shown is -1, which matches no index, so every leaf gets a summary.
    if (static_cast<int>(i) == shown) continue;
    if (first && !out.empty()) out += '\n';
    first = false;
    out += PartLine(leaves[i]) + "\n";
  }
  return out;
}

}  // namespace mime
