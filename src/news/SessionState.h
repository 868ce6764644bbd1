#pragma once
#include <cstdint>
#include <string>

// The news session's application-wide state, false/empty at start-up.
namespace news {

// A news server session is open (from a successful greeting to the next
// disconnect).
inline bool Connected = false;
// The server allows posting (its greeting, or MODE READER's reply).
inline bool PostingAllowed = false;
// The server group list window is open.
inline bool ServerListOpen = false;
// The article list window of a group is open.
inline bool ArticleListOpen = false;
// An article window (reading or composing) is open.
inline bool ArticleWindowOpen = false;
// Set at each connect; used in Path headers, Message-IDs and HELO.
inline std::string LocalHostName;
// Kernel handle of the news server connection.
inline uint16_t NewsConn = 0;

// Clears every flag above (start-up does this).
inline void ClearSessionState() {
  Connected = PostingAllowed = ServerListOpen = ArticleListOpen = ArticleWindowOpen = false;
  LocalHostName.clear();
  NewsConn = 0;
}

}  // namespace news
