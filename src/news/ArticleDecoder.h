#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "mime/Body.h"

// An article's text, as it comes off the connection, turned into what the
// article window shows.
namespace news {

// Under a UTF-8 locale (ui::Utf8Text when made) the header lines that hold
// encoded words or 8-bit text are shown unfolded and decoded, and the body
// is converted to UTF-8: line by line from its declared charset when it
// has no transfer encoding (undeclared 8-bit lines that are not UTF-8 are
// Windows-1252), or decoded whole (quoted-printable, base64, multipart)
// when the article has ended. A plain 7-bit article comes out byte for
// byte as it went in, and under any other locale every article does.
//
// Text comes out in the editor's form, CR LF after each line, in pieces
// of at most one line.
class TArticleDecoder {
 public:
  TArticleDecoder();

  // A piece of the wire: a whole line, or part of a line longer than the
  // line reader hands over at once (cut: no line end came with it);
  // lineStart says it begins a line. The dot-stuffing is undone already.
  void Add(std::string_view piece, bool lineStart, bool cut);
  // The article has ended (also when it was cut short): what is held back
  // comes out.
  void Finish();
  // Takes out the next piece of editor text; false when none is ready.
  bool Take(std::string& text);
  // The same, added to the end of text.
  bool TakeInto(std::string& text);

  // While set, pieces that would be queued for Take are added to the end
  // of text instead, and where each one ends is noted in ends; set it only
  // when nothing is left to take.
  void SetSink(std::string* text, std::vector<size_t>* ends) {
    sinkText_ = text;
    sinkEnds_ = ends;
  }

  // The most of a body held for decoding whole, and of one line or header
  // field held to be converted whole; past them the rest goes on as it is.
  static constexpr size_t MaxHeldBody = 16u << 20;
  static constexpr size_t MaxHeldLine = 64u << 10;

 private:
  enum class TPart { Header, Body };
  // A line (whole: it ended on the wire), or a piece of one too long to
  // hold.
  void AddLine(std::string_view line, bool whole);
  void HeaderLine(std::string_view line);
  void FlushField();
  void Hold(std::string_view bytes);
  // Queues a piece of editor text (the two parts joined).
  void Out(std::string_view text, std::string_view more = {});

  const bool decode_;
  TPart part_ = TPart::Header;
  // The line being joined from its pieces.
  std::string line_;
  bool joining_ = false;
  // The header field read so far: its lines as they came.
  std::string field_;
  bool longHeader_ = false;  // pieces of a header line too long to hold go on
  mime::TBodyHeaders mime_;
  // How the body goes: line by line, or held whole for the decoding.
  bool held_ = false;
  std::string charset_;
  std::string body_;
  size_t bodyDropped_ = 0;
  // The body as decoded, going out a line at a time.
  std::string decoded_;
  size_t decodedAt_ = 0;
  // The pieces ready to be taken: their text one after the other, and
  // where each ends, so that no piece needs a string of its own.
  std::string ready_;
  std::deque<size_t> readyEnds_;
  size_t readyTaken_ = 0;
  std::string* sinkText_ = nullptr;
  std::vector<size_t>* sinkEnds_ = nullptr;
};

}  // namespace news
