// The records of a drive's redo log (platform/redo_log.h): what one record
// holds, and its bytes.
//
// A record is the final state of every host file one group left on one
// drive: a file gone, a new file (its bytes, zeros where none are held), a
// file patched block by block, a file moved here from another name of the
// folder and then patched, or a large file written whole whose bytes were written
// beside the log under a name of its own (its name and their sum). It checks
// itself with a sum and an end mark, so a record cut short or damaged is
// never taken for a complete one.
//
// A log begins with a header of its own, before its first record: how far
// its records have been applied to the files (the offset in the log up to
// which every record was), checked by a sum of its own. It lies within the
// first sector, so that one write replaces it whole. A log written before
// there was a header begins with its first record.
//
// A group that spans drives leaves one record on each: the parts on the
// other drives first, then the commit record on its first drive, which is
// the group's one commit point. A part names the folder of the commit
// record's drive; the commit record names the folders of the parts.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/write_group.h"

namespace plat {

enum class RecordRole : uint8_t {
  alone = 0,   // a group on one drive: committed once the record is on the disk
  part = 1,    // committed when its group's commit record is on the first drive
  commit = 2,  // the first drive's part, and the commit point of the group
};

struct RedoRecord {
  uint64_t group = 0;  // names the group across drives; 0 when it is alone
  RecordRole role = RecordRole::alone;
  // The folders of the other drives of the group, relative to the log's own
  // folder where they can be: for a part the commit record's drive, for the
  // commit record the parts' drives.
  std::vector<std::string> peers;
  std::map<std::string, HeldFile> files;

  // Whether applying the record moves a file from one name to another.
  bool moves() const;
  // Whether it holds a file placed beside the log (HeldFile::placed).
  bool places() const;
};

// The sum a file placed beside the log is checked by, over its bytes; and
// the same over the bytes a held file's blocks keep, in order.
uint64_t placed_bytes_sum(std::span<const uint8_t> bytes);
uint64_t held_bytes_sum(const HeldFile& f);

// A record's bytes as the pieces they are written from: its own fields, and
// the held blocks where the held writes keep them, so nothing is copied.
class RecordPieces {
 public:
  explicit RecordPieces(const RedoRecord& record);
  // Valid while this object and the record live.
  std::vector<iovec> pieces() const;
  std::size_t length() const { return length_; }

 private:
  struct Cut {
    const uint8_t* data;  // nullptr: meta bytes from `at`
    std::size_t at;
    std::size_t count;
  };
  void cut_meta();
  std::vector<uint8_t> meta_;
  std::vector<Cut> cuts_;
  std::size_t cut_from_ = 0;
  std::size_t length_ = 0;
};

// ---- a log's header ----
inline constexpr std::size_t redo_log_header_length = 32;
using RedoLogHeader = std::array<uint8_t, redo_log_header_length>;
RedoLogHeader encode_redo_log_header(uint64_t applied_end);
// What a log begins with: a record, or nothing at all (a log written before
// there was a header); a header whose magic, version and sum are sound (its
// `applied_end` given); or anything else (a header damaged, or cut short).
enum class LogStart { record, header, damaged_header };
LogStart read_redo_log_header(std::span<const uint8_t> bytes, uint64_t& applied_end);
// Where a log's first record begins: after the header it has, or ought to
// have (which may be past the end of bytes cut short).
std::size_t redo_log_records_start(std::span<const uint8_t> bytes);

// ---- records ----
std::vector<uint8_t> encode_redo_record(const RedoRecord& record);
// The bytes a record takes in its log, counted without writing it.
std::size_t redo_record_length(const RedoRecord& record);
// The same for a record of `files` alone on its drive.
std::size_t redo_record_length(const std::map<std::string, HeldFile>& files);
// The sum a record of version 2 to 4 ends with, over its bytes up to it.
uint64_t redo_record_sum(std::span<const uint8_t> bytes);
// The record at the start of `bytes` and its length in `used`; nullopt for
// one cut short or damaged.
std::optional<RedoRecord> decode_redo_record(std::span<const uint8_t> bytes, std::size_t& used);
// Every complete record at the start of a log (after its header), in the
// order written: the records after the first one cut short or damaged are
// dropped with it.
std::vector<RedoRecord> decode_redo_log_records(std::span<const uint8_t> bytes);

// The same for the files of records that stand alone.
std::vector<uint8_t> encode_redo_log(const std::map<std::string, HeldFile>& files);
// One whole record and nothing after it, or nullopt.
std::optional<std::map<std::string, HeldFile>> decode_redo_log(std::span<const uint8_t> bytes);
std::vector<std::map<std::string, HeldFile>> decode_redo_records(std::span<const uint8_t> bytes);

}  // namespace plat
