// C03UPG: Convert Data Disk.
#include "maintenance/convert_data_disk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "common/company_code.h"
#include "common/company_config.h"
#include "common/company_password.h"
#include "common/item_index.h"
#include "common/memory_image.h"
#include "common/packed.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "common/sort_bookmarks.h"
#include "maintenance/item_maintenance.h"
#include "maintenance/sort_chains.h"
#include "platform/numbers.h"

namespace maintenance {

namespace cell = common::status_cell;
using common::SortOrder;

namespace {

constexpr char source_drive = 'A';
// The old item file has a slot of its own beside the new one (slot 3); the
// address slot is free in this program.
constexpr int old_item_slot = common::slot::address;

using common::field_exit::exit_f1;
using common::field_exit::exit_f2;

constexpr int instruction_column = 15;
constexpr int instruction_top_row = 4;
constexpr int instruction_answer_row = 16;
constexpr int converting_row = 21;
constexpr int converting_column = 25;
constexpr int progress_row = 20;
constexpr int progress_column = 30;
constexpr int program_disk_row = 10;

// Old status cell 18 of data already in the current layout.
constexpr int current_capacity = 8000;
// Old index end above which a diskette cannot take the converted items.
constexpr float removable_index_end_limit = 1500;
constexpr std::string_view converted_release_tag = "MM/DD/YY";
constexpr int highest_item_number = 9999;

// Bytes 29 to 32 of record A: the item number's digits.
constexpr size_t item_number_digits = common::item_a_offset::item_key;

std::string number_text(float value) { return plat::number_text_single(value); }

int partition_lowest_cell(int p) { return 17 + 3 * p; }
int partition_highest_cell(int p) { return 18 + 3 * p; }
int partition_count_cell(int p) { return 19 + 3 * p; }

// An index key of the old data: 2 x an item number of 1 to 9999.
int item_number_of_key(int key) {
  if (key < 2 || key > 2 * highest_item_number || key % 2 != 0) common::damaged_file();
  return key / 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// The old records

common::Item convert_old_item(std::span<const uint8_t> old, int item_number) {
  namespace o = old_item_offset;
  if (old.size() < size_t(old_item_record_length)) common::damaged_file();
  const auto packed = [&](size_t at, size_t width) { return common::get_packed(old.subspan(at, width)); };
  const auto text = [&](size_t at, size_t width) { return common::text_at(old, at, width); };
  common::Item item;
  common::ItemRecordA& a = item.a;
  a.primary_vendor = common::word_at(old, o::primary_vendor);
  a.reorder_point = packed(o::reorder_point, 3);
  a.department_tax = old[o::department_tax];
  a.reorder_qty = packed(o::reorder_qty, 3);
  // The new field is a 16-bit integer: a count beyond it starts again at 0.
  const double sold_ptd = packed(o::units_sold_ptd, 2);
  a.units_sold_ptd = sold_ptd > 32767 ? int16_t(0) : int16_t(sold_ptd);
  a.units_sold_ytd = float(packed(o::units_sold_ytd, 3));
  a.list_price = packed(o::list_price, 4);
  for (size_t i = 0; i < 3; ++i) a.layer_qty[i] = packed(o::layer_qty + 3 * i, 3);
  a.item_key = common::make_item_key(item_number, "");
  a.vendor_ref = text(o::vendor_ref, size_t(common::vendor_ref_width));
  a.description = text(o::description, size_t(common::description_width));
  a.links = {};

  common::ItemRecordB& b = item.b;
  for (size_t i = 0; i < 3; ++i) b.layer_cost[i] = packed(o::layer_cost + 4 * i, 4);
  b.stocking_unit = text(o::stocking_unit, size_t(common::stocking_unit_width));
  // All ten branch quantities go over, so the 20 bytes stay as they were.
  for (size_t i = 0; i < size_t(common::item_branch_count); ++i)
    b.branch_qty[i] = packed(o::branch_qty + 2 * i, 2);
  b.qty_on_order = packed(o::qty_on_order, 3);
  b.qty_on_backorder = packed(o::qty_on_backorder, 3);
  return item;
}

// ---------------------------------------------------------------------------
// The old item index: partitions of s entries behind entry 0, one loaded at
// a time; old position g lies in partition (g - 1) / s + 1.

class OldItemIndex {
 public:
  OldItemIndex(plat::Runtime& rt, std::string prefix, int per_partition)
      : rt_(rt), prefix_(std::move(prefix)), per_partition_(per_partition) {
    if (per_partition_ < 1) common::damaged_file();
  }

  // The entry at old position g. An entry that the partition's image does
  // not reach reads as (0, 0) when `lenient`, else the data is damaged.
  common::IndexEntry entry(int g, bool lenient) {
    const int partition = (g - 1) / per_partition_ + 1;
    if (partition != loaded_) {
      data_ = common::read_memory_image(rt_, common::slot::sequential,
                                        prefix_ + ".I" + std::to_string(partition), 65535);
      loaded_ = partition;
    }
    const size_t at = size_t(g - (partition - 1) * per_partition_) * size_t(common::index_entry_size);
    if (at + 4 > data_.size()) {
      if (!lenient) common::damaged_file();
      return {};
    }
    return {uint16_t(common::word_at(data_, at)), uint16_t(common::word_at(data_, at + 2))};
  }

 private:
  plat::Runtime& rt_;
  std::string prefix_;
  int per_partition_ = 1;
  int loaded_ = 0;
  std::vector<uint8_t> data_;
};

// ---------------------------------------------------------------------------
// The new item index in partition files: images of entries 0 to 500, one
// held in memory with a changed mark. The status cells 16, 17, 19 and the
// three cells of each partition keep the bookkeeping.

namespace {

class PartitionedIndex {
 public:
  PartitionedIndex(plat::Runtime& rt, std::string prefix, int partitions, common::StatusFile& status)
      : rt_(rt), prefix_(std::move(prefix)), partitions_(partitions), status_(status) {}

  void write_empty_partitions() {
    const std::vector<uint8_t> empty(image_bytes, 0);
    for (int p = 1; p <= partitions_; ++p)
      common::write_memory_image(rt_, common::slot::sequential, name_of(p), empty);
  }

  // Holds partition p, writing the held one first when it was changed.
  void load(int p) {
    if (p == held_) return;
    if (changed_) write_held();
    const std::vector<uint8_t> data =
        common::read_memory_image(rt_, common::slot::sequential, name_of(p), image_bytes);
    entries_ = {};
    for (size_t i = 0; i + 1 < entries_.size() && 4 * i + 3 < data.size(); ++i)
      entries_[i] = {uint16_t(common::word_at(data, 4 * i)), uint16_t(common::word_at(data, 4 * i + 2))};
    held_ = p;
    changed_ = false;
  }

  void write_held() {
    std::vector<uint8_t> data;
    data.reserve(image_bytes);
    for (size_t i = 0; i <= size_t(convert_partition_items); ++i) {
      const common::IndexEntry& e = entries_[i];
      common::append_word(data, int16_t(e.key));
      common::append_word(data, int16_t(e.record));
    }
    common::write_memory_image(rt_, common::slot::sequential, name_of(held_), data);
    changed_ = false;
  }

  // Whether item `number` is in the index. Either way the partition where
  // it belongs is held afterwards (the first whose highest number is not
  // below it, else the last in use) and the place it would take is kept for
  // add(). Items come in ascending order, so that is the last partition.
  bool find(int number) {
    const int in_use = std::max(1, int(status_.cell(cell::item_partition_count)));
    int p = in_use;
    for (int q = 1; q <= in_use; ++q) {
      if (status_.cell(partition_highest_cell(q)) >= float(number)) {
        p = q;
        break;
      }
    }
    load(p);
    const int key = 2 * number;
    const int count = count_of(p);
    insert_at_ = count + 1;
    for (int i = 1; i <= count; ++i) {
      if (entries_[size_t(i)].key == key) return true;
      if (entries_[size_t(i)].key > key) {
        insert_at_ = i;
        break;
      }
    }
    return false;
  }

  // Every item slot of the partitions is in use.
  bool full() const {
    return std::floor(status_.cell(cell::item_records_allocated) / 2) >=
           double(partitions_ * convert_partition_items);
  }

  // A new pair of records at the end of the item file. A conversion starts
  // from an empty index and never frees a slot, so there is nothing to reuse.
  int allocate_record() {
    float& allocated = status_.cell(cell::item_records_allocated);
    allocated += 2;
    return int(allocated) - 1;
  }

  // Puts (2 x number, record) at the place find() left, after a find() that
  // gave false. A full partition passes its last entry on to the first
  // place of the next one, up to the partition of the index's end.
  void add(int number, int record) {
    common::IndexEntry carry{uint16_t(2 * number), uint16_t(record)};
    int at = insert_at_;
    for (;;) {
      const int count = count_of(held_);
      for (int i = count; i >= at; --i) entries_[size_t(i + 1)] = entries_[size_t(i)];
      entries_[size_t(at)] = carry;
      changed_ = true;
      if (count < convert_partition_items) {
        set_cells(held_, count + 1);
        break;
      }
      carry = entries_[size_t(convert_partition_items + 1)];
      entries_[size_t(convert_partition_items + 1)] = {};
      set_cells(held_, convert_partition_items);
      if (held_ >= partitions_) common::damaged_file();  // full() was asked first
      load(held_ + 1);
      at = 1;
    }
    status_.cell(cell::item_index_end) += 1;
    status_.cell(cell::item_partition_count) = float(held_);
  }

 private:
  static constexpr size_t image_bytes =
      size_t(convert_partition_items + 1) * size_t(common::index_entry_size);

  std::string name_of(int p) const { return prefix_ + ".I" + std::to_string(p); }
  int count_of(int p) const { return int(status_.cell(partition_count_cell(p))); }
  void set_cells(int p, int count) {
    status_.cell(partition_lowest_cell(p)) = float(entries_[1].key / 2);
    status_.cell(partition_highest_cell(p)) = float(entries_[size_t(count)].key / 2);
    status_.cell(partition_count_cell(p)) = float(count);
  }

  plat::Runtime& rt_;
  std::string prefix_;
  int partitions_ = 1;
  common::StatusFile& status_;
  // Entries 0 to 500 and one more, the place an entry passes through on its
  // way to the next partition.
  std::array<common::IndexEntry, size_t(convert_partition_items) + 2> entries_{};
  int held_ = 0;
  bool changed_ = false;
  int insert_at_ = 1;
};

}  // namespace

// ---------------------------------------------------------------------------
// The program

ConvertDataDisk::ConvertDataDisk() : ModuleProgram("C03UPG") {}

void ConvertDataDisk::main() {
  common::FieldEditorOptions options;
  options.legend = false;
  editor_.emplace(screen(), options);
  editor().set_function_keys(common::key_kind::end_flush);
  set_up();
  draw_heading();
  if (target_drive_ == source_drive) {
    // The old and the new files would be the same files.
    screen().show_error_message("Cannot Convert Onto Drive A");
    leave(false);
  }

  TargetState target;
  for (;;) {
    if (!wait_for_instructions()) leave(false);
    target = read_target_state();
    if (target.converted()) {
      // Converted data is never converted again, whatever drive A holds:
      // its items, status and configuration may have changed since.
      // Command 98 only loads its index (or joins the partitions of a
      // conversion that ended before the queue runner joined them).
      screen().show_error_message("Data Disk Already Converted");
      leave(true);
    }
    if (source_status_opens()) break;
    screen().show_error_message("Invalid Data Disk In Drive A");
  }
  const common::StatusFile old_status = common::read_status_file(rt(), source_prefix_);
  const float old_capacity = old_status.cell(cell::item_index_capacity);
  if (int(std::floor(old_capacity)) == current_capacity) {
    // Data of the current layout in drive A has nothing to give a target
    // that is not converted: only the configuration of a finished
    // conversion is completed from it. Command 98 over old index pieces
    // would make a company that looks converted and is not.
    if (target.conversion_finished()) {
      rewrite_configuration();
      leave(true);
    }
    screen().show_error_message(
        target.has_status ? std::string("Converted Data In Drive A, Old Data In Drive ") + target_drive_
                          : std::string("Invalid Data Disk In Drive ") + target_drive_);
    leave(false);
  }
  OldItemIndex old_index(rt(), source_prefix_, int(std::floor(old_capacity)));
  if (target.conversion_finished() && target_holds_old_items(old_index)) {
    // A conversion of this data that ended before its configuration was
    // written: what it had left to do is done now, once.
    rewrite_configuration();
    delete_source_files();
    leave(true);
  }
  if (old_status.cell(cell::item_index_end) > removable_index_end_limit && !target_fixed_) {
    // Nothing has been written: the target keeps its data of the older
    // version, and no command 98 may join it as if it were converted.
    screen().show_error_message("Too Many Items To Convert");
    leave(false);
  }
  convert(old_status, old_index);
}

void ConvertDataDisk::set_up() {
  const common::SharedContext& c = ctx();
  const std::string code = session().company_code();
  const char data_drive = c.data_drive.empty() ? ' ' : c.data_drive.front();
  label_ = std::string("(") + data_drive + ") " + code;
  source_prefix_ = common::company_prefix(std::string(1, source_drive) + ":", code);
  target_drive_ =
      data_drive == source_drive && !c.program_prefix.empty() ? c.program_prefix.front() : data_drive;
  target_prefix_ = common::company_prefix(std::string(1, target_drive_) + ":", code);
  target_fixed_ = system_block().drive_type(target_drive_) == launcher::DriveType::fixed;
  partitions_ = target_fixed_ ? convert_partitions_fixed : convert_partitions_removable;
  if (session().data_drive_letter() != target_drive_) session().set_data_drive_letter(target_drive_);
}

// ---- screens ----

void ConvertDataDisk::draw_heading() { screen().show_heading("I/C - Convert Data Disk: " + label_); }

void ConvertDataDisk::draw_instructions() {
  common::Screen& s = screen();
  s.locate_clear_to_bottom(instruction_top_row, instruction_column);
  s.colour_normal();
  s.print_at(11, instruction_column, "Insert a copy of your current I/C data disk in ");
  s.print_at(12, instruction_column,
             std::string("drive A. Another copy must be in drive ") + target_drive_ + ".");
  s.print_at(14, instruction_column, "When ready, press ");
  screen().print_inverse(ctx().enter_key_name);
  s.print_at(instruction_answer_row, instruction_column, "Otherwise press ");
  screen().print_inverse(ctx().fkey_prefix + "1 ");
  s.print(" ");
}

bool ConvertDataDisk::wait_for_instructions() {
  for (;;) {
    draw_instructions();
    const common::Field answer{instruction_answer_row, rt().cursor_col(), common::FieldType::text, 0, ""};
    for (;;) {
      const int exit = editor().edit_text_field(answer);
      if (exit == exit_f1) return false;
      if (exit == common::field_exit::empty_enter) return true;
      if (exit == common::field_exit::back || exit == exit_f2) {
        draw_heading();
        break;
      }
    }
  }
}

void ConvertDataDisk::show_progress(int counter, float total) {
  common::Screen& s = screen();
  s.locate_clear_line(progress_row, progress_column);
  s.print("STATUS " + number_text(float(counter)) + " : " + number_text(total));
}

// ---- the check ----

bool ConvertDataDisk::source_status_opens() {
  const int error = rt().trap([&] {
    rt().open(common::slot::sequential, common::company_file(source_prefix_, ".S"), plat::FileMode::input);
    rt().close(common::slot::sequential);
  });
  if (error != 0) rt().trap([&] { rt().close(common::slot::sequential); });
  return error == 0;
}

ConvertDataDisk::TargetState ConvertDataDisk::read_target_state() {
  TargetState state;
  common::StatusFile status;
  const int error = rt().trap([&] { status = common::read_status_file(rt(), target_prefix_); });
  if (error != 0) {
    const plat::RuntimeError failure = rt().last_error();
    rt().trap([&] { rt().close(common::slot::sequential); });
    // No status file: nothing converted there. Anything else (a drive not
    // ready, a damaged file) stops before a single write.
    if (error != plat::err::file_not_found) plat::raise(failure.code, failure.line);
    return state;
  }
  state.has_status = true;
  state.capacity = int(std::floor(status.cell(cell::item_index_capacity)));
  state.index_end = status.cell(cell::item_index_end);
  common::CompanyConfig config;
  config.line1_has_separator = false;  // stays so when the file is missing
  common::read_configuration_file(rt(), target_prefix_, config);
  state.configuration_current = config.line1_has_separator;
  return state;
}

bool ConvertDataDisk::TargetState::converted() const {
  // The configuration in the current form is written last, so with the
  // partitioned layout it tells of a conversion that ran to its end.
  return capacity == current_capacity || (capacity == convert_partition_items && configuration_current);
}

bool ConvertDataDisk::TargetState::conversion_finished() const {
  // The status file of a conversion holds the items only from its last
  // write on; the one written at the start has an empty index.
  return capacity == convert_partition_items && index_end > 1;
}

bool ConvertDataDisk::target_holds_old_items(OldItemIndex& old_index) {
  rt().open(common::slot::item, common::company_file(target_prefix_, ".INV"), plat::FileMode::random,
            common::item_record_length);
  bool converted = false;
  for (int g = 1; g <= 2; ++g) {
    const common::IndexEntry entry = old_index.entry(g, true);
    if (entry.record == 0) {
      converted = true;
      break;
    }
    const std::vector<uint8_t> record = rt().get(common::slot::item, entry.record);
    const std::string digits(record.begin() + std::ptrdiff_t(item_number_digits),
                             record.begin() + std::ptrdiff_t(item_number_digits + 4));
    if (plat::val(digits) * 2 != double(entry.key)) break;
    if (g == 2) converted = true;
  }
  rt().close(common::slot::item);
  return converted;
}

// The configuration of the target: drive A's name, numbers and texts. A
// configuration of the older form (or none) has no password, so the
// converted company gets none and the release tag of converted data; one
// already in the current form keeps its stored password and release tag.
// What cannot be read is written as 0 or as an empty text.
void ConvertDataDisk::rewrite_configuration() {
  common::CompanyConfig config;
  config.line1_has_separator = false;  // stays so when the file is missing
  common::read_configuration_file(rt(), source_prefix_, config);
  if (!config.line1_has_separator) {
    config.password_stored = common::stored_no_password();
    config.release_tag = std::string(converted_release_tag);
  }
  replace_target_file(
      ".CNF", [&](std::string_view prefix) { common::write_configuration_file(rt(), prefix, config); });
}

void ConvertDataDisk::replace_target_file(std::string_view extension,
                                          const std::function<void(std::string_view)>& write) {
  const std::string target = common::company_file(target_prefix_, extension);
  // A file that is there is replaced whole or not at all by the rewrite
  // itself: a failure keeps the old contents, and there is never a moment
  // without the file.
  if (!rt().find(target).empty()) {
    write(target_prefix_);
    return;
  }
  // A new file is written in a write group: it is there whole or not at
  // all, and a disk that fills up leaves nothing behind.
  plat::WriteGroup file(rt());
  write(target_prefix_);
  file.commit();
}

// ---- the conversion ----

void ConvertDataDisk::convert(const common::StatusFile& old_status, OldItemIndex& old_index) {
  common::Screen& s = screen();
  const float old_end = old_status.cell(cell::item_index_end);

  draw_heading();
  const std::string_view creating = " Creating Files - Please Stand By ";
  s.locate(ctx().message_row, std::floor(ctx().centre_column - double(creating.size()) / 2));
  s.print_highlighted(creating);

  const std::string item_file = common::company_file(target_prefix_, ".INV");
  rt().open(common::slot::item, item_file, plat::FileMode::random, common::item_record_length);
  rt().close(common::slot::item);
  common::write_sort_bookmarks(rt(), target_prefix_, common::SortBookmarks{});
  common::StatusFile status(common::status_min_cells + 3 * partitions_);
  status.section_start = old_status.section_start;
  status.cell(cell::item_bookmark_base) = 1;
  status.cell(cell::item_index_end) = 1;
  status.cell(cell::item_records_allocated) = 0;
  status.cell(cell::item_index_capacity) = float(convert_partition_items) + float(partitions_) / 100.0f;
  status.cell(cell::item_partition_count) = 0;
  PartitionedIndex index(rt(), target_prefix_, partitions_, status);
  index.write_empty_partitions();
  const auto write_status = [&](std::string_view prefix) { common::write_status_file(rt(), prefix, status); };
  replace_target_file(".S", write_status);
  index.load(1);
  common::SortBookmarks marks = common::read_sort_bookmarks(rt(), target_prefix_);
  common::open_item_file(rt(), target_prefix_);

  s.locate_clear_to_bottom(instruction_top_row, 0);
  s.locate(converting_row, converting_column);
  s.print_highlighted(" Converting Inventory Items ");

  rt().open(old_item_slot, common::company_file(source_prefix_, ".INV"), plat::FileMode::random,
            old_item_record_length);
  SortChains chains(rt(), marks);
  bool cut_short = false;
  for (int g = 1;; ++g) {
    show_progress(g, old_end);
    if (!(float(g) < old_end)) break;
    const common::IndexEntry entry = old_index.entry(g, false);
    const std::vector<uint8_t> old_record = rt().get(old_item_slot, entry.record);
    const int number = item_number_of_key(entry.key);
    if (index.find(number)) continue;
    if (index.full()) {
      s.show_error_message(item_limit_message);
      cut_short = true;
      break;
    }
    const common::Item item = convert_old_item(old_record, number);
    const int record = index.allocate_record();
    chains.write_record(record, common::encode_item_a(item.a));
    rt().put(common::slot::item, record + 1, common::encode_item_b(item.b, common::item_branch_count));
    index.add(number, record);

    ChainChanges changes{};
    for (int k = 0; k < common::sort_order_count; ++k) changes[size_t(k)] = chains.link(SortOrder(k), record);
    const int items = int(status.cell(cell::item_index_end) - status.cell(cell::item_bookmark_base));
    chains.update_bookmarks(common::bookmark_row_of(items - 1), ChainMove::link, changes);
    common::write_sort_bookmarks(rt(), target_prefix_, marks);
  }

  rt().close(common::slot::item);
  index.write_held();
  for (int c = 1; c <= cell::daily_invoice_count; ++c) status.cell(c) = old_status.cell(c);
  replace_target_file(".S", write_status);
  // The configuration in the current form is what marks the target as
  // converted, so it is written only now that everything else is there.
  rewrite_configuration();
  rt().close(old_item_slot);
  // A conversion cut short by the item limit left items behind: the old
  // data stays on drive A as the only whole copy.
  if (!cut_short) delete_source_files();
  leave(true);
}

void ConvertDataDisk::delete_source_files() {
  for (std::string_view extension : {".INV", ".S", ".I1", ".I2", ".I3", ".I4"}) {
    const int error = rt().trap([&] { rt().kill(common::company_file(source_prefix_, extension)); });
    if (error != 0 && error != plat::err::file_not_found) plat::raise(error, rt().last_error().line);
  }
}

// ---- leaving ----

void ConvertDataDisk::make_sure_of_program_disk() {
  common::Screen& s = screen();
  const std::string system_file = ctx().program_prefix + "03SYCNF.ZEB";
  const char program_drive = ctx().program_prefix.empty() ? ' ' : ctx().program_prefix.front();
  for (;;) {
    const int error = rt().trap([&] {
      rt().open(common::slot::sequential, system_file, plat::FileMode::input);
      rt().input_string(common::slot::sequential);
      rt().input_string(common::slot::sequential);
      rt().close(common::slot::sequential);
    });
    if (error == 0) return;
    rt().trap([&] { rt().close(common::slot::sequential); });
    for (;;) {
      s.locate_clear_to_bottom(program_disk_row, 0);
      s.colour_normal();
      const double column = ctx().centre_column - 22;
      s.print_at(11, column, std::string("Be sure the I/C program disk is in drive ") + program_drive);
      s.print_at(12, column, "Press ");
      screen().print_inverse(ctx().enter_key_name);
      s.print(" to continue ");
      const int exit =
          editor().edit_text_field(common::Field{12, rt().cursor_col(), common::FieldType::text, 0, ""});
      if (exit == common::field_exit::empty_enter) break;
    }
  }
}

void ConvertDataDisk::leave(bool queue_completion) {
  make_sure_of_program_disk();
  if (queue_completion) {
    const launcher::SessionBlock s = session();
    s.set_queued(0, launcher::QueueEntry{ctx().current_command.menu_number, 98, 0});
    // Block 4 holds nothing of the converted data: command 98 loads it anew.
    s.set_index_loaded(0);
  }
  chain_to_program("QRN");
}

}  // namespace maintenance
