/*
 * Checks how the program takes its arguments at three depths: the parser alone on lists of words,
 * the built program run as a child with its output caught in files, and the newsrc commands called
 * in this process with temporary files as their streams. The parser and help-text checks need no
 * directory; the others each make a TTempDir, and relative names are looked up there because the
 * child keeps this process's working directory. In the last two tests the steps build on one
 * another, so their order matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/NewsrcCommand.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

using app::ParseCommandLine;
using app::TCommandLine;
using testing_support::ReadTestFile;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

// A case lists its words, the expected action and then, by position, the four values. What a case
// leaves out defaults to empty and is compared as empty: {"-Vd", "x"} thus checks that Server
// stays empty while Dir becomes x.
TEST(CommandLine, OptionsAreReadAsGetoptLongReadsThem) {
  struct TCase {
    std::vector<std::string> Args;
    TCommandLine::TAction Action;
    std::string Server = {}, Dir = {}, Import = {}, Export = {};
    std::string MessagePart = {};  // for errors
  };
  const TCase cases[] = {
      // No option: the reader runs.
      {{}, TCommandLine::Run},
      {{"-h"}, TCommandLine::Help},
      {{"--help"}, TCommandLine::Help},
      // A long option may be cut short while it stays unambiguous.
      {{"--he"}, TCommandLine::Help},
      {{"-V"}, TCommandLine::Version},
      {{"--version"}, TCommandLine::Version},
      // Help wins over version, whatever the order.
      {{"-V", "-h"}, TCommandLine::Help},
      {{"-s", "news.example.net"}, TCommandLine::Run, "news.example.net"},
      {{"-snews.example.net:1190"}, TCommandLine::Run, "news.example.net:1190"},
      {{"--server=nntps://news.example.net"}, TCommandLine::Run, "nntps://news.example.net"},
      {{"--server", "[::1]:1190"}, TCommandLine::Run, "[::1]:1190"},
      {{"-d", "/tmp/state"}, TCommandLine::Run, "", "/tmp/state"},
      {{"--dir=state", "-s", "h"}, TCommandLine::Run, "h", "state"},
      {{"--import-newsrc", "in.rc", "--export-newsrc=out.rc"}, TCommandLine::Run, "", "", "in.rc", "out.rc"},
      // Short options bundle; the last takes the next word.
      {{"-Vd", "x"}, TCommandLine::Version, "", "x"},
      // "--" ends the options, and a word after it is still too much.
      {{"--", "x"}, TCommandLine::Error, "", "", "", "", "unexpected argument \"x\""},
      {{"-x"}, TCommandLine::Error, "", "", "", "", "unknown option -x"},
      {{"--bogus"}, TCommandLine::Error, "", "", "", "", "unknown or ambiguous option --bogus"},
      {{"--ex=f"}, TCommandLine::Run, "", "", "", "f"},
      {{"--help=yes"}, TCommandLine::Error, "", "", "", "", "takes no value"},
      {{"-s"}, TCommandLine::Error, "", "", "", "", "option -s needs a value"},
      {{"--dir"}, TCommandLine::Error, "", "", "", "", "option -d needs a value"},
      {{"--import-newsrc"}, TCommandLine::Error, "", "", "", "", "option --import-newsrc needs a value"},
      {{"news.example.net"}, TCommandLine::Error, "", "", "", "", "unexpected argument"},
      // A server is checked as Session Setup checks it.
      {{"-s", "host:99999"}, TCommandLine::Error, "", "", "", "", "is not a news server"},
      {{"-s", "nntp://user@host"}, TCommandLine::Error, "", "", "", "", "is not a news server"},
      {{"-s", ""}, TCommandLine::Error, "", "", "", "", "is not a news server"},
      {{"-s", std::string(65, 'h')}, TCommandLine::Error, "", "", "", "", "longer than 64 characters"},
      {{"-d", ""}, TCommandLine::Error, "", "", "", "", "directory after -d/--dir is empty"},
  };
  for (const TCase& c : cases) {
    // Element 0 is the program's name, as in argv; the parser has to pass over it, or every case
    // would end with an unexpected argument.
    std::vector<std::string> args{"ravlok"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::string shown;
    for (const std::string& a : c.Args) shown += " [" + a + "]";
    TCommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Action, c.Action) << shown << ": " << line.Message;
    // An error is judged by its message alone; the values read before it are not compared. Part of
    // the message is enough, so the wording round it may change.
    if (c.Action == TCommandLine::Error) {
      EXPECT_NE(line.Message.find(c.MessagePart), std::string::npos) << shown << ": " << line.Message;
      continue;
    }
    EXPECT_EQ(line.Server, c.Server) << shown;
    EXPECT_EQ(line.Dir, c.Dir) << shown;
    EXPECT_EQ(line.ImportNewsrc, c.Import) << shown;
    EXPECT_EQ(line.ExportNewsrc, c.Export) << shown;
  }
}

TEST(CommandLine, TheHelpNamesEveryOption) {
  const std::string help = app::UsageText();
  // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
  EXPECT_EQ(help.rfind("Usage: ravlok", 0), 0u);
  for (const char* option : {"-s, --server", "-d, --dir", "--import-newsrc", "--export-newsrc", "-h, --help",
                             "-V, --version", "RAVLOK_DIR", "NNTPSERVER"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Each round measures one line without its '\n', and the next starts just past it. The text has
  // to end in '\n' for the last line to be measured. A line of 80 bytes passes, one of 81 fails.
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

// What a finished child left behind. Code is -1 when the child was ended by a signal; no real exit
// status can be mistaken for it, as those run from 0 to 255.
struct TRun {
  int Code = -1;
  std::string Out, Err;
};

// The real program with no terminal anywhere: stdin from /dev/null, stdout
// and stderr into files.
TRun RunProgram(const std::vector<std::string>& args, const TTempDir& dir) {
  const std::string out = dir.File("stdout"), err = dir.File("stderr");
  // fork returns 0 in the child, which does not leave the branch below: it either becomes the
  // program or ends at _exit.
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // O_TRUNC matters when a test runs the program more than once in a directory: without it a
    // short output would keep the tail of a longer earlier one.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptors 0, 1 and 2 are what the program knows as stdin, stdout and stderr, and they stay
    // open across execv.
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    setsid();  // no controlling terminal either
    // execv wants non-const pointers and a null at the end. The strings still belong to args,
    // which must live until the call. argv[0] is the program's path, so the options begin at index
    // 1.
    std::vector<char*> argv{const_cast<char*>(RAVLOK_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(RAVLOK_BINARY, argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and does not flush the stdio
    // buffers copied from the test process, whose content would otherwise come out twice. The
    // tests expect no 127, so they fail on it.
    _exit(127);
  }
  TRun run;
  int status = 0;
  // The output files are read after the child has ended, when all it wrote is in them.
  waitpid(pid, &status, 0);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadTestFile(out);
  run.Err = ReadTestFile(err);
  return run;
}

// Output is compared whole with the text, so a stray control sequence or warning fails the test as
// well.
TEST(CommandLine, HelpAndVersionAnswerWithoutATerminal) {
  TTempDir dir;
  TRun help = RunProgram({"--help"}, dir);
  EXPECT_EQ(help.Code, 0);
  EXPECT_EQ(help.Out, app::UsageText());
  EXPECT_EQ(help.Err, "");
  TRun version = RunProgram({"-V"}, dir);
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out, app::VersionText());
  EXPECT_EQ(version.Out.rfind("ravlok 1.", 0), 0u) << version.Out;
  // Neither touches the directory.
  EXPECT_FALSE(testing_support::TestFileExists(dir.File("RAVLOK.LCK")));
}

// One case for each kind of mistake: an unknown option, a server with port 0, a value left out and
// a word too many. Standard output stays empty in each, so a program reading it through a pipe
// gets nothing.
TEST(CommandLine, ABadOptionPrintsTheUsageToStandardErrorAndEndsWith2) {
  TTempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--no-such"}, {"-s", "host:0"}, {"-s"}, {"stray"}}) {
    TRun run = RunProgram(args, dir);
    EXPECT_EQ(run.Code, app::UsageExitCode) << args[0];
    EXPECT_EQ(run.Out, "") << args[0];
    EXPECT_EQ(run.Err.rfind("ravlok: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(app::UsageText()), std::string::npos) << run.Err;
  }
}

// The first run leaves ravlok.test with 1-5 in the directory state, and the later runs tell the
// directories apart by it: the export from env-state is empty, the one from state gives the line
// back.
TEST(CommandLine, TheStateDirectoryComesFromTheOptionOrRavlokDirAndIsMade) {
  TTempDir dir;
  WriteTestFile(dir.File("in.rc"), "ravlok.test: 1-5\n");
  {
    // A relative newsrc is read from where the program started.
    TRun run = RunProgram({"-d", "state", "--import-newsrc", "in.rc"}, dir);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(testing_support::TestFileExists(dir.File("state/RAVLOK.GRP")));
  }
  {
    // The child inherits the variable. It lasts to the end of this block, so --dir is tried below
    // while RAVLOK_DIR still names another directory.
    testing_support::TScopedEnv env("RAVLOK_DIR", dir.File("env-state"));
    TRun run = RunProgram({"--export-newsrc", "out.rc"}, dir);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadTestFile(dir.File("out.rc")), "");
    // The option wins over the environment.
    run = RunProgram({"--dir", "state", "--export-newsrc", "out.rc"}, dir);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadTestFile(dir.File("out.rc")), "ravlok.test: 1-5\n");
  }
  // The parents of this directory do not exist, and they are not made along with it. -V answers
  // before a directory is wanted, so the same path is an error only for the export.
  TRun bad = RunProgram({"-d", "missing/parent/state", "-V"}, dir);
  EXPECT_EQ(bad.Code, 0) << "--version needs no directory";
  bad = RunProgram({"-d", "missing/parent/state", "--export-newsrc", "x"}, dir);
  EXPECT_EQ(bad.Code, app::UsageExitCode);
  EXPECT_NE(bad.Err.find("Could not make the directory missing/parent/state"), std::string::npos) << bad.Err;
}

// Three runs over one directory: a bad newsrc, a good one whose export fails, and a damaged store.
// All end with NewsrcExitCode, so only the messages and the files tell them apart.
TEST(CommandLine, NewsrcCommandsSayWhatChangedAndFailWithCode13) {
  TTempDir dir;
  TCommandLine line;
  line.ImportNewsrc = dir.File("in.rc");
  WriteTestFile(line.ImportNewsrc, "a.b: 1-3\nc.d! 1-9\nbad line\n");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // The stream stands at the end of what was written, so ftell gives the number of bytes to read
  // back.
  auto text = [](std::FILE* f) {
    std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    s.resize(std::fread(s.data(), 1, s.size(), f));
    std::rewind(f);
    return s;
  };
  EXPECT_EQ(app::RunNewsrcCommands(line, out, err), app::NewsrcExitCode);
  EXPECT_NE(text(err).find("line 3: no ':' or '!' after the group name"), std::string::npos) << text(err);
  EXPECT_FALSE(testing_support::TestFileExists(dir.File("RAVLOK.GRP")));

  // Mode w+ empties the stream, so messages of the run before cannot satisfy the checks that
  // follow.
  std::freopen(nullptr, "w+", err);
  WriteTestFile(line.ImportNewsrc, "a.b: 1-3\nc.d! 1-9\n");
  line.ExportNewsrc = dir.File("no-such-dir/out.rc");
  EXPECT_EQ(app::RunNewsrcCommands(line, out, err), app::NewsrcExitCode);
  EXPECT_NE(text(out).find("subscribed a.b, read 1-3"), std::string::npos) << text(out);
  EXPECT_NE(text(err).find("Could not write " + line.ExportNewsrc), std::string::npos) << text(err);
  // The import was saved before the export failed.
  EXPECT_TRUE(testing_support::TestFileExists(dir.File("RAVLOK.GRP")));

  // A damaged store is neither read over nor written.
  WriteTestFile(dir.File("RAVLOK.GRP"), "junk");
  std::freopen(nullptr, "w+", err);
  // Without an export name only the import is left, and it has to stop at the unreadable store
  // before it writes.
  line.ExportNewsrc.clear();
  EXPECT_EQ(app::RunNewsrcCommands(line, out, err), app::NewsrcExitCode);
  EXPECT_NE(text(err).find("RAVLOK.GRP could not be read"), std::string::npos) << text(err);
  EXPECT_EQ(ReadTestFile(dir.File("RAVLOK.GRP")), "junk");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
