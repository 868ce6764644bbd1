#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "nntp/Connection.h"

// What a conversation with a server (news or mail) does in the windows:
// its lines go to the connection log, a wait that timed out raises the
// retry box, and the owner hears of a server that closed the connection.
namespace net {

class TConnectionLog;

inline constexpr const char* HaltedLine = "*** Halted due to read timeout...\n";

class TServerHooks : public nntp::TConnectionHooks {
 public:
  // Appends the line to LogTo.
  void Log(std::string_view Line) override;
  // Asks whether to retry (again and again), give up, or stop the program
  // (OnCancel runs, then the program halts with code 0). A box cancelled
  // because the program is ending gives up.
  nntp::TNoLineAnswer NoLine(uint16_t Status) override;
  void Closed() override;
  void LostStep() override;

  // The connection log the conversation writes to; null drops its lines.
  TConnectionLog* LogTo = nullptr;

  // What runs when the user stops the program from the retry box, before
  // the screen is given back: the application saves its group store
  // there. Must return.
  std::function<void()> OnCancel;
  // What runs when a read finds that the server closed (or reset) the
  // connection: the news session says so and ends itself later. Must
  // return.
  std::function<void()> OnClosed;
  // What runs when the conversation could not be brought back in step:
  // the news session says so and ends itself later. Must return.
  std::function<void()> OnLostStep;
};

}  // namespace net
