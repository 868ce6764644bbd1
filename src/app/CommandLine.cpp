/*
 * Turns the program's arguments into a TCommandLine and supplies the usage and version texts.
 * ParseCommandLine runs getopt_long over a copy of the arguments and gathers values as it goes,
 * while the first mistake returns at once through Fail with a message for the user. Nothing is
 * printed or carried out here: the caller acts on the Action and the fields it gets back. The
 * parser resets and reads getopt's global variables, so two calls must not run at the same time.
 */
#include "app/CommandLine.h"

#include <getopt.h>

#include <cstring>

#include "config/NewsParams.h"
#include "config/ServerAddress.h"

#ifndef RAVLOK_VERSION
#define RAVLOK_VERSION "1.0"
#endif

namespace app {
namespace {

// Codes for options without a short letter start above 255, so that OptionName can tell them from
// letters.
enum : int { optImport = 1000, optExport };

// The row of nulls ends the table for getopt_long; OptionName skips it by its null name.
const option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"server", required_argument, nullptr, 's'},
    {"dir", required_argument, nullptr, 'd'},
    {"import-newsrc", required_argument, nullptr, optImport},
    {"export-newsrc", required_argument, nullptr, optExport},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh TCommandLine, so values taken from earlier options are dropped on an error.
TCommandLine Fail(std::string message) {
  TCommandLine line;
  line.Action = TCommandLine::Error;
  line.Message = std::move(message);
  return line;
}

// The option as the user wrote it, for messages.
std::string OptionName(int code) {
  // For example, 's' gives "-s" and 1000 gives "--import-newsrc".
  for (const option& o : LongOptions)
    if (o.name && o.val == code)
      return code < 256 ? std::string("-") + char(code) : std::string("--") + o.name;
  return std::string("-") + char(code);
}

}  // namespace

std::string UsageText() {
  return "Usage: ravlok [OPTION]...\n"
         "A full-screen Usenet news reader for the terminal.\n"
         "\n"
         "  -s, --server=SERVER     use this news server for this run: HOST,\n"
         "                          HOST:PORT, [IPv6]:PORT, nntp://HOST[:PORT] or\n"
         "                          nntps://HOST[:PORT]; Session Setup shows it, and\n"
         "                          accepting Setup keeps it\n"
         "  -d, --dir=DIR           keep the state files in DIR instead of the current\n"
         "                          directory (made when missing; also RAVLOK_DIR)\n"
         "      --import-newsrc=FILE  subscribe the groups of a newsrc file and take over\n"
         "                          its read marks, then end\n"
         "      --export-newsrc=FILE  write the subscribed groups and read marks as a\n"
         "                          newsrc file, then end\n"
         "  -h, --help              show this help and end\n"
         "  -V, --version           show the version and end\n"
         "\n"
         "Environment: NNTPSERVER and NNTPPORT (the news server of a first Setup), NAME,\n"
         "ORGANIZATION, USER or LOGNAME (Setup's defaults), RAVLOK_DIR.\n"
         "Exit codes: 0 done, 2 bad command line, 13 newsrc import or export failed;\n"
         "see ravlok(1) for the others.\n";
}

std::string VersionText() { return std::string("ravlok ") + RAVLOK_VERSION + "\n"; }

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // getopt wants writable char pointers. argv points into these strings, so copies must not change
  // once the pointers are taken.
  std::vector<std::string> copies = args;
  if (copies.empty()) copies.push_back("ravlok");
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  TCommandLine line;
  // Messages are ours, with the usage after them; 0 starts getopt afresh.
  opterr = 0;
  optind = 0;
  bool help = false, version = false;
  for (;;) {
    int index = -1;
    // The leading '+' stops at the first argument that is no option, and the ':' after it makes a
    // missing value come back as ':' instead of '?'.
    const int code = getopt_long(argc, argv.data(), "+:hVs:d:", LongOptions, &index);
    if (code == -1) break;
    switch (code) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case 's': {
        std::string server = optarg;
        // Checked ahead of the parse so that an overlong name gets its own message, which quotes
        // only its first 70 characters.
        if (server.size() > decltype(config::TNewsParams::NewsServer)::MaxLength)
          return Fail("the news server \"" + server.substr(0, 70) + "...\" is longer than 64 characters");
        if (server.empty() || !config::ParseServerAddress(server))
          return Fail("\"" + server +
                      "\" is not a news server: give HOST, HOST:PORT, nntp://HOST[:PORT] or "
                      "nntps://HOST[:PORT]");
        line.Server = server;
        break;
      }
      case 'd':
        // "--dir=" gets here with an empty value, which getopt accepts.
        if (!*optarg) return Fail("the directory after -d/--dir is empty");
        line.Dir = optarg;
        break;
      case optImport:
      case optExport:
        if (!*optarg) return Fail(OptionName(code) + " needs a file name");
        (code == optImport ? line.ImportNewsrc : line.ExportNewsrc) = optarg;
        break;
      case ':':
        return Fail("option " + (optopt ? OptionName(optopt) : std::string(argv[optind - 1])) +
                    " needs a value");
      // optopt is tested first because strchr would also find 0, the end of "hV".
      default:
        // A known option here is a long one given a value it does not take.
        if (optopt && std::strchr("hV", optopt))
          return Fail("option " + OptionName(optopt) + " takes no value");
        if (optopt) return Fail(std::string("unknown option -") + char(optopt));
        // An unknown long option such as --bogus leaves optopt 0, so the message takes the
        // argument just passed.
        return Fail("unknown or ambiguous option " + std::string(argv[optind - 1]));
    }
  }
  if (optind < argc) return Fail("unexpected argument \"" + std::string(argv[optind]) + "\"");
  // Decided after the loop, so a mistake following -h is still reported; help wins over version.
  if (help)
    line.Action = TCommandLine::Help;
  else if (version)
    line.Action = TCommandLine::Version;
  return line;
}

}  // namespace app
