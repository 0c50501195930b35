// Option 7 of Edit Accounts: the customers and vendors of A/R, A/P and G/A
// brought into the I/C ledger. Nothing is written to the other modules.
#include <cmath>

#include "common/address_file.h"
#include "common/amount.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/screen.h"
#include "exchange/other_module_files.h"
#include "exchange/transfers.h"

namespace exchange {

namespace {
constexpr int status_slot = 1;
constexpr int source_index_slot = 5;
constexpr int source_data_slot = 6;
constexpr int message_row = 24;
constexpr int copy_entry_limit = 4998;
constexpr int max_copied_number = 9999;

struct CopySource {
  std::string name;     // "A/R"
  std::string letters;  // ":A-"
  int section = 1;      // I/C section filled: 1 customers, 2 vendors
};
}  // namespace

void Transfers::copy_customers_vendors() {
  const int sources = bits_ & 44;
  if (sources == 0) {
    screen().show_error_message("Not Configured To Copy");
    return;
  }
  std::vector<std::vector<CopySource>> prompts;  // one target prompt each
  if (sources & 32) prompts.push_back({{"A/P", ":AP", 2}});
  const int rest = sources & 12;
  if (rest == 4) prompts.push_back({{"A/R", ":A-", 1}});
  if (rest == 8) prompts.push_back({{"G/A", ":G-", 1}, {"G/A", ":G-", 2}});
  if (rest == 12) {
    prompts.push_back({{"A/R", ":A-", 1}});
    prompts.push_back({{"G/A", ":G-", 2}});
  }
  draw_heading("I/C - Copy Customers/Vendors: " + company_label(), " 2.72.7 ");
  for (const auto& group : prompts) {
    const CopySource& first = group.front();
    target_name_ = first.name;
    target_letters_ = first.letters;
    const std::string word = first.section == 1 ? "customer" : "vendor";
    explanation_ = {"This command will copy the", word + " account numbers and",
                    "names from the " + first.name + " system."};
    ask_addresses_ = first.name != "G/A";
    const TargetAnswer a = ask_transfer_target();
    if (a == TargetAnswer::cancel) return;
    if (a == TargetAnswer::skip) continue;
    for (const CopySource& s : group) copy_source(s.name, s.section);
    if (program_disk_out_) ask_for_program_disk(first.name);
  }
}

void Transfers::copy_source(const std::string& source, int section) {
  screen().locate_clear_to_bottom(4, 0);
  screen().locate(message_row, 0);
  screen().colour_inverse();
  screen().print_centred(section == 1 ? " Copying Customers -- Please Stand By "
                                      : " Copying Vendors -- Please Stand By ");
  screen().colour_restore();
  CopyRun run;
  run.section = section;
  run.ar = source == "A/R";
  run.ap = source == "A/P";
  open_copy_source(run);
  run.addresses = copy_addresses_ && !(source == "G/A");
  if (run.addresses) common::open_address_file(rt(), ic_prefix_);
  // Every record copied is named by the index and status written at the end
  // of the source, also when an error stops the copy half-way: the copy
  // runs under a local trap, what it added is saved, then the error goes on.
  // One source's copy is one write group: its records, the index and the
  // status reach the disk together.
  plat::WriteGroup group(rt());
  // The index and status as they stand after the last whole copied record.
  run.kept_index = index_;
  run.kept_starts = status_.section_start;
  run.kept_added = entries_added_;
  const int error = rt().trap([&] {
    for (int n = run.from; n <= run.to; ++n)
      if (!copy_record(run, n)) return;
  });
  if (error != 0) {
    // The record that was being copied is not kept: its index entry and
    // its address record go back to free.
    index_ = run.kept_index;
    status_.section_start = run.kept_starts;
    entries_added_ = run.kept_added;
    if (run.allocated_address != 0)
      rt().trap([&] { common::free_address_record(rt(), run.allocated_address); });
  }
  rt().trap([&] {
    rt().close(source_index_slot);
    rt().close(source_data_slot);
  });
  if (run.addresses) rt().trap([&] { common::close_address_file(rt()); });
  if (run.ledger_changed) {
    common::write_status_file(rt(), ic_prefix_, status_);
    common::write_ledger_index(rt(), ic_prefix_, index_);
  }
  group.commit();
  if (error != 0) plat::raise(error);
}

// The index entries of the source's customers or vendors, and its index
// and record files opened.
void Transfers::open_copy_source(CopyRun& run) {
  if (run.ap) {
    const auto cells = read_ap_status_cells(rt(), target_prefix_ + ".S");
    run.from = int(cells.at(14)) - 1;
    run.to = int(cells.at(15)) - 2;
  } else {
    const auto st = read_target_status(rt(), status_slot, target_prefix_ + ".S",
                                       run.ar ? TargetModule::receivables : TargetModule::general_accounting);
    const int k = run.ar ? 4 : run.section;
    run.from = st.start(k);
    run.to = st.start(k + 1) - 1;
  }
  rt().open(source_index_slot, target_prefix_ + ".X", plat::FileMode::random, 1);
  const int length = run.ar   ? ar_customer_record_length
                     : run.ap ? ap_vendor_record_length
                              : common::ledger_record_length;
  rt().open(source_data_slot,
            target_prefix_ + (run.ar   ? ".CL"
                              : run.ap ? ".10"
                                       : ".L"),
            plat::FileMode::random, length);
}

// Index entry n of the source: copied, passed over, or false when the copy
// stops (the ledger or the disk is full).
bool Transfers::copy_record(CopyRun& run, int n) {
  screen().print_at(18, 4,
                    " Status " + common::plain_number_text(n - run.from + 1) + ":" +
                        common::plain_number_text(run.to - run.from + 1) + "  ");
  const TargetIndexEntry e = read_index_entry_bytes(rt(), source_index_slot, n);
  CopiedAccount account;
  account.number = run.ar ? e.key : e.key / 2;
  // The I/C ledger holds numbers 1 to 9999; another module's number
  // outside them is named and left behind.
  if (account.number < 1 || account.number > max_copied_number) {
    screen().show_error_message(std::string(run.section == 1 ? "Customer " : "Vendor ") +
                                common::plain_number_text(account.number) + " Not Copied: Number Above 9999");
    return true;
  }
  if (common::find_account(index_, status_.section_start, run.section, account.number) != 0) return true;
  read_source_account(run, e.record, account);
  auto& starts = status_.section_start;
  const bool free_empty = starts[6] == starts[7];
  if (!room_for_copy(run, free_empty)) return false;
  if (run.section == 2 && !ask_copy_account(run, account)) {
    if (free_empty) starts[7] = starts[6];
    return true;
  }
  store_copied_account(run, account);
  return true;
}

void Transfers::read_source_account(const CopyRun& run, int record, CopiedAccount& account) {
  if (run.ar) {
    const auto c =
        decode_ar_customer(rt().get(source_data_slot, record), rt().get(source_data_slot, record + 1));
    account.name = c.name;
    account.lines = c.address;
  } else if (run.ap) {
    const auto v =
        decode_ap_vendor(rt().get(source_data_slot, record), rt().get(source_data_slot, record + 1));
    account.name = v.name.substr(0, 22);
    account.lines = v.address;
  } else {
    account.name = common::decode_ledger_record(rt().get(source_data_slot, record)).name;
  }
}

// Room in the ledger index and on the data disk for one more account;
// false (the message shown) when there is none.
bool Transfers::room_for_copy(const CopyRun& run, bool free_empty) {
  auto& starts = status_.section_start;
  if (free_empty && starts[6] > copy_entry_limit) {
    screen().show_error_message("Account Limit Exceeded");
    return false;
  }
  if (common::make_room(index_, starts) != 0) {
    screen().show_error_message("Account Limit Exceeded");
    return false;
  }
  const char data_letter = ctx().data_drive.empty() ? 'A' : ctx().data_drive[0];
  const plat::FreeSpace f = rt().free_space(data_letter);
  const int cluster_bytes = std::max(1, f.sectors_per_cluster * f.bytes_per_sector);
  const int needed = 2 + (run.addresses ? 1 : 0) + 4 * entries_added_ / cluster_bytes;
  if (f.free_clusters < needed) {
    if (free_empty) starts[7] = starts[6];
    screen().show_error_message("Disk Capacity Exceeded");
    return false;
  }
  return true;
}

// A vendor (or G/A account) is copied only when the user says so.
bool Transfers::ask_copy_account(const CopyRun& run, const CopiedAccount& account) {
  bool copy = false;
  for (;;) {
    screen().locate_clear_lines(10, 0, 2);
    screen().locate(10, 0);
    screen().print_centred(common::plain_number_text(account.number) + " " +
                           common::right_trim(account.name));
    screen().locate(12, 0);
    screen().print_centred(run.ap ? "Copy this vendor to I/C? " : "Copy this account to I/C? ");
    editor_->input_text_field({12, centre_left(run.ap ? 12 : 13), common::FieldType::text, 1, "", 3});
    const std::string a = common::upper_case_answer(editor_->field_text());
    if (a == "Y" || a == "N") {
      copy = a == "Y";
      break;
    }
  }
  screen().locate_clear_lines(10, 0, 2);
  return copy;
}

// The account's index entry, address and record; afterwards the index and
// status are kept as they stand.
void Transfers::store_copied_account(CopyRun& run, const CopiedAccount& account) {
  auto& starts = status_.section_start;
  const int p = common::insertion_position(index_, starts, run.section, account.number);
  common::insert_entry(index_, starts, p, run.section);
  index_.entries[size_t(p)].key = common::ledger_key(account.number);
  ++entries_added_;
  common::LedgerRecord rec;
  if (run.addresses) {
    const int address = common::allocate_address_record(rt());
    run.allocated_address = address;
    common::AddressRecord ad;
    for (size_t i = 0; i < 3; ++i)
      ad.lines[i] = common::fixed_width(common::right_trim(account.lines[i]), 30);
    common::write_address_record(rt(), address, ad);
    rec.class_or_address = int16_t(address);
  }
  const std::string& name = account.name;
  rec.number = account.number;
  rec.name = common::right_trim(std::string_view(name).substr(0, std::min<size_t>(name.size(), 27)));
  common::write_ledger_record(rt(), index_, p, rec);
  run.ledger_changed = true;
  run.kept_index = index_;
  run.kept_starts = status_.section_start;
  run.kept_added = entries_added_;
  run.allocated_address = 0;
}

void Transfers::ask_for_program_disk(const std::string& source) {
  const char drive = ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0];
  const std::string disk = ctx().media_word_lower;
  for (;;) {
    screen().locate_clear_to_bottom(4, 0);
    screen().locate(10, 0);
    screen().print_centred(" CHANGE DISKS ");
    screen().print_at(13, centre_left(-25),
                      "(1) Remove the " + source + " " + disk + " from drive " + std::string(1, drive) + ".");
    screen().print_at(
        15, centre_left(-25),
        "(2) Insert the I/C Maintenance " + disk + " into drive " + std::string(1, drive) + ".");
    screen().locate(22, 0);
    screen().print_centred("Press " + ctx().enter_key_name + " to continue.");
    while (editor_->wait_for_response_key() != common::field_exit::empty_enter) {
    }
    double disk_number = 0;
    double system_number = 0;
    const int error = rt().trap([&] {
      rt().open(status_slot, ctx().program_prefix + "03SYCNF.ZEB", plat::FileMode::input);
      disk_number = rt().input_number(status_slot);
      system_number = rt().input_number(status_slot);
      rt().close(status_slot);
    });
    if (error == 0 && disk_number == 2 && system_number == 3) break;
    rt().trap([&] { rt().close(status_slot); });
    screen().show_error_message("Disk in Drive " + std::string(1, drive) + " Not I/C Maintenance");
  }
  program_disk_out_ = false;
}

}  // namespace exchange
