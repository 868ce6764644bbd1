/*
 * Gives tests a scratch directory and file helpers, and a forked child for checks that depend on
 * permissions. The current directory belongs to the whole process, so guards must be destroyed in
 * reverse order of creation for each to return to the right place. Set-up errors throw, while
 * later file errors are recorded as test failures and execution goes on.
 */
#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TTempDir::TTempDir() {
  std::error_code ec;
  Previous = std::filesystem::current_path(ec).string();
  if (ec) throw std::runtime_error("no current directory");
  std::string base = std::filesystem::temp_directory_path().string() + "/ravlok-test-XXXXXX";
  // mkdtemp replaces the X's inside base itself, so base holds the real path afterwards.
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  DirPath = base;
  if (::chdir(DirPath.c_str()) != 0) throw std::runtime_error("chdir into the temporary directory failed");
}

TTempDir::~TTempDir() {
  if (::chdir(Previous.c_str()) != 0) ADD_FAILURE() << "could not go back to " << Previous;
  std::error_code ec;
  // A test may have taken write permission away; give it back first.
  for (auto it = std::filesystem::recursive_directory_iterator(DirPath, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the symlink test a link could change the mode of a
    // directory outside the tree. Access is restored before the iterator steps down into the
    // directory.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The walk yields only entries below DirPath, so the top directory needs its own call.
  std::filesystem::permissions(DirPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(DirPath, ec);
}

int RunAsAnotherUser(const std::function<int()>& body) {
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The user and group "nobody"; a test that is not run by root stays
    // who it is, which permissions already keep out.
    constexpr uid_t nobody = 65534;
    // Groups go first, because after setuid the process no longer has the privilege to change
    // them.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      ::_exit(255);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  // 255 is reserved for a failed user change, so a body returning 255 or -1 also gives -1; 256 is
  // masked to 0.
  return code == 255 ? -1 : code;
}

void WriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "could not write " << path;
}

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "could not read " << path;
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TestFileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace testing_support
