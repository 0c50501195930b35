/*
 * Leads the user through sending the I/C journal to G/A or A/R, and holds the checks that must
 * pass before the copying starts. main() loads the company's own files, tests whether a transfer
 * is allowed, asks for the target's drive and company, loads the target's files and compares the
 * accounts of both sides before it calls transfer(). These steps hand their results on in members,
 * such as status_, target_prefix_ and target_block_keys_, so their order matters. A failed check
 * ends in refuse(), which shows the reason and leaves the program.
 */
#include "exchange/transfers.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/ledger_file.h"
#include "common/screen.h"
#include "exchange/other_module_files.h"
#include "launcher/system_block.h"

namespace exchange {

namespace {
constexpr int f1_alone = 4;
constexpr int status_slot = 1;  // also the I/C journal during the transfer
constexpr int target_index_slot = 4;
constexpr int message_row = 24;
constexpr int block_size = 80;

// A printed number: its sign position (blank when not negative), the digits
// and a trailing blank.
std::string printed_number(double v) {
  // 12 prints as " 12 " and -12 as "-12 ", since the digits of a negative number already carry
  // their sign.
  const std::string t = common::plain_number_text(v);
  return (v < 0 ? "" : " ") + t + " ";
}
std::string with_sign_blank(double v) { return (v < 0 ? "" : " ") + common::plain_number_text(v); }
}  // namespace

// The letter is that of the data drive, or A when no drive is set: data drive "B:" and company
// ABCDEF give "(B) ABCDEF".
std::string Transfers::company_label() {
  const char letter = ctx().data_drive.empty() ? 'A' : ctx().data_drive[0];
  return "(" + std::string(1, letter) + ") " + company_;
}

void Transfers::draw_heading(std::string_view title, std::string_view screen_id) {
  screen().show_heading(title, screen_id);
  editor_->draw_key_legend();
}

// An empty string prints nothing but still takes a row, which is how the callers leave gaps
// between paragraphs.
void Transfers::show_lines(int row, int column, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (!l.empty()) screen().print_at(row, column, l);
    ++row;
  }
}

// A negative column centres each line by itself; otherwise all lines start at that column. The
// callers have no return after this call, so they depend on leave() not coming back: if it did, a
// refused transfer would carry on.
void Transfers::refuse(const std::vector<std::string>& lines, int row, int column, std::string_view message) {
  screen().locate_clear_to_bottom(4, 0);
  if (column < 0) {
    for (const std::string& l : lines) {
      screen().locate(row++, 0);
      screen().print_centred(l);
    }
  } else {
    show_lines(row, column, lines);
  }
  screen().show_error_message(message);
  leave();
}

void Transfers::main() {
  // The editor must exist before draw_heading() and the questions, which all use it.
  editor_ = std::make_unique<common::FieldEditor>(screen());
  editor_->set_function_keys(f1_alone);
  command_ = ctx().current_command.command_number;
  company_ = ctx().has_session ? session().company_code() : std::string(6, 'X');
  ic_prefix_ = ctx().data_drive + "I-" + company_;
  // Commands 51 and 52 are the transfers; any other command number opens the account menu and ends
  // there, without loading the transfer's files here.
  if (command_ != 51 && command_ != 52) {
    edit_accounts_menu();
    return;
  }
  target_name_ = to_ga() ? "G/A" : "A/R";
  target_letters_ = to_ga() ? ":G-" : ":A-";
  read_company_files();
  draw_heading("I/C - Transfer to " + target_name_ + ": " + company_label(),
               " 2." + std::to_string(command_) + " ");
  pre_checks();
  explanation_ = {"This command will copy journal", "entries  from  the  I/C system",
                  "to the " + target_name_ + " system."};
  for (;;) {
    // A cancelled question is asked again, while skip leaves the program. Only proceed goes on,
    // and by then the target drive, company and prefix are set and the target's status file has
    // been opened once as a test.
    const TargetAnswer a = ask_transfer_target();
    if (a == TargetAnswer::skip) leave();
    if (a == TargetAnswer::proceed) break;
  }
  read_target_files();
  check_account_consistency();
  transfer();
  leave();
}

