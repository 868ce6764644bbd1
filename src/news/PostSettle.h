#pragma once
#include <string>
#include <string_view>

#include "nntp/Connection.h"

// Articles sent whose answer never came: whether the server took one is
// asked by its Message-ID (STAT), on the same connection when the answer
// was given up, or on the next connection to that server when the
// connection ended first.
namespace news {

struct TNewsState;

enum class TPostFound {
  Posted,     // the server has the article (223)
  NotPosted,  // it has not (430)
  Unknown,    // no answer to that either, or another one
};

// Asks the server for the article messageId; brings the conversation back
// in step first when a reply was given up.
TPostFound FindPostedArticle(nntp::TNntpConnection& Conn, std::string_view MessageId);

// Notes the article (the session's UnsettledPost) for the next connection
// to the session's server.
void NoteUnsettledPost(TNewsState& state, std::string_view messageId, std::string_view groups);

// Run once a session is open: a noted article sent to this server is
// asked for, and a box says whether it was posted (the log too); without
// an answer it stays noted.
void SettleUnsettledPost(TNewsState& state);

// The box texts: the article was found, was not, or it is not known
// (Why: what became of the answer).
std::string PostedAfterAllText(std::string_view MessageId, std::string_view Groups);
std::string NotPostedText(std::string_view MessageId);
std::string UnknownPostText(std::string_view Why);

}  // namespace news
