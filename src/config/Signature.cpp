#include "config/Signature.h"

#include "sys/FileRead.h"

namespace config {
namespace {

constexpr char CtrlZ = 26;

// Reads a text file line by line as a DOS text file reads: the file ends at
// its last byte or at a Ctrl-Z, whichever comes first.
class TSignatureReader {
 public:
  // False once the table is full or the file has ended.
  bool Feed(std::string_view chunk) {
    for (char c : chunk) {
      if (Done) return false;
      if (SkipLf) {
        SkipLf = false;
        if (c == '\n') continue;
      }
      if (c == CtrlZ) {
        Finish();
        return false;
      }
      if (c == '\r' || c == '\n') {
        EndLine();
        SkipLf = c == '\r';
        continue;
      }
      if (!InLine) StartLine();
      if (Done) return false;
      std::string& line = Result.Lines[Result.Count - 1];
      if (line.size() < MaxSignatureWidth) line.push_back(c);
    }
    return !Done;
  }
  TSignature Finish() {
    Done = true;
    return Result;
  }

 private:
  void StartLine() {
    if (Result.Count == MaxSignatureLines) {
      Done = true;
      return;
    }
    ++Result.Count;
    InLine = true;
  }
  void EndLine() {
    // A line end with no characters before it is an empty line.
    if (!InLine) StartLine();
    InLine = false;
  }

  TSignature Result;
  bool InLine = false;
  bool SkipLf = false;
  bool Done = false;
};

}  // namespace

TSignature ParseSignature(std::string_view bytes) {
  TSignatureReader reader;
  reader.Feed(bytes);
  return reader.Finish();
}

TSignature ReadSignatureFile(const char* path, std::string* refused) {
  std::string bytes;
  sys::TFileStatus read = sys::ReadFileBytes(path, bytes, MaxSignatureFileBytes - 1);
  if (!read.Ok()) {
    if (read.WrongType && refused)
      *refused = std::string(path) + " was not read: " + read.Reason + ". No signature is added to articles.";
    return TSignature{};
  }
  return ParseSignature(bytes);
}

}  // namespace config