// The configuration comes first because the option bits are taken from it, and the status file
// must precede the index, whose loading needs the section starts. The ledger file is opened here
// so that account names can be read during the consistency check.
void Transfers::read_company_files() {
  common::read_configuration_file(rt(), ic_prefix_, config_);
  bits_ = common::option_bits(config_);
  status_ = common::read_status_file(rt(), ic_prefix_);
  // A prompt accounts file that can't be read does not stop the program. The second trap closes
  // the slot in case the failed read left it open, and ignores the error if it was not; the slot
  // is needed again for later files.
  rt().trap([&] { prompts_ = common::read_prompt_accounts_file(rt(), ic_prefix_); });
  rt().trap([&] { rt().close(status_slot); });
  index_ = common::load_ledger_index(rt(), ic_prefix_, status_.section_start);
  common::open_ledger_file(rt(), ic_prefix_);
  ar_check_list_.clear();
  // Department accounts are taken up to the first zero, ten at most, so an account after a gap is
  // not listed. With departments 1 to 3 filled and 4 zero, the list has five entries: three sales
  // accounts, then sales tax and cash.
  for (int d = 1; d <= 10 && prompts_.department_sales_account(d) != 0; ++d)
    ar_check_list_.push_back(prompts_.department_sales_account(d));
  ar_check_list_.push_back(int(config_.number(common::config_number::sales_tax_account)));
  ar_check_list_.push_back(int(config_.number(common::config_number::cash_account)));
}

// The order of the tests counts. An empty journal is refused before the mark is compared, since a
// mark of 0 would otherwise equal a used count of 0 and bring up the double-posting warning for
// nothing.
void Transfers::pre_checks() {
  const int col = centre_left(-18);
  const bool configured = to_ga() ? (bits_ & common::option_bit::transfer_to_ga) != 0
                                  : (bits_ & common::option_bit::transfer_to_ar) != 0;
  if (!configured)
    refuse({"Company  " + company_label() + " is not configured",
            "to transfer  to the  " + target_name_ + "  system.", "", "The company configuration must be",
            "edited  before a transfer  can be", "made."},
           4, col, "Not Configured for Transfer");
  const int used = int(status_.cell(common::status_cell::journal_records_used));
  if (used == 0) refuse({"There  are no  journal entries to be transferred."}, 10, -1, "No I/C Journal Data");
  if (int(status_.cell(common::status_cell::journal_state)) != 2)
    refuse({"Data must be posted before it can be transferred."}, 10, -1, "Data Not Posted");
  const int mark_cell = to_ga() ? common::status_cell::general_accounting_transfer_mark
                                : common::status_cell::receivables_transfer_mark;
  // The mark is compared with the journal records in use: with 120 in use, a mark of 120 means
  // these entries have gone out already, while any other value passes without a warning.
  if (int(status_.cell(mark_cell)) == used) caution_screen();
}

// Returns only after GO has been entered, in either case. Any other text shows the warning again,
// and a function key leaves the program.
void Transfers::caution_screen() {
  const int col = centre_left(-18);
  const std::string disk = ctx().media_word_lower;
  for (;;) {
    screen().locate_clear_to_bottom(4, 0);
    screen().locate(6, 0);
    screen().colour_inverse();
    screen().print_centred(" CAUTION ");
    screen().colour_restore();
    show_lines(
        7, col,
        {"The I/C  journal entries for company", company_label() + " have already been transferred",
         "to  the  " + target_name_ + "  system.   Transferring",
         "again  to  the same  " + target_name_ + "  data  " + disk, "will result in double posting of the",
         "I/C  journals to the  " + target_name_ + "  data " + disk + "."});
    screen().locate(14, col);
    screen().print("Enter `");
    screen().print_inverse("GO");
    screen().print("' to proceed with the transfer.");
    screen().print_at(15, col, "             Otherwise");
    screen().locate(19, col);
    screen().print("press ");
    screen().print_inverse(f1_label());
    const int exit = editor_->input_text_field({16, centre_left(-4), common::FieldType::text, 2, "", 3});
    // A lone blank is excepted from the key codes, so typing one repeats the question and does not
    // end the program.
    if (exit >= common::field_exit::key_code_1 && exit != common::field_exit::lone_blank) leave();
    if (exit == common::field_exit::accepted && common::upper_case_answer(editor_->field_text()) == "GO")
      break;
  }
  const int mark_cell = to_ga() ? common::status_cell::general_accounting_transfer_mark
                                : common::status_cell::receivables_transfer_mark;
  // With the user's consent the old mark no longer holds. It is cleared in the status held in
  // memory; nothing is written to disk at this point.
  status_.cell(mark_cell) = 0;
  screen().locate_clear_to_bottom(4, 0);
}

