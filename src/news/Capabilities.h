#pragma once
#include "nntp/Capabilities.h"

namespace news {

using nntp::MaxCapabilityLines;
using nntp::TCapabilities;

// Sends CAPABILITIES on the news connection and reads the answer, with the
// retry box when it does not come. A reply given up on (No in the box)
// counts as a server without the command.
TCapabilities AskCapabilities();

}  // namespace news
