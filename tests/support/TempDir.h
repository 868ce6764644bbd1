#pragma once
#include <functional>
#include <string>

namespace testing_support {

// A fresh temporary directory made the current directory for the lifetime
// of the object. The destructor goes back to the directory that was current
// before and removes the temporary one with everything in it, also when the
// test fails.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return DirPath; }
  // The path of a file inside the directory.
  std::string File(const std::string& name) const { return DirPath + "/" + name; }

 private:
  std::string DirPath;
  std::string Previous;
};

// Runs body in a child process as a user who owns none of the test's files
// (root cannot be kept out of a directory by its permissions) and hands back
// the child's exit code: body's result, or -1 when the child could not be
// made or could not change its user.
int RunAsAnotherUser(const std::function<int()>& body);

// Small file helpers for tests; they fail the current test on error.
void WriteTestFile(const std::string& path, const std::string& bytes);
std::string ReadTestFile(const std::string& path);
bool TestFileExists(const std::string& path);

}  // namespace testing_support
