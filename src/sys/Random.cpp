/*
 * Draws from getrandom, which may be interrupted or give fewer bytes than asked, so the loop runs
 * until size reaches 0.
 */
#include "sys/Random.h"

#include <sys/random.h>

#include <cerrno>

namespace sys {

bool RandomBytes(void* data, size_t size) {
  auto* at = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = getrandom(at, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace sys
