// C03UPG: Convert Data Disk (command 99).
//
// Reads a company's data of the older version from the diskette in drive A
// (the item file of 94-byte records, the item index in partitions, the
// status file and the configuration) and writes on the target drive the
// item file in the two-record form, a new item index in partition files of
// 500 items, the sort chains with their bookmarks, a status file in the
// partitioned layout and a configuration in the current form. It then queues
// command 98, with which the queue runner joins the partitions into the
// company's single item index.
//
// The source on drive A is only read until the target is complete; its item
// file, status file and index partitions are deleted at the very end. On the
// target the configuration file is written last: until then the target still
// holds a configuration of the older version, so a conversion cut short by a
// full or failing disk is offered again by the module menu and redone from
// the untouched source. A target that is already converted (its status file
// in the current layout, or the partitions of a conversion whose
// configuration was written) is never converted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/field_editor.h"
#include "common/item_file.h"
#include "common/module_program.h"
#include "common/status_file.h"

namespace maintenance {

// The item record of the older version: one 94-byte record per item, the
// item number not in it (it is the index key / 2).
inline constexpr int old_item_record_length = 94;
namespace old_item_offset {
inline constexpr size_t primary_vendor = 0;     // 16-bit integer
inline constexpr size_t reorder_point = 2;      // packed 3
inline constexpr size_t department_tax = 5;     // byte
inline constexpr size_t reorder_qty = 6;        // packed 3
inline constexpr size_t units_sold_ptd = 9;     // packed 2
inline constexpr size_t units_sold_ytd = 11;    // packed 3
inline constexpr size_t list_price = 14;        // packed 4
inline constexpr size_t layer_qty = 18;         // three packed 3
inline constexpr size_t layer_cost = 27;        // three packed 4
inline constexpr size_t qty_on_order = 39;      // packed 3
inline constexpr size_t qty_on_backorder = 42;  // packed 3
inline constexpr size_t vendor_ref = 45;        // 12 characters
inline constexpr size_t description = 57;       // 15 characters
inline constexpr size_t stocking_unit = 72;     // 2 characters
inline constexpr size_t branch_qty = 74;        // 20 bytes, ten packed 2
}  // namespace old_item_offset

// The new item of an old record: every field carried over, the item key the
// number as 4 digits with an empty category, the period figures 0, the sort
// links not yet set (-1). Units sold this period above 32767 become 0.
common::Item convert_old_item(std::span<const uint8_t> old_record, int item_number);

// Partitions of the new index: 10 on a fixed disk, 3 on a diskette; each
// holds up to 500 items and is written as an image of entries 0 to 500.
inline constexpr int convert_partition_items = 500;
inline constexpr int convert_partitions_fixed = 10;
inline constexpr int convert_partitions_removable = 3;

class OldItemIndex;

class ConvertDataDisk : public common::ModuleProgram {
 public:
  ConvertDataDisk();

 protected:
  void main() override;

 private:
  void set_up();
  void draw_heading();
  void draw_instructions();
  // The instruction screen up to Enter (true) or F1 (false).
  bool wait_for_instructions();
  bool source_status_opens();
  // What the target drive holds: its status file's layout and whether its
  // configuration is of the current form.
  struct TargetState {
    bool has_status = false;
    int capacity = 0;  // integer part of status cell 18
    float index_end = 0;
    bool configuration_current = false;
    // Converted data: the current layout, or the partitions of a
    // conversion that wrote its configuration.
    bool converted() const;
    // A conversion whose items are all written, its configuration perhaps
    // not yet.
    bool conversion_finished() const;
  };
  TargetState read_target_state();
  // The target's item file holds the first two old items where the old
  // index names their records.
  bool target_holds_old_items(OldItemIndex& old_index);
  void rewrite_configuration();
  // Writes the target's file of `extension` through `write` (given the
  // prefix to write under): over the old file, which the rewrite replaces
  // whole or not at all, or, for a new file, under the scratch prefix and
  // then renamed: a disk that fills up leaves the old file, or none.
  void replace_target_file(std::string_view extension, const std::function<void(std::string_view)>& write);
  [[noreturn]] void convert(const common::StatusFile& old_status, OldItemIndex& old_index);
  void show_progress(int counter, float total);
  void delete_source_files();
  void make_sure_of_program_disk();
  // Back to the queue runner; after a conversion (or data found converted)
  // with command 98 queued.
  [[noreturn]] void leave(bool queue_completion);

  common::FieldEditor& editor() { return *editor_; }

  std::optional<common::FieldEditor> editor_;
  std::string label_;
  std::string source_prefix_;
  std::string target_prefix_;
  char target_drive_ = 'A';
  bool target_fixed_ = false;
  int partitions_ = convert_partitions_removable;
};

}  // namespace maintenance
