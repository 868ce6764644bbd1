/*
 * Keeps two replaceable callbacks in function-local statics and ends the process through them: the
 * handler first, then the screen restorer, the message and exit.
 */
#include "sys/Halt.h"

#include <cstdio>
#include <cstdlib>

namespace sys {
namespace {

std::function<void()>& Restorer() {
  static std::function<void()> r;
  return r;
}

THaltHandler& Handler() {
  static THaltHandler h;
  return h;
}

}  // namespace

void SetScreenRestorer(std::function<void()> restorer) { Restorer() = std::move(restorer); }
void SetHaltHandler(THaltHandler handler) { Handler() = std::move(handler); }

void Halt(int code, std::string_view message) {
  if (Handler()) {
    // A handler that returns falls through to the real exit.
    Handler()(code, message);
  }
  if (Restorer()) Restorer()();
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace sys
