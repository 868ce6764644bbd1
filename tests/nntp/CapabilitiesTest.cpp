#include <gtest/gtest.h>

#include "nntp/Capabilities.h"

namespace {

TEST(Capabilities, LabelsAndArgumentsCompareWithoutCase) {
  nntp::TCapabilities c;
  c.Known = true;
  c.Lines = {"VERSION 2", "READER", "authinfo   SASL user", "LIST ACTIVE NEWSGROUPS", "STARTTLSX"};
  struct TCase {
    const char* Label;
    const char* Argument;  // none: the label alone
    bool Expected;
  };
  const TCase cases[] = {
      {"READER", nullptr, true},       {"reader", nullptr, true},  // the case of the label does not matter
      {"AUTHINFO", "USER", true},  // nor that of the arguments, nor extra blanks
      {"AUTHINFO", "SASL", true},      {"AUTHINFO", "PLAIN", false},
      {"STARTTLS", nullptr, false},  // a longer label is another one
      {"LIST", "OVERVIEW.FMT", false}, {"VERSION", "2", true},
      {"READ", nullptr, false},  // nor is a shorter one
      {"MODE-READER", nullptr, false},
  };
  for (const TCase& t : cases) {
    const bool got = t.Argument ? c.HasArgument(t.Label, t.Argument) : c.Has(t.Label);
    EXPECT_EQ(got, t.Expected) << t.Label << " " << (t.Argument ? t.Argument : "");
  }
  // A server without the command lists nothing.
  EXPECT_FALSE(nntp::TCapabilities{}.Has("READER"));
}

}  // namespace