// Asks for drive, company code and confirmation as nested loops, so that stepping back from one
// question returns to the one before. Stepping back from the drive gives cancel, and a function
// key at the drive or code gives skip. The target members are set only after the confirmation, and
// a failure after that starts the whole dialogue again with the default answers.
Transfers::TargetAnswer Transfers::ask_transfer_target() {
  const char program_drive = ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0];
  const bool program_removable = system_block().drive_type(program_drive) == launcher::DriveType::removable;
  // The program drive is offered only when it is removable; otherwise the field starts empty and
  // the user has to name a drive.
  const std::string default_drive = program_removable ? std::string(1, program_drive) : "";
  screen().locate_clear_to_bottom(4, 0);
  show_lines(4, centre_left(-15), explanation_);
  screen().print_at(12, 28, target_name_ + " Data  Drive:  " + default_drive);
  screen().print_at(14, 28, target_name_ + " Company Name: " + company_);
  std::string drive = default_drive;
  std::string code = company_;
  auto key_line = [&](std::string_view first) {
    screen().locate_clear_lines(16, 0, 1);
    screen().locate(16, 0);
    screen().print_centred(first);
    screen().locate(17, 0);
    screen().print_centred("or press " + f1_label() + ".");
  };
  for (;;) {  // drive
    key_line("Enter the drive designation for the " + target_name_ + " data");
    int exit = editor_->show_and_edit_field({12, 46, common::FieldType::text, 1, drive, 3});
    if (exit == common::field_exit::back) return TargetAnswer::cancel;
    if (exit >= common::field_exit::key_code_1 && exit != common::field_exit::lone_blank)
      return TargetAnswer::skip;
    drive = common::upper_case_answer(editor_->field_text());
    if (drive.empty() || drive == " ") continue;
    const char letter = drive[0];
    // The range test comes first, so drive_type() is asked about the letters A to Z only.
    if (letter < 'A' || letter > 'Z' || system_block().drive_type(letter) == launcher::DriveType::none) {
      screen().show_error_message("Drive " + drive + " Not in System");
      continue;
    }
    bool back_to_drive = false;
    for (;;) {  // company code and OK
      key_line("Enter the 6-character " + target_name_ + " Company Code");
      exit = editor_->show_and_edit_field({14, 46, common::FieldType::text, 6, code, 3});
      if (exit == common::field_exit::back) {
        back_to_drive = true;
        break;
      }
      if (exit >= common::field_exit::key_code_1 && exit != common::field_exit::lone_blank)
        return TargetAnswer::skip;
      code = common::upper_case_answer(editor_->field_text());
      if (code.empty()) continue;
      // The code is checked as a company code when it is typed, not first
      // when the other module's files are opened.
      if (!common::company_code_valid(code) || code == common::no_company_code) {
        screen().show_error_message("Invalid Company Code");
        // The rejected code is wiped from the variable and from the screen, and the dialogue goes
        // back to the drive question, which keeps the letter just entered.
        code.clear();
        screen().print_at(14, 46, "      ");
        back_to_drive = true;
        break;
      }
      bool ok = false;
      for (;;) {
        screen().locate_clear_line(message_row - 1, 0);
        screen().locate(message_row - 1, 0);
        screen().print_centred("OK? (Y/N)   ");
        exit =
            editor_->input_text_field({message_row - 1, centre_left(6), common::FieldType::text, 1, "", 3});
        const std::string a = common::upper_case_answer(editor_->field_text());
        // N or the back key returns to the company code, which still shows what was typed. Other
        // answers, an empty one included, repeat the confirmation.
        if (exit == common::field_exit::back || (exit == common::field_exit::accepted && a == "N")) break;
        if (exit == common::field_exit::accepted && a == "Y") {
          ok = true;
          break;
        }
      }
      screen().locate_clear_line(message_row - 1, 0);
      if (ok) break;
    }
    if (back_to_drive) continue;
    // A false result means the address question was left without an answer, not that the answer
    // was N.
    if (ask_addresses_ && !ask_copy_addresses()) return ask_transfer_target();
    target_drive_ = letter;
    target_company_ = code;
    // Drive C and company ABCDEF give "C:G-ABCDEF" for G/A; the file extensions are added to this
    // later.
    target_prefix_ = std::string(1, letter) + target_letters_ + code;
    if (!target_status_opens()) return ask_transfer_target();
    return TargetAnswer::proceed;
  }
}

