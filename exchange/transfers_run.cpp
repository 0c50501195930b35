// The transfer itself: the I/C journal from the transfer mark onward into
// the target's journal, then both status files.
#include <cmath>

#include "common/amount.h"
#include "common/screen.h"
#include "exchange/transfers.h"

namespace exchange {

namespace {
// Slot 1 is used twice: for the I/C journal during the copy, and for the target's status file
// afterwards. The journal must therefore be closed before the status files are written.
constexpr int journal_slot = 1;
constexpr int status_slot = 1;
constexpr int target_journal_slot = 3;
constexpr int invoice_index_slot = 5;
constexpr int message_row = 24;
}  // namespace

// Reads the I/C journal entry by entry from the target's mark, writes the entries this target
// takes, then records the new mark in both status files. A return of stopped means that the write
// group was dropped without its commit.
Transfers::RunEnd Transfers::transfer() {
  screen().locate(message_row, 0);
  screen().colour_inverse();
  screen().print_centred(" Transferring Accounts - Please Stand By ");
  screen().colour_restore();
  first_receipt_done_ = false;
  first_invoice_done_ = false;
  // Each target has a mark of its own in the I/C status, so a transfer to one leaves the other's
  // starting point alone.
  const int mark_cell = to_ga() ? common::status_cell::general_accounting_transfer_mark
                                : common::status_cell::receivables_transfer_mark;
  const int used = int(status_.cell(common::status_cell::journal_records_used));
  // The whole run is one write group over both drives: the target's
  // journal and status and the I/C status are there together or not at
  // all, whatever stops the run (a full disk, an error, a kill).
  plat::WriteGroup run(rt());
  common::open_journal_file(rt(), ic_prefix_);
  rt().open(target_journal_slot, target_prefix_ + ".J", plat::FileMode::random,
            to_ga() ? common::journal_record_length : receivables_record_length);
  if (!to_ga() && target_config_.ar_keeps_invoice_index != 0)
    rt().open(invoice_index_slot, target_prefix_ + ".CI", plat::FileMode::random, receivables_record_length);
  const bool ar = (bits_ & common::option_bit::transfer_to_ar) != 0;
  const bool ap = (bits_ & common::option_bit::transfer_to_ap) != 0;
  // p counts the records already passed, while record numbers start at 1, so the next entry begins
  // at p + 1. With a mark of 10, reading starts at record 11.
  int p = int(status_.cell(mark_cell));
  bool stopped = false;
  while (p < used) {
    screen().show_progress(p, used);
    // The kind byte is looked at before the entry is decoded. Kinds 2, 3, 4 and 6 go on; any other
    // value ends the run here.
    const int kind = rt().get(journal_slot, p + 1).at(0);
    if (kind == 0 || kind == 1 || (kind >= 5 && kind != 6)) {
      // Never written by this module: nothing of the run is recorded.
      rt().close_all();
      leave();
    }
    int next = 0;
    common::JournalEntryBuffer entry = common::read_journal_entry(rt(), p + 1, used, &next);
    // next is the record number at which the following entry starts. An entry in records 11 to 15
    // gives next = 16 and p = 15. This must happen before the take test, or a passed-over entry
    // would be read again for ever.
    p = next - 1;
    bool take = false;
    // General accounting takes kind 6 in every case, but kinds 2 and 3 only while the receivables
    // option bit is off, and kind 4 only while the payables bit is off. Receivables takes just
    // kinds 2 and 3.
    if (to_ga())
      take = kind == 6 || ((kind == 2 || kind == 3) && !ar) || (kind == 4 && !ap);
    else
      take = kind == 2 || kind == 3;
    if (!take) continue;
    // The first kind 2 entry and the first kind 3 entry taken in a run carry a negated date into
    // the target. Only the buffer changes; the I/C journal keeps its date.
    if (kind == 2 && !first_receipt_done_) {
      first_receipt_done_ = true;
      entry.date = -entry.date;
    } else if (kind == 3 && !first_invoice_done_) {
      first_invoice_done_ = true;
      entry.date = -entry.date;
    }
    if (!check_free_space(target_drive_, 1)) {
      stopped = true;
      break;
    }
    const bool written = to_ga() ? write_general_accounting_entry(entry) : write_receivables_entry(entry);
    if (!written) {
      stopped = true;
      break;
    }
  }
  rt().close_all();
  if (stopped) {
    // Nothing of the run is written: the next transfer begins again at the
    // mark.
    screen().show_error_message("Disk Capacity Exceeded");
    return RunEnd::stopped;
  }
  // The mark goes to the end of the journal, so entries passed over for this target are behind it
  // too and are not offered to it again.
  status_.cell(mark_cell) = float(used);
  if (to_ga())
    target_status_.cell(target_cell::ga_journal_state) = 1;
  else
    target_status_.cell(target_cell::ar_entries_arrived) = 1;
  if (!commit_status_files()) {
    screen().show_error_message("Disk Capacity Exceeded");
    return RunEnd::stopped;
  }
  run.commit();
  return RunEnd::completed;
}

// The entry comes by value because its reference may be replaced. A general journal entry gets the
// next number of the target's own sequence, so a last number of 41 gives reference 42; other kinds
// keep theirs.
bool Transfers::write_general_accounting_entry(common::JournalEntryBuffer entry) {
  TargetStatus& t = target_status_;
  if (entry.kind == common::JournalKind::general_journal) {
    const float number = t.cell(target_cell::ga_last_entry_number) + 1;
    entry.reference = common::plain_number_text_single(number);
    t.cell(target_cell::ga_last_entry_number) = number;
  }
  const auto records = common::encode_journal_entry(entry);
  const int first = int(t.cell(target_cell::ga_records_used)) + 1;
  const int error = rt().trap([&] {
    for (size_t i = 0; i < records.size(); ++i) rt().put(target_journal_slot, first + int(i), records[i]);
  });
  if (error == plat::err::disk_full) return false;
  if (error != 0) plat::raise(error);
  // n is one less than the number of lines. With 3 lines in 6 records, n = 2 and texts = 2, so the
  // used count rises by 2 + 2 + 2 = 6 and the detail count by 3.
  const int n = int(entry.lines.size()) - 1;
  const int texts = int(records.size()) - n - 2;
  t.cell(target_cell::ga_records_used) += float(n + texts + 2);
  t.cell(target_cell::ga_detail_count) += float(n + 1);
  t.cell(target_cell::ga_entry_count) += 1;
  return true;
}

bool Transfers::write_receivables_entry(const common::JournalEntryBuffer& entry) {
  TargetStatus& t = target_status_;
  const int ic_kind = int(entry.kind);
  // The two modules number these kinds the other way round: 2 becomes 3 and 3 becomes 2.
  const int kind = 5 - ic_kind;
  const int n = int(entry.lines.size()) - 1;
  const int customer = entry.lines.empty() ? 0 : entry.lines[0].subsidiary_number;
  const std::string reference = receivables_reference(entry.reference, customer);
  // The index file is open only when the same configuration value is set, so this test and the one
  // at the opening in transfer() must stay in step.
  const bool indexed = kind == receivables_invoice && target_config_.ar_keeps_invoice_index != 0;
  // Totals are summed in a copy and stored only after all records are written, so a full disk
  // leaves the target's totals unchanged.
  std::array<double, 5> totals = t.ar_total;
  std::vector<ReceivablesRecordBytes> records;
  records.push_back(encode_receivables_head(kind, entry.date, n + 1));
  records.push_back(encode_receivables_reference(customer, reference));
  for (const common::JournalLine& l : entry.lines) {
    int account = l.account_number;
    double amount = l.amount;
    // Invoice lines keep account and sign, and an amount of -50 raises its total by 50. Otherwise
    // the line goes to the last account of ar_check_list_, which must not be empty, with its sign
    // turned: 50 is written as -50 and raises totals[1] by 50.
    if (kind == receivables_invoice) {
      (customer > 0 ? totals[0] : totals[2]) -= amount;
    } else {
      account = ar_check_list_.back();
      amount = -amount;
      totals[1] -= amount;
    }
    records.push_back(encode_receivables_detail(account, amount));
  }
  records.push_back(encode_receivables_text());
  const int first = int(t.cell(target_cell::ar_records_used)) + 1;
  const int index_record = int(t.cell(target_cell::ar_invoice_index_used)) + 1;
  const int error = rt().trap([&] {
    rt().put(target_journal_slot, first, records[0]);
    rt().put(target_journal_slot, first + 1, records[1]);
    if (indexed)
      rt().put(invoice_index_slot, index_record, encode_receivables_invoice_index(reference, customer));
    for (size_t i = 2; i < records.size(); ++i) rt().put(target_journal_slot, first + int(i), records[i]);
  });
  if (error == plat::err::disk_full) return false;
  if (error != 0) plat::raise(error);
  if (indexed) t.cell(target_cell::ar_invoice_index_used) = float(index_record);
  t.ar_total = totals;
  // Head, reference, n + 1 details and one text record make n + 4; three lines give 6.
  t.cell(target_cell::ar_records_used) += float(n + 4);
  t.cell(target_cell::ar_record_counter_2) += float(n + 4);
  t.cell(target_cell::ar_entry_counter_1) += 1;
  t.cell(target_cell::ar_entry_counter_2) += 1;
  t.cell(target_cell::ar_entries_arrived) = 1;
  return true;
}

// Both status files are first written whole under a work name ("$" + the
// module letter in place of the prefix) and only then put in place, so a
// full disk leaves both the target and the I/C company as they were; the
// run's write group holds them all until its commit.
bool Transfers::commit_status_files() {
  const TargetModule m = to_ga() ? TargetModule::general_accounting : TargetModule::receivables;
  const std::string target_work =
      std::string(1, target_drive_) + ":$" + target_letters_.substr(1, 1) + target_company_;
  const std::string ic_work = ctx().data_drive + "$I" + company_;
  // Each step has its own trap, so a work file that was never made does not keep the other from
  // being deleted.
  auto discard = [&] {
    rt().trap([&] { rt().close_all(); });
    rt().trap([&] { rt().kill(target_work + ".S"); });
    rt().trap([&] { rt().kill(ic_work + ".S"); });
  };
  const int error = rt().trap([&] {
    write_target_status(rt(), status_slot, target_work + ".S", target_status_, m);
    common::write_status_file(rt(), ic_work, status_);
  });
  if (error == plat::err::disk_full) {
    discard();
    return false;
  }
  if (error != 0) plat::raise(error);
  rt().kill(target_prefix_ + ".S");
  rt().rename(target_work + ".S", target_prefix_ + ".S");
  rt().kill(ic_prefix_ + ".S");
  rt().rename(ic_work + ".S", ic_prefix_ + ".S");
  return true;
}

void Transfers::leave() {
  rt().trap([&] { rt().close_all(); });
  if (program_disk_out_) {
    const char drive = ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0];
    const std::string file = ctx().program_prefix + "03QRN.EXE";
    for (;;) {
      screen().locate_clear_to_bottom(4, 0);
      screen().print_at(10, centre_left(-18), "Remove the data " + ctx().media_word_lower + " from");
      screen().print_at(11, centre_left(-18),
                        "drive " + std::string(1, drive) + " and insert the I/C Posting");
      screen().print_at(12, centre_left(-18), "and Maintenance " + ctx().media_word_lower + ".");
      screen().locate(14, centre_left(-18));
      screen().print("Press " + ctx().enter_key_name + " to continue ");
      // Keys other than a plain Enter are ignored.
      while (editor_->wait_for_response_key() != common::field_exit::empty_enter) {
      }
      // Opening the next program's file proves that the right disk is in; on an error the prompt
      // is drawn again.
      const int error = rt().trap([&] {
        rt().open(1, file, plat::FileMode::input);
        rt().close(1);
      });
      if (error == 0) break;
    }
  }
  chain_to_program("QRN");
}

}  // namespace exchange
