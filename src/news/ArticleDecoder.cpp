#include "news/ArticleDecoder.h"

#include "mime/Charset.h"
#include "mime/HeaderWords.h"
#include "news/HeaderText.h"
#include "sys/MemoryBudget.h"
#include "ui/core/TextCells.h"

namespace news {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool NameIs(std::string_view field, std::string_view name) {
  if (field.size() <= name.size() || field[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = field[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

// RFC 5322 2.2.3: a folded value unfolds by taking out its line breaks.
std::string Unfolded(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

TArticleDecoder::TArticleDecoder() : decode_(ui::Utf8Text) {}

void TArticleDecoder::Add(std::string_view piece, bool lineStart, bool cut) {
  if (!decode_) {
    // Bytes as they came: each piece as it is, a line end where the wire
    // had one.
    Out(piece, cut ? std::string_view() : kLineEnd);
    return;
  }
  if (lineStart && !cut) {
    // A line that came whole, as most do, needs no joining.
    joining_ = false;
    AddLine(piece, true);
    return;
  }
  if (lineStart) {
    line_.clear();
    joining_ = true;
  }
  if (!joining_) {
    // The rest of a line too long to hold, piece by piece.
    AddLine(piece, !cut);
    return;
  }
  line_ += piece;
  if (!cut) {
    joining_ = false;
    AddLine(line_, true);
    line_.clear();
  } else if (line_.size() > MaxHeldLine) {
    joining_ = false;
    AddLine(line_, false);
    line_.clear();
  }
}

void TArticleDecoder::AddLine(std::string_view line, bool whole) {
  if (part_ == TPart::Header) {
    if (whole && !longHeader_) {
      HeaderLine(line);
      return;
    }
    // A header line too long to hold goes on converted as it stands.
    FlushField();
    Out(mime::ToUtf8(line), whole ? kLineEnd : std::string_view());
    longHeader_ = !whole;
    return;
  }
  if (held_) {
    Hold(line);
    if (whole) Hold("\n");
    return;
  }
  const std::string_view end = whole ? kLineEnd : std::string_view();
  if (mime::IsAscii(line))
    Out(line, end);
  else
    Out(mime::ToUtf8(line, charset_), end);
}

void TArticleDecoder::HeaderLine(std::string_view line) {
  const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  if (continuation && !field_.empty() && field_.size() < MaxHeldLine) {
    field_ += kLineEnd;
    field_ += line;
    return;
  }
  FlushField();
  if (line.empty()) {
    // The empty line ends the header block; it says how the body goes.
    Out(kLineEnd);
    part_ = TPart::Body;
    held_ = !mime::IsLineByLine(mime_);
    if (!held_) charset_ = mime::Charset(mime_);
    return;
  }
  field_ = line;
}

void TArticleDecoder::FlushField() {
  if (field_.empty()) return;
  if (NameIs(field_, "content-type")) mime_.ContentType = Unfolded(field_.substr(13));
  if (NameIs(field_, "content-transfer-encoding")) mime_.TransferEncoding = Unfolded(field_.substr(26));
  if (!NeedsDecoding(field_)) {
    // A plain field shows as it came, folds and all.
    Out(field_, kLineEnd);
  } else {
    // The name as it stands, then the value decoded on one line.
    const size_t colon = field_.find(':');
    if (colon == std::string::npos) {
      Out(mime::ToUtf8(field_), kLineEnd);
    } else {
      size_t start = colon + 1;
      while (start < field_.size() && (field_[start] == ' ' || field_[start] == '\t')) ++start;
      Out(field_.substr(0, start) + mime::DecodeHeader(std::string_view(field_).substr(start)), kLineEnd);
    }
  }
  field_.clear();
}

void TArticleDecoder::Hold(std::string_view bytes) {
  // The decoding takes copies of the body: it is held only while the
  // program's memory budget has room for them.
  if (bodyDropped_ == 0 && body_.size() + bytes.size() <= MaxHeldBody &&
      4 * (body_.size() + bytes.size()) < sys::MemoryFree()) {
    body_ += bytes;
    return;
  }
  bodyDropped_ += bytes.size();
}

void TArticleDecoder::Finish() {
  if (!decode_) return;
  // A last line cut short by the connection's end is still a line.
  if (joining_ && !line_.empty()) {
    AddLine(line_, true);
    line_.clear();
    joining_ = false;
  }
  if (part_ == TPart::Header) {
    FlushField();
    return;
  }
  if (!held_) return;
  decoded_ = mime::DecodeBody(mime_, body_);
  std::string().swap(body_);
  if (bodyDropped_ > 0)
    decoded_ += "[the rest of the article, " + mime::SizeText(bodyDropped_) + ", is too large to decode]\n";
  held_ = false;
}

void TArticleDecoder::Out(std::string_view text, std::string_view more) {
  if (sinkText_) {
    sinkText_->append(text);
    sinkText_->append(more);
    sinkEnds_->push_back(sinkText_->size());
    return;
  }
  ready_ += text;
  ready_ += more;
  readyEnds_.push_back(ready_.size());
}

bool TArticleDecoder::Take(std::string& text) {
  text.clear();
  return TakeInto(text);
}

bool TArticleDecoder::TakeInto(std::string& text) {
  if (!readyEnds_.empty()) {
    const size_t end = readyEnds_.front();
    readyEnds_.pop_front();
    text.append(ready_, readyTaken_, end - readyTaken_);
    readyTaken_ = end;
    if (readyEnds_.empty()) {
      ready_.clear();
      readyTaken_ = 0;
    }
    return true;
  }
  // The decoded body goes out a line at a time, as the wire's lines do.
  if (decodedAt_ >= decoded_.size()) return false;
  size_t end = decoded_.find('\n', decodedAt_);
  if (end == std::string::npos) end = decoded_.size();
  text.append(decoded_, decodedAt_, end - decodedAt_);
  text += kLineEnd;
  decodedAt_ = end + 1;
  return true;
}

}  // namespace news