// Returns whether the question was answered; the answer itself goes into copy_addresses_, which
// stays as it was when the user backs out. Enter alone asks again.
bool Transfers::ask_copy_addresses() {
  const int col = centre_left(-15);
  for (;;) {
    screen().locate_clear_to_bottom(4, 0);
    const std::string second = "from  the " + target_name_ + "  system? (Y/N) ";
    show_lines(5, col, {"Do you wish to copy addresses", second});
    // The field sits directly behind the question, on the second of the two lines that start at
    // row 5, so its column follows from the length of that text.
    const int exit =
        editor_->input_text_field({6, col + int(second.size()), common::FieldType::text, 1, "", 3});
    if (exit == common::field_exit::empty_enter) continue;
    if (exit != common::field_exit::accepted) return false;
    const std::string a = common::upper_case_answer(editor_->field_text());
    if (a == "Y" || a == "N") {
      copy_addresses_ = a == "Y";
      return true;
    }
  }
}

// Makes sure the target's disk is in its drive by opening the status file, and asks for a disk
// change where one may be needed. The content is not examined here. False sends the caller back to
// the drive question.
bool Transfers::target_status_opens() {
  const char program_drive = ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0];
  const auto type = system_block().drive_type(target_drive_);
  const bool program_removable = system_block().drive_type(program_drive) == launcher::DriveType::removable;
  const char data_letter = ctx().data_drive.empty() ? 'A' : ctx().data_drive[0];
  auto opens = [&] {
    return rt().trap([&] {
      rt().open(status_slot, target_prefix_ + ".S", plat::FileMode::input);
      rt().close(status_slot);
    }) == 0;
  };
  auto wait_enter = [&](int row) {
    screen().locate(row, 0);
    screen().print_centred("When ready, press " + ctx().enter_key_name);
    screen().locate(row + 1, 0);
    screen().print_centred("Otherwise, press " + f1_label());
    // Keys other than Enter, the back key and the function keys are ignored, so a stray key
    // neither confirms nor cancels.
    for (;;) {
      const int k = editor_->wait_for_response_key();
      if (k == common::field_exit::empty_enter) return true;
      if (k == common::field_exit::back || k >= common::field_exit::key_code_1) return false;
    }
  };
  const std::string drive(1, target_drive_);
  if (program_removable && target_drive_ == program_drive) {
    // The target shares the drive with the program disk, so the request is repeated until the file
    // opens or the user gives up. If it opens at the first try, no change is asked for and
    // program_disk_out_ keeps its value.
    while (!opens()) {
      screen().locate_clear_to_bottom(4, 0);
      screen().locate(10, 0);
      screen().print_centred(" CHANGE DISKS ");
      screen().print_at(
          13, centre_left(-25),
          "(1) Remove the I/C program " + ctx().media_word_lower + " from drive " + drive + ".");
      screen().print_at(15, centre_left(-25),
                        "(2) Insert the " + target_name_ + " data  " + ctx().media_word_lower +
                            " into drive " + drive + ".");
      if (!wait_enter(20)) return false;
      program_disk_out_ = true;
    }
    return true;
  }
  // A fixed drive needs no request, nor does a removable one that already serves as the I/C data
  // drive. For other drives the user is asked once for the disk, and a file that then fails to
  // open is reported as wrong data.
  const bool fixed = type == launcher::DriveType::fixed;
  const bool data_removable = target_drive_ == data_letter && type == launcher::DriveType::removable;
  if (!fixed && !data_removable) {
    screen().locate_clear_to_bottom(4, 0);
    screen().locate(10, 0);
    screen().print_centred("Insert your " + target_name_ + " data " + ctx().media_word_lower + " in drive " +
                           drive + ".");
    if (!wait_enter(20)) return false;
  }
  if (!opens()) {
    screen().show_error_message("Incorrect " + target_name_ + " Data");
    return false;
  }
  return true;
}

