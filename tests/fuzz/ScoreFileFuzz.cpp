// Feeds arbitrary bytes to the score-file reader as a file that includes
// itself and a second file (the same bytes), then scores articles whose
// headers are pieces of the same bytes with what it read. Every error must
// name a line the file has; a crash, a sanitizer report, a trap or a
// pattern that runs away (the fuzzer's time-out) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "score/ScoreFile.h"
#include "score/Scorer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const score::TScoreFile file = score::TScoreFile::Parse(text, "main", [&text](const std::string&) {
    score::TFileText read;
    read.Text = text;
    return read;
  });
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const score::TScoreError& error : file.Errors)
    if (error.Line < 0 || error.Line > lines) __builtin_trap();
  for (const score::TRule& rule : file.Rules)
    if (rule.Section >= file.Sections.size() || rule.Tests.empty()) __builtin_trap();

  score::TScorer scorer(file, "comp.test", 20454, 20454LL * 86400);
  const std::string_view bytes(text);
  const size_t third = bytes.size() / 3;
  score::TArticleFields article;
  article.Subject = bytes.substr(0, third);
  article.From = bytes.substr(third, third);
  article.References = bytes.substr(2 * third);
  article.Date = bytes.substr(third);
  article.Extra = bytes;
  article.Lines = static_cast<int64_t>(size);
  scorer.Score(article);
  return 0;
}
