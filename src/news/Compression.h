#pragma once

// Compressing the news conversation (RFC 8054, COMPRESS DEFLATE).
namespace news {

struct TNewsState;

// Asks the server to compress the rest of the conversation, once per
// connection, when RAVLOK.INI's `compression` is on, the capabilities
// offer COMPRESS DEFLATE and no password can follow on this connection (it
// is logged in, or the server takes no AUTHINFO USER): a secret must never
// go through the compressor. Meant for the end of a connect, after TLS and
// the login. On 206 the terse log says "--- Compression on (DEFLATE)";
// any other answer leaves the connection as it was, with one line in the
// verbose log. False when the connection cannot go on: COMPRESS got no
// answer (the server may yet start compressing), or the streams could not
// be set up after 206; the log says so.
bool StartCompression(TNewsState& state);

// The terse log line of a compressed connection about to close: the bytes
// received on the wire and after inflating. Nothing for a connection that
// was not compressed.
void LogCompressedBytes(TNewsState& state);

}  // namespace news