// The status and configuration files use the same slot one after the other, which works because
// each reader closes it. The index stays open in its own slot for the searches of
// find_target_account(). It is not loaded whole: only the first key of each block of 80 entries is
// kept.
void Transfers::read_target_files() {
  const TargetModule m = to_ga() ? TargetModule::general_accounting : TargetModule::receivables;
  target_status_ = read_target_status(rt(), status_slot, target_prefix_ + ".S", m);
  target_config_ = read_target_config(rt(), status_slot, target_prefix_ + ".CNF", m);
  rt().open(target_index_slot, target_prefix_ + ".X", plat::FileMode::random, 1);
  // Entry 0 is left out, so blocks begin at entries 1, 81, 161 and so on. A start(5) of 200 means
  // entries up to 199 and gives 199 / 80 + 1 = 3 blocks.
  const int blocks = (target_status_.start(5) - 1) / block_size + 1;
  const int entries = int(rt().lof(target_index_slot) - 7) / 4;
  target_block_keys_.clear();
  for (int i = 1; i <= blocks; ++i) {
    const int e = block_size * (i - 1) + 1;
    // s becomes the section that holds the block's first entry, by passing over the sections that
    // end before it. Adding s * 20000 lets one ascending list cover several sections, each of
    // which has its own key sequence. A block that starts beyond the file gets key 0.
    int s = 0;
    while (s < 5 && target_status_.start(s + 1) - 1 < e) ++s;
    const int key = e < entries ? read_target_index_entry(e).key : 0;
    target_block_keys_.push_back(s * 20000 + key);
  }
}

TargetIndexEntry Transfers::read_target_index_entry(int n) {
  return read_index_entry_bytes(rt(), target_index_slot, n);
}

// Finds an account in two steps: the kept block keys select one block, then its entries are read
// from disk one at a time. The result is the index position and the record number, or {0, 0} when
// there is none; positions start at 1 here, so 0 can't be mistaken for a hit. The entries must be
// in ascending key order within a section.
std::pair<int, int> Transfers::find_target_account(int section, double number) {
  const int sec = to_ga() ? section : 4 * section;
  const int first = target_status_.start(sec);
  const int last = target_status_.start(sec + 1) - 1;
  if (last < first) return {0, 0};
  // G/A keys are twice the account number, which leaves room for halves: 120.5 in section 1 has
  // key 241 and composite 20241. A/R keys are the number itself, and its sections are four apart,
  // so 57 in section 1 is looked up in section 4 with composite 80057, matching the s * 20000 of
  // the block keys.
  const int key = int(std::lround(to_ga() ? number * 2 : number));
  const int composite = to_ga() ? section * 20000 + key : section * 80000 + key;
  const int blocks = int(target_block_keys_.size());
  int i = 1;
  while (i <= blocks && target_block_keys_[size_t(i - 1)] <= composite) ++i;
  // The number sorts before the first entry of the first block, so it can't be in the index.
  if (i == 1) return {0, 0};
  const int candidate = i > blocks ? blocks : i - 1;
  // A block may begin in an earlier section, where the same key can belong to a different account;
  // the scan therefore never starts before `first` or runs past `last`.
  const int from = std::max(block_size * (candidate - 1) + 1, first);
  for (int n = from; n < from + block_size && n <= last; ++n) {
    const TargetIndexEntry e = read_target_index_entry(n);
    if (e.key == key) return {n, e.record};
  }
  return {0, 0};
}

// Shows the account and raises the count but does not stop the scan, so that the user learns of
// all missing accounts in one run. True means missing.
bool Transfers::report_if_missing(int section, double number, std::string_view name, int& missing) {
  if (find_target_account(section, number).first != 0) return false;
  ++missing;
  screen().locate_clear_lines(4, 0, 15);
  show_lines(4, centre_left(-18),
             {"The following account number appears", "in the I/C system but is not present",
              "in the " + target_name_ + " system. This account must",
              "be added to  the  " + target_name_ + "  system before", "transfer can be performed.", "",
              " " + printed_number(number) + " " + std::string(name), "",
              "Before proceeding  note this account", "number."});
  screen().show_error_message("Missing " + target_name_ + " Account");
  screen().locate_clear_lines(4, 0, 15);
  return true;
}

