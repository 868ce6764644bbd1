#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/TempDir.h"
#include "sys/Printer.h"

using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

// Points the printer table at files and commands of the test, and puts it
// back afterwards.
struct Printer : ::testing::Test {
  TTempDir tmp;
  std::map<std::string, sys::TPrinterTarget> saved = sys::PrinterTargets();
  void TearDown() override { sys::PrinterTargets() = saved; }
};

TEST_F(Printer, TheTableKnowsThePcNames) {
  const auto& t = saved;
  EXPECT_EQ(t.at("PRN").Command, (std::vector<std::string>{"lp"}));
  EXPECT_EQ(t.at("LPT1").Path, "/dev/lp0");
  EXPECT_EQ(t.at("LPT2").Path, "/dev/lp1");
  EXPECT_EQ(t.at("LPT3").Path, "/dev/lp2");
}

TEST_F(Printer, SendsTheBytesOrSaysItCouldNot) {
  // More than a pipe holds, with every byte value, so a spooler that reads
  // slowly or a text that is not ASCII would show.
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>(i % 256);
  WriteTestFile(tmp.File("dev"), "");
  auto& t = sys::PrinterTargets();
  t["DEV"] = {tmp.File("dev"), {}};
  t["GONE"] = {tmp.File("no/dev"), {}};
  t["SPOOL"] = {"", {"tee", tmp.File("spooled")}};
  t["REFUSES"] = {"", {"false"}};
  t["NOREAD"] = {"", {"true"}};  // quits without reading: no SIGPIPE for us
  t["MISSING"] = {"", {"no-such-spooler-here"}};
  t["FULL"] = {"/dev/full", {}};
  struct TCase {
    const char* name;
    bool ok;
    std::string file;  // holds the text afterwards
  };
  const TCase cases[] = {
      {"DEV", true, tmp.File("dev")},        // a device file, written as is
      {"GONE", false, ""},                   // a device that is not there is not created
      {"SPOOL", true, tmp.File("spooled")},  // the spooler gets it all on stdin
      {"REFUSES", false, ""},                // the spooler's failure counts
      {"NOREAD", false, ""},                 // the text did not get through
      {"MISSING", false, ""},                // no such command
      {"FULL", false, ""},                   // a device that fails its writes
      {"LPT9", false, ""},                   // not a printer name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::PrintTo(c.name, big), c.ok) << c.name;
    if (!c.file.empty()) {
      EXPECT_TRUE(ReadTestFile(c.file) == big) << c.name;
    }
  }
  EXPECT_FALSE(TestFileExists(tmp.File("no/dev")));
}

}  // namespace
