/*
 * Gives names to the numeric status codes of server replies, as compile-time integers that cost
 * nothing to include in many places. News and mail codes sit in separate namespaces because the
 * two protocols use some of the same numbers for different replies.
 */
#pragma once

// The status codes of the replies the program reads, by name (RFC 3977 3.2
// and 7-8, RFC 4642 STARTTLS, RFC 4643 AUTHINFO; RFC 5321 4.2 for mail).
namespace nntp::reply {

inline constexpr int CapabilitiesFollow = 101;
inline constexpr int DateFollows = 111;
inline constexpr int PostingAllowed = 200;
inline constexpr int PostingProhibited = 201;
inline constexpr int CompressionActive = 206;
inline constexpr int ClosingConnection = 205;
inline constexpr int GroupSelected = 211;
inline constexpr int ListFollows = 215;
inline constexpr int ArticleFollows = 220;
inline constexpr int HeadFollows = 221;
inline constexpr int ArticleExists = 223;
inline constexpr int OverviewFollows = 224;
inline constexpr int HeadersFollow = 225;
inline constexpr int ArticlePosted = 240;
inline constexpr int AuthAccepted = 281;
// The 3xx replies leave an exchange half done: the client must go on with the article after 340,
// the password after 381 and the TLS handshake after 382.
inline constexpr int SendArticle = 340;
inline constexpr int PasswordRequired = 381;
inline constexpr int ContinueWithTls = 382;
inline constexpr int NoSuchGroup = 411;
inline constexpr int NoArticleInRange = 423;
inline constexpr int NoSuchArticle = 430;
inline constexpr int PostingNotPermitted = 440;
inline constexpr int PostingFailed = 441;
inline constexpr int AuthRequired = 480;
inline constexpr int AuthRejected = 481;
inline constexpr int AuthOutOfSequence = 482;
inline constexpr int UnknownCommand = 500;
inline constexpr int NotPermitted = 502;
inline constexpr int TlsNotPossible = 580;

}  // namespace nntp::reply

namespace nntp::mailreply {

// 220 and 221 are also ArticleFollows and HeadFollows in nntp::reply, so compare a reply only with
// the constants of its own protocol.
inline constexpr int ServiceReady = 220;
inline constexpr int Closing = 221;
inline constexpr int Okay = 250;
inline constexpr int WillForward = 251;
inline constexpr int StartMailInput = 354;

}  // namespace nntp::mailreply
