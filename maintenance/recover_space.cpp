// C03RCL: Recover Space.
#include "maintenance/recover_space.h"

#include <utility>
#include <vector>

#include "common/company_code.h"
#include "common/memory_image.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "launcher/system_block.h"

namespace maintenance {
namespace {

using common::field_exit::exit_f1;
constexpr int program_drive_fixed = 2;

// The rebuilt purchase order file is written on its own slot while the
// one it is copied from is open on the order slot.
constexpr int rebuilt_order_slot = 7;

constexpr int caution_row = 5;
constexpr int go_row = 21;
constexpr int final_row = 5;

constexpr char backquote = char(96);

bool file_exists(plat::Runtime& rt, const std::string& name) { return !rt.find(name).empty(); }

// Deletes every file of a pattern; a pattern that matches nothing is fine.
void remove_matching(plat::Runtime& rt, const std::string& pattern) {
  const int e = rt.trap([&] { rt.kill(pattern); });
  if (e != 0 && e != plat::err::file_not_found) plat::raise(e, rt.last_error().line);
}

// One record of the purchase order file open on the order slot, copied to
// the same record number of the rebuilt file. All 14 bytes of a head or a
// line are its fields, so the record is taken whole and its reals stay
// exactly as they were written.
void copy_order_record(plat::Runtime& rt, int record) {
  rt.put(rebuilt_order_slot, record, rt.get(common::slot::order, record));
}

}  // namespace

char scratch_drive(char program_drive, bool program_fixed, char data_drive, bool data_fixed) {
  return !program_fixed && data_fixed ? data_drive : program_drive;
}

RecoverSpaceNames recover_space_names(char data_drive, char scratch, std::string_view code) {
  const std::string data = std::string(1, data_drive) + ":";
  const std::string c(code);
  return RecoverSpaceNames{data + "I-" + c, std::string(1, scratch) + ":II" + c, data + "I$" + c,
                           data + "I~" + c};
}

void copy_purchase_order_files(plat::Runtime& rt, std::string_view from, std::string_view to,
                               const common::StatusFile& status) {
  for (int r = 1; r <= common::po_bitmap_records; ++r)
    common::write_bitmap_record(rt, to, r, common::read_bitmap_record(rt, from, r));

  const common::OpenPoList list = common::load_open_order_list(rt, from, status);
  common::write_memory_image(rt, common::slot::sequential, common::company_file(to, ".POX"),
                             common::open_po_list_bytes(list));

  common::open_order_file(rt, from);
  rt.open(rebuilt_order_slot, common::company_file(to, ".PO"), plat::FileMode::random,
          common::po_record_length);
  for (int i = 1; i < list.count(); ++i) {
    // The order is read whole first: its chain is checked to stay inside
    // the file and to end.
    const int head = list.entries[size_t(i)].head_record;
    const common::PurchaseOrder order = common::read_purchase_order(rt, head);
    copy_order_record(rt, head);
    for (const common::OrderLineAt& line : order.lines) copy_order_record(rt, line.record);
  }
  rt.close(rebuilt_order_slot);
  rt.close(common::slot::order);
}

void settle_order_files(plat::Runtime& rt, const RecoverSpaceNames& names) {
  for (std::string_view ext : order_file_extensions) {
    const std::string own = common::company_file(names.company, ext);
    if (file_exists(rt, own)) continue;
    // The old file is preferred; the rebuilt one is as good, since the
    // bitmap and the list come back unchanged and the rebuilt order file
    // holds every record they reach at its old place.
    for (const std::string* spare : {&names.backup, &names.rebuilt}) {
      const std::string name = common::company_file(*spare, ext);
      if (!file_exists(rt, name)) continue;
      rt.rename(name, own);
      break;
    }
  }
  remove_matching(rt, names.rebuilt + ".*");
  remove_matching(rt, names.backup + ".*");
}

void swap_in_rebuilt_files(plat::Runtime& rt, const RecoverSpaceNames& names) {
  // One write group: the disk holds the company's old files or the rebuilt
  // ones, never some of each. A failure before the commit leaves the old
  // ones; a kill once the group's log is written leaves the rest to the
  // next start.
  plat::WriteGroup group(rt);
  for (std::string_view ext : order_file_extensions) {
    const std::string own = common::company_file(names.company, ext);
    rt.kill(own);
    rt.rename(common::company_file(names.rebuilt, ext), own);
  }
  group.commit();
}

// ---- the program ----

RecoverSpace::RecoverSpace() : ModuleProgram("C03RCL") {}

void RecoverSpace::main() {
  editor_.emplace(screen());
  editor().set_function_keys(common::key_kind::f1_only);
  if (!ctx().has_session || ctx().data_drive.empty()) chain_to_program("QRN");
  code_ = session().company_code();
  data_drive_ = ctx().data_drive[0];
  draw_heading();
  if (read_status()) {
    work_out_drives();
    for (;;) {
      if (!ask_go()) break;
      const WriteTest test = test_data_drive();
      if (test == WriteTest::not_ready) break;
      // A protected disk: back to the caution screen, where the user frees
      // it and enters GO again, or leaves with function key 1.
      if (test == WriteTest::protected_disk) continue;
      recover();
      show_final_screen();
      break;
    }
  }
  chain_to_program("QRN");
}

void RecoverSpace::draw_heading() {
  common::Screen& s = screen();
  s.colour_normal();
  s.clear_screen();
  s.colour_heading();
  s.print_at(0, ctx().centre_column - 9, "ZEB  Systems, Inc.");
  s.locate(1, 0);
  s.print_centred("I/C - Recover  Space: " + code_);
  s.show_screen_id();
}

bool RecoverSpace::read_status() {
  const std::string company = common::company_prefix(ctx().data_drive, code_);
  const int e = rt().trap([&] { status_ = common::read_status_file(rt(), company); });
  if (e == 0) return true;
  const plat::RuntimeError failure = rt().last_error();
  rt().trap([&] { rt().close(common::slot::sequential); });
  // Without the status file the length of the open order list is unknown,
  // so nothing is recovered.
  if (e == plat::err::file_not_found) {
    screen().show_error_message("Incorrect " + ctx().media_word + " In Drive " + std::string(1, data_drive_));
    return false;
  }
  if (e == plat::err::disk_not_ready) {
    screen().show_error_message("Drive " + std::string(1, data_drive_) + " Not Ready");
    return false;
  }
  plat::raise(failure.code, failure.line);
}

void RecoverSpace::work_out_drives() {
  program_drive_ = ctx().program_prefix.empty() ? data_drive_ : ctx().program_prefix[0];
  const bool program_fixed = ctx().program_drive_type == program_drive_fixed;
  const bool data_fixed = system_block().drive_type(data_drive_) == launcher::DriveType::fixed;
  // One removable drive holding both is no pair of diskettes to swap: the
  // data disk has to stay in it.
  both_removable_ = !program_fixed && !data_fixed && program_drive_ != data_drive_;
  names_ = recover_space_names(data_drive_,
                               scratch_drive(program_drive_, program_fixed, data_drive_, data_fixed), code_);
}

bool RecoverSpace::ask_go() {
  common::Screen& s = screen();
  const double left = ctx().centre_column - 17;
  const std::string media = ctx().media_word_lower;
  const std::string program_drive(1, program_drive_);
  s.colour_normal();
  s.locate_clear_to_bottom(caution_row, 0);
  s.locate(caution_row, ctx().centre_column - 5);
  screen().print_inverse(" Caution ");
  s.print_at(7, left, "This command  recovers unused");
  s.print_at(8, left, "space on your data " + media + ".");
  if (both_removable_) {
    s.print_at(10, left, "To continue,");
    s.print_at(12, left, " 1 Remove your program " + media);
    s.print_at(13, left, "   from drive " + program_drive + ".");
    s.print_at(14, left, " 2 Insert a recently formatted");
    s.print_at(15, left, "   " + media + " in drive " + program_drive + ".");
  }
  s.print_at(18, left, std::string("Enter ") + backquote + "GO' when ready");
  s.print_at(20, left, "          Otherwise");
  for (;;) {
    s.colour_normal();
    s.locate_clear_line(go_row, left);
    s.print("press ");
    screen().print_inverse(ctx().fkey_prefix + "1 ");
    s.print(" ");
    const int exit = editor().input_text_field(
        common::Field{go_row, ctx().centre_column - 6, common::FieldType::text, 2, ""});
    if (exit == exit_f1) return false;
    if (exit == common::field_exit::accepted && common::upper_case_answer(editor().field_text()) == "GO")
      return true;
  }
}

RecoverSpace::WriteTest RecoverSpace::test_data_drive() {
  const int e = common::test_write(rt(), ctx().data_drive + "X.X");
  if (e == plat::err::disk_not_ready) {
    screen().show_error_message("Drive Not Ready");
    return WriteTest::not_ready;
  }
  if (e == plat::err::permission_denied) {
    screen().show_error_message(ctx().media_word + " Write-Protected");
    return WriteTest::protected_disk;
  }
  return WriteTest::writable;
}

void RecoverSpace::recover() {
  screen().show_one_moment(ctx().message_row);
  const int e = rt().trap([&] {
    // What a run cut short left is put right first, so that no old copy
    // is mixed into this one.
    settle_order_files(rt(), names_);
    remove_files(names_.scratch + ".*");
    // Every file must be there: opening a missing one as a record file
    // would make it, empty, and copy nothing.
    for (std::string_view ext : order_file_extensions)
      if (!file_exists(rt(), common::company_file(names_.company, ext)))
        plat::raise(plat::err::file_not_found);
    // The copies and the swap are one write group: the disk holds the old
    // files or the rebuilt ones, and no copy of them ever reaches it, so a
    // failure leaves nothing behind to remove.
    plat::WriteGroup recovery(rt());
    copy_purchase_order_files(rt(), names_.company, names_.scratch, status_);
    copy_purchase_order_files(rt(), names_.scratch, names_.rebuilt, status_);
    swap_in_rebuilt_files(rt(), names_);
    remove_files(names_.scratch + ".*");
    recovery.commit();
  });
  if (e != 0) {
    // The company's files are whole (the old ones, or after the swap the
    // rebuilt ones); the copies go before the error is reported.
    const plat::RuntimeError failure = rt().last_error();
    rt().trap([&] { rt().close_all(); });
    rt().trap([&] { settle_order_files(rt(), names_); });
    rt().trap([&] { remove_files(names_.scratch + ".*"); });
    plat::raise(failure.code, failure.line);
  }
}

void RecoverSpace::show_final_screen() {
  common::Screen& s = screen();
  const double left = ctx().centre_column - 17;
  const std::string program_drive(1, program_drive_);
  for (;;) {
    draw_heading();
    s.colour_normal();
    int row = final_row;
    s.print_at(row++, left, std::string(1, backquote) + "Recover Space' has ended.");
    if (both_removable_) {
      s.print_at(row++, left, "Remove scratch  " + ctx().media_word_lower);
      s.print_at(row++, left, "from drive " + program_drive + ".");
      s.print_at(row++, left, "Insert the I/C Posting and ");
      s.print_at(row++, left, "Maintenance in drive " + program_drive + ".");
      ++row;
    }
    s.print_at(row, left, "To continue, press ");
    screen().print_inverse(ctx().enter_key_name);
    const int exit = editor().input_yes_no_field(
        common::Field{row, ctx().centre_column + 11, common::FieldType::yes_no, 1, ""});
    if (exit == common::field_exit::empty_enter) return;
  }
}

void RecoverSpace::remove_files(const std::string& pattern) { remove_matching(rt(), pattern); }

}  // namespace maintenance
