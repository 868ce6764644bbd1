#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/Clock.h"

// What makes a posted article one that other software can date, thread
// and tell apart: the Date value, a Message-ID unique for ever, the
// References chain, the User-Agent and where follow-ups go. Nothing here
// knows a window or a server.
namespace compose {

// RFC 5322 3.6.4, RFC 5536 3.2.10: a header line is at most 998
// characters.
inline constexpr size_t MaxHeaderLength = 998;
// RFC 5322 2.1.1: continuation lines are folded before this.
inline constexpr size_t FoldColumn = 78;

// RFC 5536 3.2.13: the posting software, "Name/version (platform)".
inline constexpr const char* UserAgentLine = "User-Agent: Ravlok/1.0 (Linux)";

// RFC 5322 3.3: "Sat, 02 Jan 2027 14:32:07 +0000", from one clock reading,
// its zone as the numeric offset (when.UtcOffset).
std::string HeaderDate(const sys::TDateTime& when);

// The domain of a new Message-ID: this machine's fully qualified name when
// it has one, else the user's mail host; never a name of the loop-back
// host ("ravlok.invalid" when neither will do).
std::string MessageIdDomain(std::string_view fullyQualifiedName, std::string_view mailHost);

// "<" the 14 digits of when, ".", random (hex), ".", counter, ".", the mail
// user (characters a Message-ID may not hold become "_"), "@", domain ">".
std::string MessageIdOf(const sys::TDateTime& when, uint64_t random, uint64_t counter,
                        std::string_view mailUser, std::string_view domain);

// A new Message-ID for an article written at when: 64 bits from the
// system's random source and a counter of this run, so two in one second
// differ; the domain from MessageIdDomain(sys::FullyQualifiedHostName(),
// mailHost).
std::string NewMessageId(const sys::TDateTime& when, std::string_view mailUser, std::string_view mailHost);

// The message ids ("<...@...>") in a header value, in order; anything else
// in it is dropped.
std::vector<std::string> MessageIds(std::string_view value);

// The References of a follow-up, oldest first: the parent's References,
// then the parent's Message-ID. When "References: " and the ids with a
// blank between them would pass MaxHeaderLength, ids go from the middle
// (the second one on) until it fits, keeping the first and the last
// three; an id is never cut.
std::vector<std::string> FollowUpReferences(std::string_view parentReferences,
                                            std::string_view parentMessageId);

// The References header, folded before FoldColumn between ids (a
// continuation line starts with a blank); nothing when ids is empty.
std::vector<std::string> ReferencesLines(const std::vector<std::string>& ids);

// GNKSA: Followup-To "poster" asks for answers by mail.
bool MeansPoster(std::string_view followupTo);

// The groups a follow-up goes to: the parent's Followup-To when it names
// groups, else its Newsgroups.
std::string FollowUpGroups(std::string_view newsgroups, std::string_view followupTo);

}  // namespace compose
