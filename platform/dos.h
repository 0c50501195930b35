// DOS drives and files on host folders: 8.3 names that can never leave their
// drive's folder, sequential text files, fixed-length record files, directory
// search, free space, and per-drive fault injection for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class DriveKind { removable, fixed };

struct DriveFaults {
  bool write_protected = false;       // every create, write, delete, rename: 70
  bool not_ready = false;             // every access: 71
  std::optional<int64_t> full_after;  // bytes that may still be written, then 61
  bool full_for_new_files = false;    // a create is 61
  int fail_nth_write = 0;             // 1-based count of writes, 0 = off
  int fail_nth_write_code = 61;
  int writes_seen = 0;
};

struct FreeSpace {
  int sectors_per_cluster = 0;
  int free_clusters = 0;  // capped at 32767
  int bytes_per_sector = 0;
  int total_clusters = 0;
};

struct Drive {
  char letter = 'C';
  DriveKind kind = DriveKind::fixed;
  std::filesystem::path folder;
  DriveFaults faults;
  std::optional<FreeSpace> free_override;
};

// A parsed DOS file name: drive letter and the 8.3 name in upper case.
struct DosName {
  char drive = 0;
  std::string name;  // "I-ACME01.CNF"
};

struct FoundFile {
  std::string name;  // upper-case 8.3
  uint32_t size = 0;
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

enum class SeqMode { input, output, append };

// Open file modes as the run-time's OPEN statement knows them.
enum class FileMode { input, output, append, random };

class Dos {
 public:
  Dos();
  ~Dos();

  void add_drive(Drive d);
  void remove_drive(char letter);
  Drive* drive(char letter);
  const Drive* drive(char letter) const;
  std::vector<char> drive_letters() const;
  char current_drive() const { return current_; }
  void set_current_drive(char letter) { current_ = letter; }
  std::pair<int, int> version() const { return {3, 10}; }

  // Parses and checks a name (64 when not a valid DOS name, 71 for a drive
  // that is absent or not ready). Throws RuntimeError.
  DosName parse_name(std::string_view name) const;
  // Host path of a checked name (the file need not exist).
  std::filesystem::path host_path(const DosName& n) const;
  bool exists(std::string_view name) const;

  // ---- files by file number 1..15 ----
  void open(int number, std::string_view name, FileMode mode, int record_length = 128);
  // Closing a closed number does nothing. Closing a file written
  // sequentially moves its new contents over the old file; when that fails
  // the old file stays and the error is raised (the number is closed anyway).
  void close(int number);
  void close_all();  // every number closed; the first error raised after
  // Closes every number without finishing what is being written: files
  // opened for output keep their old contents. For a program stopped by an
  // error, whose rewrites are incomplete.
  void drop_unfinished();
  bool is_open(int number) const;
  FileMode mode_of(int number) const;

  // Sequential output.
  void write_text(int number, std::string_view text, bool line_end = true);
  void write_number_single(int number, float value, bool line_end = true);
  void write_number_double(int number, double value, bool line_end = true);
  // Sequential input.
  std::string line_input(int number);
  double input_number(int number);
  std::string input_string(int number);
  bool eof(int number);
  // Record files.
  std::vector<uint8_t> get(int number, int32_t record);
  void put(int number, int32_t record, std::span<const uint8_t> bytes);
  int record_length(int number) const;
  int64_t length_of(int number) const;  // bytes (LOF)

  // Whole-file services.
  void remove(std::string_view pattern);  // wildcards allowed; 53 when none
  void rename(std::string_view from, std::string_view to);
  std::vector<FoundFile> find(std::string_view pattern) const;  // name order
  FreeSpace free_space(char letter) const;

  // Raw whole-file access for the machine's own use (install, tests).
  std::vector<uint8_t> read_all(std::string_view name) const;
  void write_all(std::string_view name, std::span<const uint8_t> bytes);

 private:
  struct OpenFile;
  void mount(const Drive& d);
  // The configured, ready drive of a letter (71 otherwise).
  Drive& ready_drive(char letter);
  const Drive& ready_drive(char letter) const;
  // Fault checks before a write that makes the file grow by `bytes`, and the
  // bookkeeping of the space used once it succeeded.
  void check_write(Drive& d, int64_t bytes);
  void check_create(Drive& d);
  void use_space(Drive& d, int64_t bytes);
  void write_sequential(int number, std::string_view bytes);
  // Whether a file is open on some number (only for output or append when
  // `writers_only`).
  bool is_open_file(char drive, const std::string& name, bool writers_only) const;
  OpenFile& file(int number);
  const OpenFile& file(int number) const;
  std::map<char, Drive> drives_;
  char current_ = 'C';
  std::unique_ptr<OpenFile> files_[16];
};

}  // namespace plat
