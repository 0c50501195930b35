// A host folder of its own for one test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace testutil {

// Owns the folder from construction to destruction. Copying is ruled out because each copy's
// destructor would remove the same tree.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "invctl-";
    if (info != nullptr) name += std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in their names, as in Terminals/CursesPaint, which would
    // otherwise turn into nested folders.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps parallel runs apart. Two of these alive in one test would share a path,
    // so a test takes only one.
    path_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // With an error code the removal reports failure without throwing, which in a destructor would
    // end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Every path below the folder, relative, for "nothing else was touched".
  std::set<std::string> listing() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_))
      out.insert(std::filesystem::relative(e.path(), path_).generic_string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testutil
