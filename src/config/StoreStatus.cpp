/*
 * Words the error-box sentence for a failed save, closing it with a full stop.
 */
#include "config/StoreStatus.h"

namespace config {

std::string WriteFailureText(const std::string& file, const std::string& reason) {
  return "Could not write " + file + ": " + reason + ".";
}

}  // namespace config
