#pragma once
// The program's news connection as tests speak on it by hand: a command
// through the one command path, a line read as the next command would
// read it, and a multi-line block.
#include <string>
#include <string_view>
#include <vector>

#include "news/SessionState.h"
#include "nntp/Connection.h"

namespace testing_support {

inline nntp::TNntpConnection& NewsConn(news::TNewsState& State) { return *State.Session.Conn; }

// Sends Line (a 480 logs in and sends it again) and hands back the status
// line, "." when none came. The data lines of a multi-line reply are left
// on the connection.
inline std::string NewsCommand(news::TNewsState& State, std::string_view Line) {
  nntp::TRequest Request;
  Request.Line = Line;
  const nntp::TReply Reply = NewsConn(State).Command(Request);
  return Reply.Code == 0 ? std::string(".") : Reply.Status;
}

// The next line of the news connection; "." when none came.
inline std::string NewsLine(news::TNewsState& State) {
  std::string_view Line;
  if (NewsConn(State).ReadLine(Line).Outcome != nntp::TOutcome::Done) return ".";
  return std::string(Line);
}

// The data lines up to "." (as they came, dot-stuffing and all).
inline std::vector<std::string> NewsBlock(news::TNewsState& State) {
  std::vector<std::string> Lines;
  for (std::string Line = NewsLine(State); Line != "."; Line = NewsLine(State)) Lines.push_back(Line);
  return Lines;
}

}  // namespace testing_support
