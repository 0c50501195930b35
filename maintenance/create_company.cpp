// C03CMP: Create Company and Change Company Code.
#include "maintenance/create_company.h"

#include "common/address_file.h"
#include "common/company_code.h"
#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "common/system_info.h"
#include "maintenance/item_index_block.h"

namespace maintenance {
namespace {

// Runs the two company maintenance commands on the data drive and then chains back to the queue
// runner. main picks the path from the session's current command. Creating goes from the caution
// screen through the code dialogue to writing all files in one write group. Changing goes from a
// typed GO through a second code dialogue to renaming the files, also in one write group. Both
// paths end by storing the resulting code in the session, which happens only after the disk work
// has finished. File names come from prefix_of, so the data drive and the code together decide
// which company is touched.
constexpr int command_create_company = 71;
constexpr int command_change_code = 74;
using common::field_exit::exit_f1;

// The caution text starts here and needs up to 13 rows: 4 fixed lines, 3 for a removable drive and
// 6 closing ones. That fills rows 5 to 17 at most, or 5 to 14 on a fixed disk, and stays clear of
// the code row 19 and the answer row 20. A longer text must move those rows too.
constexpr int create_text_row = 5;
constexpr int create_code_row = 19;
constexpr int create_code_column = 36;
constexpr int create_answer_row = 20;

constexpr int change_text_row = 5;
constexpr int change_go_row = 15;
constexpr int change_old_row = 7;
constexpr int change_new_row = 8;
constexpr int change_prompt_row = 10;

constexpr char backquote = char(96);

// An empty record file: output mode empties a file of that name or makes one.
void create_empty_file(plat::Runtime& rt, int file_slot, const std::string& name) {
  // Opening for output is enough to make the file, so it is closed again at once with nothing
  // written. An existing file of that name loses its contents here, so callers must have ruled out
  // a company that is to be kept.
  rt.open(file_slot, name, plat::FileMode::output);
  rt.close(file_slot);
}

// Looks the name up in the directory without opening the file, so no file slot is needed and none
// is disturbed.
bool file_exists(plat::Runtime& rt, const std::string& name) { return !rt.find(name).empty(); }

// An extension that a company's files carry and a rename would give: the
// fixed list and the item-index partitions "I1", "I2", ...
bool company_extension(std::string_view ext) {
  // "INV" is matched by this list and not by the partition rule below, which would reject it
  // because N is no digit.
  for (std::string_view e : rename_extensions)
    if (ext == e) return true;
  // Takes "I1" or "I12", but not a bare "I", which is too short, nor "IX". The number may be
  // anything, so a partition behind a gap in the numbering counts as well.
  return ext.size() >= 2 && ext[0] == 'I' && ext.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

}  // namespace

// Records each name through begin and then calls the writer for it, in a fixed order with the
// configuration last. existence_problem recognises a company by its .CNF file alone, so a set that
// stopped before that step would not pass for a finished company. The "BO" and "VO" files of the
// rename list are not made here; renaming copes with that because it collects only files that
// exist.
void write_new_company_files(plat::Runtime& rt, std::string_view prefix, std::string_view release_tag,
                             std::vector<std::string>& created) {
  // The lambda's return type drops the reference, so the caller gets a copy of the name. The copy
  // stays valid when the vector grows with a later name.
  auto begin = [&](std::string_view extension) {
    created.push_back(common::company_file(prefix, extension));
    return created.back();
  };
  // Both names are recorded ahead of the single ledger call that follows, so that neither is
  // absent from the list if that call fails halfway.
  begin(".L");
  begin(".X");
  common::write_new_company_ledger(rt, prefix);
  begin(".S");
  common::write_status_file(rt, prefix, common::new_company_status(new_company_posting_date));
  begin(".P");
  common::write_prompt_accounts_file(rt, prefix, common::PromptAccounts{});
  begin(".J");
  common::create_journal_file(rt, prefix);
  // The nested begin is evaluated before create_empty_file is entered, which keeps the rule that a
  // name is recorded before its file is touched. The .POX line relies on the same order.
  create_empty_file(rt, common::slot::item, begin(".INV"));
  begin(".FKY");
  common::write_sort_bookmarks(rt, prefix, common::SortBookmarks{});
  begin(".XX");
  write_new_item_index_image(rt, prefix);
  begin(".PO");
  common::create_order_file(rt, prefix);
  common::write_memory_image(rt, common::slot::sequential, begin(".POX"),
                             common::open_po_list_bytes(common::OpenPoList{}));
  begin(".PBM");
  common::create_bitmap_file(rt, prefix);
  begin(".M");
  common::create_cost_file(rt, prefix);
  begin(".ADD");
  common::create_address_file(rt, prefix);
  begin(".CNF");
  common::write_configuration_file(rt, prefix, common::new_company_config(release_tag));
}

CompanyMaintenance::CompanyMaintenance() : ModuleProgram("C03CMP") {}

// The editor has to be made first, since both dialogues reach it through editor(). Without a
// session the command counts as 0, which matches neither branch, so control goes straight back to
// the queue runner.
void CompanyMaintenance::main() {
  editor_.emplace(screen());
  editor().set_function_keys(common::key_kind::f1_only);
  media_ = ctx().media_word;
  const int command = ctx().has_session ? ctx().current_command.command_number : 0;
  if (command == command_create_company) create_company();
  if (command == command_change_code) change_company_code();
  back_to_queue_runner();
}

// ---- Create Company ----

void CompanyMaintenance::create_company() {
  draw_heading("I/C - Create Company ");
  draw_create_caution();
  write_company(ask_new_code());
}

void CompanyMaintenance::draw_create_caution() {
  common::Screen& s = screen();
  s.colour_normal();
  const int left = ctx().centre_column - 17;
  std::vector<std::string_view> lines = {"              CAUTION", "", "Execution of command  71 creates a",
                                         "completely new set of  data."};
  // The advice about a formatted diskette makes sense only for a removable drive. The rows are
  // counted while printing, so the closing lines move up by three on a fixed disk.
  if (!data_drive_fixed()) {
    lines.insert(lines.end(),
                 {"A  recently  formatted diskette is", "recommended  for use at this  time.", ""});
  }
  lines.insert(lines.end(), {"To continue, enter the 6-character", "company code  that identifies  the",
                             "company you are creating", "", "           Otherwise", ""});
  int row = create_text_row;
  for (std::string_view l : lines) s.print_at(row++, left, l);
  s.locate(create_code_row, left);
  s.print("Press ");
  screen().print_inverse(ctx().fkey_prefix + "1 ");
  s.print(" ");
}

// Loops until a code has passed every step, and F1 leaves the program from inside the loop without
// returning. The steps run from harmless to intrusive: the form of the code, then a look for an
// existing company, then the operator's consent, and only after that the write test on the drive.
// A failure at any step starts again with an empty-handed code entry, so no earlier result is
// reused.
std::string CompanyMaintenance::ask_new_code() {
  common::Screen& s = screen();
  const int left = ctx().centre_column - 17;
  for (;;) {
    const common::Field field{create_code_row, create_code_column, common::FieldType::text,
                              common::company_code_length, std::string(common::no_company_code)};
    const int exit = editor().input_text_field(field);
    if (exit == exit_f1) back_to_queue_runner();
    // A lone blank is let through to checked_company_code, which decides whether it is a code;
    // other exits simply ask again.
    if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
    const std::optional<std::string> code = common::checked_company_code(editor().field_text());
    if (!code) {
      s.show_error_message("Invalid Company Code");
      continue;
    }
    if (const std::string problem = existence_problem(*code); !problem.empty()) {
      s.show_error_message(problem);
      continue;
    }
    // F1 does not back out of this question, it is asked again; "N" or backspace returns to the
    // code field.
    if (!confirm(create_answer_row, left, false)) continue;
    if (const std::string problem = disk_test_problem(); !problem.empty()) {
      s.show_error_message(problem);
      continue;
    }
    return *code;
  }
}

// Opens the company's configuration file for reading and judges by the error alone. Success means
// the code is taken, file_not_found means it is free, and any other error says nothing about the
// company, so it is reported as a drive that is not ready instead of being taken as free.
std::string CompanyMaintenance::existence_problem(const std::string& code) {
  const std::string name = common::company_file(prefix_of(code), ".CNF");
  const int e = rt().trap([&] {
    rt().open(common::slot::sequential, name, plat::FileMode::input);
    rt().close(common::slot::sequential);
  });
  if (e == 0) return "Company " + code + " Already Exists On Data " + media_;
  if (e != plat::err::file_not_found) return "Data " + media_ + " Not Ready";
  return {};
}

// Turns the result of a trial write on the data drive into a message; an empty string means the
// drive accepted it. Codes without a case of their own end as "Not Ready".
std::string CompanyMaintenance::disk_test_problem() {
  switch (common::test_write(rt(), ctx().data_drive + "X")) {
    case 0:
      return {};
    case plat::err::disk_full:
      return media_ + " Capacity Exceeded";
    case plat::err::permission_denied:
      return "Data " + media_ + " Write Protected";
    case plat::err::too_many_files:
      return "Too Many Files on Data " + media_;
    default:
      return "Data " + media_ + " Not Ready";
  }
}

// "OK? (Y/N) " at (row, column): true for "Y". "N" and backspace give false,
// and so does F1 when `f1_backs_out`; anything else asks again. The row is
// cleared again before returning false.
bool CompanyMaintenance::confirm(int row, int column, bool f1_backs_out) {
  common::Screen& s = screen();
  const std::string question = "OK? (Y/N) ";
  for (;;) {
    s.colour_normal();
    s.locate_clear_line(row, 0);
    s.print_at(row, column, question);
    // The field starts directly behind the question: "OK? (Y/N) " has 10 characters, so a question
    // at column 23 puts the answer at column 33.
    const int exit = editor().edit_yes_no_field(
        common::Field{row, column + int(question.size()), common::FieldType::yes_no, 1, ""});
    const bool yes = exit == common::field_exit::accepted && editor().field_text() == "Y";
    const bool no = (exit == common::field_exit::accepted && editor().field_text() == "N") ||
                    exit == common::field_exit::back || (f1_backs_out && exit == exit_f1);
    if (yes) return true;
    if (no) {
      s.colour_normal();
      s.locate_clear_line(row, 0);
      return false;
    }
  }
}

void CompanyMaintenance::write_company(const std::string& code) {
  draw_heading("I/C - Create Company : " + code);
  screen().show_one_moment(ctx().message_row);
  const std::string prefix = prefix_of(code);
  // The release tag is read from the program files before the write group starts, so a failure to
  // read it happens while no file of the company has been touched.
  const common::SystemInfo info = common::read_system_info(
      rt(), common::system_info_path(ctx().program_prefix, 3), common::SystemInfoDepth::version_record);
  // The company is one write group: the disk holds all of it or nothing of
  // it, whatever stops it. An error leaves nothing to remove; the session
  // keeps its company and the error is reported as usual.
  {
    plat::WriteGroup company(rt());
    std::vector<std::string> created;
    write_new_company_files(rt(), prefix, info.release_tag, created);
    company.commit();
  }
  session().set_company_code(code);
}

// ---- Change Company Code ----

void CompanyMaintenance::change_company_code() {
  draw_heading("I/C - Change Company Code");
  if (!ask_go()) return;
  const std::string old_code = session().company_code();
  const std::string new_code = ask_changed_code();
  if (new_code.empty()) return;
  screen().show_one_moment(ctx().message_row);
  std::string result = old_code;
  // The same code must not reach rename_company_files: its conflict check would find the company's
  // own files under that name and refuse. Typing the old code is therefore a success that changes
  // nothing.
  if (new_code == old_code || rename_company_files(old_code, new_code))
    result = new_code;
  else
    screen().show_error_message("Company Code Already Exists");
  session().set_company_code(result);
}

bool CompanyMaintenance::ask_go() {
  common::Screen& s = screen();
  s.colour_normal();
  const double left = ctx().centre_column - 16;
  int row = change_text_row;
  if (!data_drive_fixed()) {
    s.print_at(row++, left, "Insert a valid I/C data disk");
    s.print_at(row++, left,
               "in drive " + std::string(1, ctx().data_drive.empty() ? ' ' : ctx().data_drive[0]) + ".");
  }
  for (std::string_view l : {"This  command  changes a company", "code on the disk.", ""})
    s.print_at(row++, left, l);
  s.print_at(row++, left, std::string("To begin  the  ") + backquote + "Rename'  process");
  s.print_at(row, left, "enter ");
  s.colour_field();
  s.print(std::string(1, backquote) + "GO'");
  s.colour_normal();
  // The loop left row at the "enter" line, so this leaves one blank row before "Otherwise". On a
  // diskette that word lands on row 13, on a fixed disk on row 11; the GO field stays on row 15 in
  // both cases.
  row += 2;
  s.print_at(row, left, "            Otherwise");
  s.print_at(change_go_row, left, "press ");
  screen().print_inverse(ctx().fkey_prefix + "1 ");
  // Adds up what stands before the field: 6 for "press ", the key prefix, 2 for "1 " and a gap of
  // 2. With left at 24 and a one-character prefix the field is at column 35.
  const int field_column = int(left) + 6 + int(ctx().fkey_prefix.size()) + 2 + 2;
  for (;;) {
    const int exit =
        editor().input_text_field(common::Field{change_go_row, field_column, common::FieldType::text, 2, ""});
    if (exit == exit_f1) return false;
    if (exit == common::field_exit::accepted && editor().field_text() == "GO") return true;
  }
}

// Uses two loops: a bad code repeats only the prompt under the same heading, while a refused
// confirmation breaks out and redraws the whole screen. The empty string is kept for F1, and the
// caller relies on it to tell leaving from a code.
std::string CompanyMaintenance::ask_changed_code() {
  common::Screen& s = screen();
  const int left = ctx().centre_column - 13;
  const int field_column = ctx().centre_column + 6;
  const std::string old_code = session().company_code();
  for (;;) {
    draw_heading("I/C - Change Company Code");
    s.colour_normal();
    s.print_at(change_old_row, left, "Old Company Code : " + old_code);
    s.print_at(change_new_row, left, "New Company Code : ");
    for (;;) {
      s.colour_normal();
      s.locate_clear_lines(change_prompt_row, 0, 1);
      s.print_at(change_prompt_row, left, "Enter the new company code");
      s.print_at(change_prompt_row + 1, left, "or press ");
      screen().print_inverse(ctx().fkey_prefix + "1 ");
      const int exit = editor().input_text_field(common::Field{
          change_new_row, field_column, common::FieldType::text, common::company_code_length, ""});
      if (exit == exit_f1) return {};
      if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
      const std::optional<std::string> code = common::checked_company_code(editor().field_text());
      if (!code) {
        s.show_error_message("Invalid Company Code");
        continue;
      }
      s.colour_normal();
      s.locate_clear_lines(change_prompt_row, 0, 1);
      if (confirm(change_prompt_row, left, true)) return *code;
      break;  // back to the heading
    }
  }
}

// Works in three steps: collect the extensions that exist, refuse if the new code is in use, then
// rename within a write group. The old and new code must differ.
bool CompanyMaintenance::rename_company_files(const std::string& old_code, const std::string& new_code) {
  const std::string from = prefix_of(old_code);
  const std::string to = prefix_of(new_code);
  // The files of the company: the fixed list, then the partitions I1, I2, ...
  // up to the first one that is missing.
  std::vector<std::string> extensions;
  // Files that not every company has are left out here, so their absence is no error later on.
  for (std::string_view e : rename_extensions)
    if (file_exists(rt(), from + "." + std::string(e))) extensions.emplace_back(e);
  for (int i = 1; file_exists(rt(), from + ".I" + std::to_string(i)); ++i)
    extensions.push_back("I" + std::to_string(i));

  // Every name of the new code is looked at before the first rename, so that
  // a conflict never leaves the company under two codes, nor mixes in files
  // of another company that already carries the new code.
  for (const plat::FoundFile& f : rt().find(to + ".*"))
    if (company_extension(f.name.substr(f.name.find('.') + 1))) return false;

  // Every rename is one write group: the disk holds the company under its
  // old code or under its new one, never some of each, whatever stops it.
  plat::WriteGroup group(rt());
  // A name that vanished since it was collected is skipped. A name that turns up under the new
  // code ends the loop without commit, so the renames already made in the group do not stand.
  // Other errors are raised again with the line they were recorded at.
  for (const std::string& e : extensions) {
    const int err = rt().trap([&] { rt().rename(from + "." + e, to + "." + e); });
    if (err == plat::err::file_not_found) continue;
    if (err == plat::err::file_already_exists) return false;
    if (err != 0) plat::raise(err, rt().last_error().line);
  }
  group.commit();
  return true;
}

// ---- screen ----

void CompanyMaintenance::draw_heading(std::string_view title) { screen().show_heading(title); }

bool CompanyMaintenance::data_drive_fixed() {
  // Guards the access to the first character below. With no data drive set the drive counts as
  // removable, and the screens then show the diskette texts.
  if (ctx().data_drive.empty()) return false;
  return system_block().drive_type(ctx().data_drive[0]) == launcher::DriveType::fixed;
}

std::string CompanyMaintenance::prefix_of(std::string_view code) {
  return common::company_prefix(ctx().data_drive, code);
}

void CompanyMaintenance::back_to_queue_runner() { chain_to_program("QRN"); }

}  // namespace maintenance
