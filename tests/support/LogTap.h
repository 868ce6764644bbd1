#pragma once
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

#include "net/server/LogWindow.h"

namespace testing_support {

// Everything written to a connection log while the tap lives, in full.
// The log window keeps only its last few kilobytes, so a line written
// before a long exchange (a verbose article list, say) scrolls out of it;
// a test that counts what was sent reads the tap instead. The log window
// still receives every byte.
class TLogTap : public std::streambuf {
 public:
  // Log must outlive the tap.
  explicit TLogTap(net::TConnectionLog& Log) : Log(Log), Next(Log.Stream().rdbuf(this)) {}
  ~TLogTap() override { Log.Stream().rdbuf(Next); }
  TLogTap(const TLogTap&) = delete;
  TLogTap& operator=(const TLogTap&) = delete;

  const std::string& Text() const { return Seen; }

  // How often Needle occurs in what was written so far.
  size_t Count(std::string_view Needle) const {
    size_t N = 0;
    for (size_t At = Seen.find(Needle); At != std::string::npos; At = Seen.find(Needle, At + Needle.size()))
      ++N;
    return N;
  }

 protected:
  int_type overflow(int_type C) override {
    if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
    Seen.push_back(traits_type::to_char_type(C));
    if (Next != nullptr) Next->sputc(traits_type::to_char_type(C));
    return C;
  }
  std::streamsize xsputn(const char* S, std::streamsize N) override {
    Seen.append(S, static_cast<size_t>(N));
    if (Next != nullptr) Next->sputn(S, N);
    return N;
  }
  int sync() override { return Next != nullptr ? Next->pubsync() : 0; }

 private:
  net::TConnectionLog& Log;
  std::streambuf* Next;
  std::string Seen;
};

}  // namespace testing_support
