#pragma once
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

// Small file helpers for tests; they fail the current test on error.
void WriteTestFile(const std::string& path, const std::string& bytes);
std::string ReadTestFile(const std::string& path);
bool TestFileExists(const std::string& path);

}  // namespace testing_support
