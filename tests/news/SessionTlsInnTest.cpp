/*
 * Checks the client's session code against a real reader server over TLS: connecting, logging in,
 * listing, reading, posting, and the dialogs for a refused password or a ~/.netrc open to others.
 * The constructor of the helper object runs the script once to set up and once more to serve, and
 * learns the ports, the authority and the login from one line of the script's output. The fixture
 * turns what went wrong there into a skip or a failure before a test body can use the ports. The
 * tests then pass the values on through SSL_CERT_FILE, ~/.netrc or scripted dialog answers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"

// TLS and logins against INN's own reader server: tests/inn/tls_login.py
// starts two nnrpd of its own (TLS from the first byte, and STARTTLS) with
// a throw-away authority and a readers.conf that wants a login. They post
// through the demo INN, so these tests skip without it, and without root;
// what they post is cancelled again.
namespace {

using namespace std::chrono_literals;
using newstest::TScreenAnswers;
using newstest::TSessionApp;

// The two nnrpd of tls_login.py serve, for the life of the object.
class TTlsInn {
 public:
  TTlsInn() {
    if (geteuid() != 0) {
      Missing = "starting nnrpd needs root";
      return;
    }
    Missing = nettest::DemoInnMissing();
    if (!Missing.empty()) return;
    // Exit code 2 from the script means that the machine lacks something, so the tests skip. Any
    // other code but 0 is a failure, also the -1 that Run gives when the script could not be
    // started.
    if (const int Code = Run({"setup"}); Code != 0) {
      (Code == 2 ? Missing : Failed) =
          "tests/inn/tls_login.py setup failed (exit " + std::to_string(Code) + ")";
      return;
    }
    Start();
  }
  ~TTlsInn() {
    // The close has to come before waitpid: the script serves until its input ends, so waiting
    // with the pipe still open would block for good.
    if (In >= 0) close(In);  // the script ends its nnrpd and goes
    if (Pid > 0) {
      int Status;
      if (waitpid(Pid, &Status, 0) != Pid) kill(Pid, SIGTERM);
    }
  }

  std::string Missing;  // what the machine lacks: a skip
  std::string Failed;   // a set-up that went wrong: a failure
  uint16_t TlsPort = 0;
  uint16_t StartTlsPort = 0;
  std::string Authority;
  std::string User;
  std::string Password;

 private:
  static std::string Script() { return std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/tls_login.py"; }

  // Runs the script to its end and gives its exit code, or -1 if it could not be started or did
  // not exit normally.
  static int Run(std::vector<std::string> Args) {
    Args.insert(Args.begin(), {"/usr/bin/python3", Script()});
    // The pointers lead into the strings of Args, which must not change from here until the spawn;
    // the null pointer marks the end of the arguments.
    std::vector<char*> Argv;
    for (std::string& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Child;
    if (posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return -1;
    int Status = -1;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  // Starts the script as a server and waits for its first line, which it prints once the ports are
  // known. Pid and In stay set afterwards, for the destructor.
  void Start() {
    int ToChild[2], FromChild[2];
    // With O_CLOEXEC the child keeps only the two copies that dup2 makes as its input and output.
    // If it inherited the writing end of its own input, closing In would never give it an end of
    // file.
    if (pipe2(ToChild, O_CLOEXEC) != 0) return;
    if (pipe2(FromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, ToChild[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, FromChild[1], 1);
    std::string Python = "/usr/bin/python3", Path = Script(), Serve = "serve";
    char* Argv[] = {Python.data(), Path.data(), Serve.data(), nullptr};
    // After a failed spawn the value of Pid can't be relied on; -1 keeps the read loop and the
    // destructor from using it.
    if (posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv, environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    close(ToChild[0]);
    // The parent's copy of the writing end must go, or the read below would not see the end of
    // file when the script dies early.
    close(FromChild[1]);
    In = ToChild[1];
    std::string Line;
    pollfd Poll{FromChild[0], POLLIN, 0};
    char C;
    while (Pid > 0 && poll(&Poll, 1, 20000) > 0 && read(FromChild[0], &C, 1) == 1 && C != '\n') Line += C;
    close(FromChild[0]);
    // READY <tls port> <starttls port> <authority> <user> <password with blanks>
    std::istringstream Words(Line);
    std::string Ready;
    unsigned Tls = 0, StartTls = 0;
    Words >> Ready >> Tls >> StartTls >> Authority >> User;
    // Skips the blanks after the user name and takes the rest of the line, so a password such as
    // "two words" stays whole.
    std::getline(Words >> std::ws, Password);
    TlsPort = static_cast<uint16_t>(Tls);
    StartTlsPort = static_cast<uint16_t>(StartTls);
    // An empty or cut line ends here too: the words that are absent leave Ready empty or a port at
    // 0.
    if (Ready != "READY" || TlsPort == 0 || StartTlsPort == 0)
      Failed = "nnrpd with TLS did not start: " + Line;
  }

  pid_t Pid = -1;
  int In = -1;
};

// googletest builds a new fixture for each test, so each one runs the set-up and has server
// processes of its own.
class SessionTlsInn : public testing::Test {
 protected:
  void SetUp() override {
    if (!Inn.Missing.empty()) GTEST_SKIP() << Inn.Missing;
    ASSERT_TRUE(Inn.Failed.empty()) << Inn.Failed;
  }
  // The quotes keep a password with blanks together as one word of the file.
  std::string Netrc() const {
    return "machine 127.0.0.1 login " + Inn.User + " password \"" + Inn.Password + "\"\n";
  }

  TTlsInn Inn;
  nettest::TReadTimeout Timeout{10s};
};

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// The lines of a multi-line reply, up to ".".
std::vector<std::string> ReadBody(news::TNewsState& State) { return testing_support::NewsBlock(State); }

TEST_F(SessionTlsInn, BothWaysConnectListReadAndPost) {
  // Has to be in place before Connect, as the handshake checks the server's certificate against
  // this authority.
  testing_support::TScopedEnv Authority("SSL_CERT_FILE", Inn.Authority);
  for (const bool Implicit : {true, false}) {
    SCOPED_TRACE(Implicit ? "nntps://" : "STARTTLS");
    const std::string Server = Implicit ? "nntps://127.0.0.1:" + std::to_string(Inn.TlsPort)
                                        : "127.0.0.1:" + std::to_string(Inn.StartTlsPort);
    TSessionApp App(Server, newstest::OwnState);
    App.WriteNetrc(Netrc());
    // An empty list of answers: this object only counts the dialogs that come up, and here there
    // should be none.
    TScreenAnswers None(App.H, {});
    news::Connect(App.State);
    ASSERT_TRUE(App.State.Session.Connected);
    EXPECT_EQ(None.Shown(), 0u) << "no dialog: the login came from ~/.netrc";
    EXPECT_TRUE(App.State.Session.Conn->Encrypted());
    EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
    EXPECT_TRUE(App.State.Session.Conn->PostingAllowed) << "the login allows posting";
    bool TlsLine = false;
    for (const std::string& Line : App.LogLines())
      TlsLine |= Line.rfind("--- Connected with TLS 1.3 (", 0) == 0;
    EXPECT_TRUE(TlsLine);
    EXPECT_TRUE(App.Logged("--- Logged in as " + Inn.User));

    std::string Reply;
    Reply = testing_support::NewsCommand(App.State, "LIST ACTIVE ravlok.test.tls.*");
    ASSERT_EQ(Reply.substr(0, 4), "215 ") << Reply;
    // The whole list has to be read, up to its ".", or its lines would be taken for the reply to
    // the next command.
    const std::vector<std::string> Groups = ReadBody(App.State);
    // The blank after the name makes the prefix match the full group name, not a longer one that
    // starts the same.
    EXPECT_TRUE(std::any_of(Groups.begin(), Groups.end(),
                            [](const std::string& G) { return G.rfind("ravlok.test.tls.read ", 0) == 0; }));
    Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test.tls.read");
    EXPECT_EQ(Reply.substr(0, 4), "211 ") << Reply;
    Reply = testing_support::NewsCommand(App.State, "ARTICLE <tls.1@tls.ravlok.example.net>");
    ASSERT_EQ(Reply.substr(0, 4), "220 ") << Reply;
    const std::vector<std::string> Article = ReadBody(App.State);
    EXPECT_NE(std::find(Article.begin(), Article.end(), "ravlok-tls-marker"), Article.end());

    Reply = testing_support::NewsCommand(App.State, "POST");
    ASSERT_EQ(Reply.substr(0, 4), "340 ") << Reply;
    // Process number, kind of connection (1 or 0) and clock make the id new for each post; a
    // server refuses an article whose id it already has.
    const std::string Id = "<tls." + std::to_string(getpid()) + "." + std::to_string(Implicit) + "." +
                           std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) +
                           "@tls.ravlok.example.net>";
    // Made before the article is sent, so it is in place however this round of the loop ends.
    const nettest::TCancelAtEnd Cancel(Id);
    // The empty string is the blank line that divides the headers from the body.
    for (const std::string& Line :
         {std::string("From: Ravlok TLS Tests <tls@example.net>"),
          std::string("Newsgroups: ravlok.test.tls.post"), std::string("Subject: Posted over TLS"),
          "Message-ID: " + Id, std::string(""), std::string("Posted over TLS.")})
      testing_support::NewsConn(App.State).WriteLine(Line);
    testing_support::NewsConn(App.State).WriteLine(".");
    Reply = testing_support::NewsLine(App.State);
    EXPECT_EQ(Reply.substr(0, 4), "240 ") << Reply;
    news::Disconnect(App.State);
  }
}

// No ~/.netrc is written here, so Connect succeeds without a login and the first GROUP brings up
// the dialogs. The 211 at the end shows that the command still gets its own reply once the second
// password is accepted.
TEST_F(SessionTlsInn, WrongPasswordGivesTheFailedLoginBox) {
  testing_support::TScopedEnv Authority("SSL_CERT_FILE", Inn.Authority);
  TSessionApp App("nntps://127.0.0.1:" + std::to_string(Inn.TlsPort), newstest::OwnState);
  TScreenAnswers None(App.H, {});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_FALSE(App.State.Session.Conn->LoggedIn) << "no login known before the server asks";
  EXPECT_EQ(None.Shown(), 0u);
  // The answers in order: a login with a wrong password, Enter to close the box with the server's
  // 481, then the password alone, as the user name is kept from the first try.
  TScreenAnswers Steps(App.H,
                       {TScreenAnswers::Login(Inn.User, "wrong password"), TScreenAnswers::Press(ui::kbEnter),
                        TScreenAnswers::PasswordOnly(Inn.Password)});
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test.tls.read");
  EXPECT_EQ(Reply.substr(0, 4), "211 ") << Reply;
  // An ASSERT, because the lines below index Screens up to 2.
  ASSERT_EQ(Steps.Shown(), 3u);
  EXPECT_TRUE(Contains(Steps.Screens[0], "Server Login")) << Steps.Screens[0];
  EXPECT_TRUE(Contains(Steps.Screens[1], "The news server refused the")) << Steps.Screens[1];
  EXPECT_TRUE(Contains(Steps.Screens[1], "481")) << Steps.Screens[1];
  EXPECT_TRUE(Contains(Steps.Screens[2], "Server Login")) << Steps.Screens[2];
  EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
}

TEST_F(SessionTlsInn, NetrcThatOthersCanReadIsRefusedWithTheMessage) {
  testing_support::TScopedEnv Authority("SSL_CERT_FILE", Inn.Authority);
  TSessionApp App("127.0.0.1:" + std::to_string(Inn.StartTlsPort), newstest::OwnState);
  // Mode 0644 lets group and others read the file. The login in it is correct, so only the mode
  // can be the reason that it is not used.
  App.WriteNetrc(Netrc(), 0644);
  TScreenAnswers Steps(App.H, {TScreenAnswers::Press(ui::kbEnter)});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  // Only the login is dropped; the connection itself stays up.
  EXPECT_FALSE(App.State.Session.Conn->LoggedIn);
  ASSERT_EQ(Steps.Shown(), 1u);
  EXPECT_TRUE(Contains(Steps.Screens[0], "Your ~/.netrc can be read by")) << Steps.Screens[0];
  EXPECT_TRUE(App.Logged("*** ~/.netrc can be read by other users; its passwords are not used"));
}

}  // namespace
