#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The printers the program knows by their PC names.
namespace sys {

// Where a printer name leads: a device file written directly, or (when
// Path is empty) a spooler command run without a shell that takes the
// text on its standard input.
struct TPrinterTarget {
  std::string Path;
  std::vector<std::string> Command;
};

// "PRN" is the default printer through lp; "LPT1".."LPT3" are
// /dev/lp0../dev/lp2. Tests may point the entries elsewhere.
std::map<std::string, TPrinterTarget>& PrinterTargets();

// Sends bytes unchanged to the printer called name. False when it cannot
// be reached: an unknown name, a device that cannot be opened for writing
// (it is never created), or a spooler that cannot be started or refuses
// the job.
bool PrintTo(const std::string& name, std::string_view bytes);

}  // namespace sys