// Walks through I/C sections 0 to 2 and looks up their accounts in the target, then refuses the
// transfer if any were missing. For G/A, sections 1 and 2 are left out when I/C is configured to
// transfer to A/R or A/P respectively. For A/R, section 0 is replaced by the short list from
// read_company_files() and section 2 is left out.
void Transfers::check_account_consistency() {
  screen().locate_clear_to_bottom(4, 0);
  screen().locate(message_row, 0);
  screen().colour_inverse();
  screen().print_centred(" Checking Account Consistency ");
  screen().colour_restore();
  auto ic_name = [&](int section, int number) {
    const int p = common::find_account(index_, status_.section_start, section, number);
    // An account on the list may be absent from I/C's own index; it is then reported with an empty
    // name.
    if (p == 0) return std::string();
    return common::right_trim(common::read_ledger_record(rt(), index_, p).name);
  };
  auto counter = [&](int p, int last) {
    screen().locate_clear_line(20, 0);
    screen().print_at(20, 0, "Status:" + with_sign_blank(p) + ":" + with_sign_blank(last) + "  ");
  };
  int missing = 0;
  const bool ar = (bits_ & common::option_bit::transfer_to_ar) != 0;
  const bool ap = (bits_ & common::option_bit::transfer_to_ap) != 0;
  for (int s = 0; s <= 2; ++s) {
    if (!to_ga() && s == 0) {
      int k = 0;
      for (int number : ar_check_list_) {
        counter(++k, int(ar_check_list_.size()));
        report_if_missing(0, number, ic_name(0, number), missing);
      }
      continue;
    }
    if ((to_ga() && s == 1 && ar) || (to_ga() && s == 2 && ap) || (!to_ga() && s == 2)) continue;
    const int first = status_.section_start[size_t(s)];
    const int last = status_.section_start[size_t(s + 1)] - 1;
    for (int p = first; p <= last; ++p) {
      counter(p, last);
      // I/C keys are doubled too: key 241 is account 120.5.
      const double number = index_key_value(index_.entries[size_t(p)].key) / 2.0;
      const int target_section = to_ga() ? s : 1;
      report_if_missing(target_section, number,
                        common::right_trim(common::read_ledger_record(rt(), index_, p).name), missing);
    }
    if (to_ga() && s == 0) {
      // The control accounts are judged by the G/A link numbers, not by a search: a link of 0
      // counts as missing when I/C does not transfer to that module. This runs once, after section
      // 0.
      auto count_missing = [&](int number, std::string_view name) {
        ++missing;
        screen().locate_clear_lines(4, 0, 15);
        show_lines(4, centre_left(-18),
                   {"The following account number appears", "in the I/C system but is not present",
                    "in the " + target_name_ + " system. This account must",
                    "be added to  the  " + target_name_ + "  system before", "transfer can be performed.", "",
                    " " + printed_number(number) + " " + std::string(name), "",
                    "Before proceeding  note this account", "number."});
        screen().show_error_message("Missing " + target_name_ + " Account");
        screen().locate_clear_lines(4, 0, 15);
      };
      if (!ap && target_config_.ga_ap_link == 0)
        count_missing(int(config_.number(common::config_number::payable_account)),
                      "Accounts Payable Control Account");
      if (!ar && target_config_.ga_ar_link == 0)
        count_missing(int(config_.number(common::config_number::receivable_account)),
                      "Accounts Receivable Control Account");
    }
  }
  // The refusal waits until the scan is complete, so its total covers all sections checked.
  if (missing > 0)
    refuse(
        {"The scan identified a total of " + with_sign_blank(missing),
         "accounts missing in the " + target_name_ + " system.", "", "The  accounts  must be added  to the",
         target_name_ + " system  before  transfer  can be", "performed."},
        4, centre_left(-18), "Missing " + target_name_ + " Accounts");
}

// `needed` is a number of clusters, not bytes, so the caller has to convert for the drive
// concerned. Exactly enough space passes.
bool Transfers::check_free_space(char drive, int needed) {
  const plat::FreeSpace f = rt().free_space(drive);
  return f.free_clusters >= needed;
}

}  // namespace exchange
