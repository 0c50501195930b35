#include "shell/queue_runner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/address_file.h"
#include "common/amount.h"
#include "common/cost_files.h"
#include "common/memory_image.h"
#include "common/period_end_files.h"
#include "common/record_access.h"
#include "launcher/launcher_area.h"
#include "launcher/services.h"
#include "launcher/system_block.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "shell/module_menu.h"

namespace shell {

namespace {

namespace sf = launcher::session_field;
namespace cell = common::status_cell;

// The program codes that a diskette system chains at once, from the listing.
constexpr std::string_view period_close_code = "PCL";
constexpr std::string_view conversion_code = "UPG";
constexpr std::string_view menu_code = "MNU";

// The last byte of the queue, and the command byte of its last slot.
constexpr int queue_end = sf::queued_commands + 3 * sf::queue_slots - 1;  // 105
constexpr int last_slot_command = queue_end - 1;                          // 104
constexpr int create_company = 71;
constexpr int change_company_code = 74;
constexpr int end_of_period = 41;
constexpr int end_of_year = 42;
constexpr int conversion_completion = 98;

}  // namespace

int module_memory_size(int block_1_size, int index_capacity) {
  return block_1_size + 4 * index_capacity + queue_runner::reserved_block_size +
         queue_runner::session_block_size + queue_runner::program_work_bytes;
}

char new_session_data_drive(const launcher::SystemBlock& system) {
  const char program_drive = system.program_drive_letter();
  std::vector<char> configured;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (system.drive_type(letter) != launcher::DriveType::none) configured.push_back(letter);
  if (configured.size() == 1) return configured.front();
  if (system.program_drive_type() == uint8_t(launcher::DriveType::fixed)) return program_drive;
  for (char letter : configured)
    if (letter != program_drive) return letter;
  return program_drive;
}

void mark_index_joined(common::StatusFile& status) {
  const auto cell_or_zero = [&status](int i) {
    return i >= 1 && i <= status.count() ? status.cell(i) : 0.0f;
  };
  const int pieces = int(std::floor(status.cell(cell::item_partition_count)));
  status.cell(cell::item_highest_number) = cell_or_zero(3 * pieces + 18);
  if (pieces > 1) {
    // The item counts of the later pieces (a piece k + 1 keeps its count in
    // cell 3k + 22) join the first piece's count.
    float total = status.cell(cell::item_count);
    for (int k = 1; k <= pieces; ++k) total += cell_or_zero(3 * k + 22);
    status.cell(cell::item_count) = total;
  }
  status.cell(cell::item_partition_count) = 1;
  status.cell(cell::item_index_capacity) = 8000.01f;
}

// ---------------------------------------------------------------------------
// Start and dispatch

void QueueRunner::main() {
  common::SharedContext& c = ctx();
  if (c.has_session && session().owner_system() == queue_runner::this_system) {
    company_code_ = session().company_code();
    const char letter = c.data_drive.empty() ? ' ' : c.data_drive.front();
    drive_label_ = std::string("(") + letter + ") " + company_code_;
    company_prefix_ = c.data_drive + "I-" + company_code_;
    screen().show_one_moment(c.message_row);
    // A period roll stopped between its renames left the company without
    // its status file: it is put back before any command opens the company.
    common::repair_stopped_roll(rt(), c.data_drive, company_code_);
  }
  dispatch_next_command();
}

launcher::SharedMemory QueueRunner::shared_memory() {
  return launcher::SharedMemory(shared_area(rt(), ctx()));
}

void QueueRunner::dispatch_next_command() {
  common::SharedContext& c = ctx();
  if (!c.has_session || session().owner_system() != queue_runner::this_system) first_run_setup();

  // Blocks 5 and 6 of the finished command disappear.
  launcher::SharedMemory memory = shared_memory();
  while (memory.block_count() > 4) memory.release_block();
  if (system_block().session_ready() != 1) first_run_setup();

  common::Screen& s = screen();
  s.clear_screen();
  s.colour_heading();
  s.locate(0, 0);
  s.print_centred(c.system_title);

  shift_queue();
  // Past the shift, a failure of this run is a failure of the next command,
  // not of a restart that keeps failing.
  common::clear_restart_mark(rt(), c);

  const launcher::SessionBlock session_block = session();
  const launcher::QueueEntry current = session_block.current_command();
  std::string code;
  if (current.empty()) {
    code = menu_code;
    const std::string version = std::string(1, char(session_block.version_letter())) + "." +
                                common::plain_number_text(session_block.version_major()) +
                                common::plain_number_text(session_block.version_minor());
    s.locate(1, 0);
    s.print_centred("Inventory Control - Version " + version);
  } else {
    if (current.command_number != create_company && company_code_ != "XXXXXX") {
      s.colour_heading();
      s.locate(2, 0);
      s.print_centred("Company Code: " + drive_label_);
    }
    s.show_screen_id(common::make_screen_id(current));
    code = list_queue(current);
  }

  if (code.empty()) not_implemented();
  if (code == period_close_code) check_period_preconditions(current.command_number);
  load_index_block(code);
  if (current.command_number == conversion_completion) code = menu_code;
  if (!program_file_opens(code)) not_implemented();
  chain_to_program(code);
}

void QueueRunner::shift_queue() {
  // One byte at a time, in this order: the entry that just finished goes
  // and every queued entry moves up one slot.
  for (int n = sf::current_command; n <= queue_end - 3; ++n) set_session_byte(n, session_byte(n + 3));
  // The last slot's command byte ends the queue; its menu and option bytes
  // keep what they held.
  set_session_byte(last_slot_command, 0);
}

const CommandRow& QueueRunner::row_of(const launcher::QueueEntry& entry) {
  const CommandRow* row = find_command(entry);
  if (row == nullptr) plat::raise(plat::err::out_of_data);
  return *row;
}

std::string QueueRunner::list_queue(const launcher::QueueEntry& current) {
  common::SharedContext& c = ctx();
  common::Screen& s = screen();
  const launcher::SessionBlock session_block = session();
  std::string code;

  const CommandRow& row = row_of(current);
  const std::string title = "I/C - " + std::string(row.description);
  s.colour_heading();
  s.locate(1, std::max(0, common::column_of(c.centre_column - double(title.size()) / 2)));
  s.print(title);
  code = std::string(row.program_code);

  if (c.program_drive_type != int(launcher::DriveType::fixed)) {
    if (code == period_close_code) {
      check_period_preconditions(current.command_number);
      load_index_block(code);
      chain_to_program(code);
    }
    if (code == conversion_code) chain_to_program(code);
  }

  for (int i = 0; i < sf::queue_slots; ++i) {
    const launcher::QueueEntry entry = session_block.queued(i);
    if (entry.empty()) break;
    const CommandRow& queued_row = row_of(entry);
    if (i == 0) {
      s.colour_inverse();
      s.locate(4, c.centre_column - 14);
      s.print(" Subsequent Queue Contents ");
      s.colour_restore();
    }
    s.colour_heading();
    s.locate(6 + i, 0);
    s.print_centred(queued_row.description);
  }
  return code;
}

// ---------------------------------------------------------------------------
// End-of-Period and End-of-Year

void QueueRunner::check_period_preconditions(int command) {
  const common::StatusFile status = common::read_status_file(rt(), company_prefix_);
  const float journal_state = status.cell(cell::journal_state);
  if (command == end_of_year && journal_state != 0) {
    refuse(-18,
           {"This procedure cannot be performed", "because the  end-of-period command",
            "has not been done since posting.", "", "You must execute the end-of-period",
            "command  before   performing  this", "procedure."},
           "Must Execute End-of-Period");
  }
  if (command == end_of_period && journal_state == 1) {
    refuse(-19,
           {" The   end-of-period command  cannot", " be executed because journal entries",
            " have  been made  but  have not been", " posted.", "", " Post the I/C general ledger  before",
            " performing   this   procedure."},
           "Journal Entries Have Been Made");
  }
  // Cost of sales still in the accumulators has reached no journal entry:
  // the period cannot close over it, or it would be lost. Post Ledger
  // transfers it.
  if (untransferred_cost_of_sales()) {
    refuse(-19,
           {" The   end-of-period command  cannot", " be executed because the cost of",
            " sales has not been transferred.", "", " Post the I/C general ledger  before",
            " performing   this   procedure."},
           "Post Ledger Before End of Period");
  }
}

bool QueueRunner::untransferred_cost_of_sales() {
  const std::string name = common::company_file(company_prefix_, ".M");
  if (rt().find(name).empty()) return false;
  common::open_cost_file(rt(), company_prefix_);
  const common::DepartmentCosts costs = common::read_department_costs(rt());
  rt().close(common::slot::address);
  return std::any_of(costs.begin(), costs.end(), [](double c) { return c != 0; });
}

void QueueRunner::refuse(int column_offset, std::initializer_list<std::string_view> lines,
                         std::string_view message) {
  common::SharedContext& c = ctx();
  common::Screen& s = screen();
  // The listing of a fixed-disk system stands where the explanation goes.
  s.locate_clear_lines(4, 0, c.message_row - 5);
  s.colour_normal();
  int row = 5;
  for (std::string_view line : lines) s.print_at(row++, c.centre_column + column_offset, line);
  s.show_error_message(message);
  // The refused command and every command behind it are cancelled: the
  // next run's shift drops the refused one and finds the queue ended.
  set_session_byte(sf::queued_commands + 1, 0);
  start_over();
}

// ---------------------------------------------------------------------------
// The index block

void QueueRunner::load_index_block(std::string_view code) {
  const launcher::SessionBlock session_block = session();
  if (session_block.index_loaded() != 0) return;
  launcher::SharedMemory memory = shared_memory();
  if (code == menu_code) {
    while (memory.block_count() > 3) memory.release_block();
    return;
  }
  const int command = session_block.current_command().command_number;
  if (command == create_company || command == change_company_code) return;
  // Old data is converted by its own program: loading the index here would
  // join the old partitions and rewrite the status file before the
  // conversion reads them, leaving it nothing to convert.
  if (code == conversion_code) return;

  screen().show_one_moment(ctx().message_row);
  while (memory.block_count() > 3) memory.release_block();
  const int capacity = session_block.index_capacity();
  const int32_t size = 4 * capacity + 4;
  memory.allocate_block(4, size);

  common::StatusFile status = common::read_status_file(rt(), company_prefix_);
  if (int(std::floor(status.cell(cell::item_index_capacity))) != queue_runner::current_index_capacity)
    join_partitioned_index(status);
  const common::MemoryTarget block{ctx().area_segment, memory.block_address(4), size};
  common::load_memory_image(rt(), common::slot::sequential, common::company_file(company_prefix_, ".XX"),
                            block);
  session_block.set_index_loaded(1);
}

void QueueRunner::join_partitioned_index(common::StatusFile& status) {
  launcher::SharedMemory memory = shared_memory();
  const uint16_t segment = ctx().area_segment;
  const uint16_t address = memory.block_address(4);
  const int32_t size = 4 * session().index_capacity() + 4;

  // The pieces one behind the other: the first whole, every later one
  // without its entry 0.
  const int pieces = int(std::floor(status.cell(cell::item_partition_count)));
  int32_t filled = 0;
  for (int k = 1; k <= pieces; ++k) {
    const common::MemoryTarget target{segment, uint16_t(address + filled), size - filled};
    filled += common::load_memory_image(rt(), common::slot::sequential,
                                        company_prefix_ + ".I" + std::to_string(k), target,
                                        k == 1 ? common::ImageLoad::whole : common::ImageLoad::skip_entry_0);
  }

  // Two records per item, one entry per item and entry 0; never more than
  // the block holds.
  const double allocated = status.cell(cell::item_records_allocated);
  const int length = allocated > 1 ? int(std::min<double>(2 * std::floor(allocated) + 4, size)) : 0;
  const std::string joined = common::company_file(company_prefix_, ".XX");
  const auto write_joined = [&] {
    common::write_memory_image(rt(), common::slot::sequential, joined, segment, address, length);
  };
  const int piece_files = int(plat::nearest((status.count() - 19) / 3.0));
  const auto delete_pieces = [&](int from, int to) {
    for (int k = from; k <= to; ++k) {
      const std::string piece = company_prefix_ + ".I" + std::to_string(k);
      const int kill_error = rt().trap([&] { rt().kill(piece); });
      if (kill_error != 0 && kill_error != plat::err::file_not_found)
        plat::raise(kill_error, rt().last_error().line);
    }
  };

  int error = rt().trap(write_joined);
  if (error == plat::err::disk_full) {
    // The pieces behind the last one in use hold no item: they make room
    // for the joined index. The pieces that hold items stay until the
    // joined index is written whole, so a disk too full for it keeps the
    // company as it was ("Disk Capacity Exceeded"), to be joined once
    // there is room.
    delete_pieces(pieces + 1, piece_files);
    error = rt().trap(write_joined);
  }
  if (error != 0) plat::raise(error, rt().last_error().line);

  // The status file in the current layout is the last word of the join:
  // until it is written, the next load finds every piece and joins them
  // again, the address file included.
  common::create_address_file(rt(), company_prefix_);
  mark_index_joined(status);
  common::write_status_file(rt(), company_prefix_, status);
  // Nothing reads the pieces any more; one that cannot be deleted now is
  // only a file left over.
  for (int k = 1; k <= piece_files; ++k) {
    const std::string piece = company_prefix_ + ".I" + std::to_string(k);
    rt().trap([&] { rt().kill(piece); });
  }
}

// ---------------------------------------------------------------------------
// Chaining

bool QueueRunner::program_file_opens(std::string_view code) {
  const std::string file = ctx().program_prefix + ctx().system_number + std::string(code) + ".EXE";
  return rt().trap([&] {
    rt().open(common::slot::sequential, file, plat::FileMode::input);
    rt().close(common::slot::sequential);
  }) == 0;
}

void QueueRunner::not_implemented() {
  screen().show_error_message("Command Not Implemented");
  start_over();
}

void QueueRunner::start_over() { rt().restart(); }

// ---------------------------------------------------------------------------
// First run of a session

void QueueRunner::first_run_setup() {
  common::SharedContext& c = ctx();
  const launcher::SystemBlock system = system_block();
  system.set_session_ready(1);
  if (system.screen_width() != 80) set_screen_to_80_columns();

  const common::SystemInfo info =
      common::read_system_info(rt(), common::system_info_path(c.program_prefix, queue_runner::this_system),
                               common::SystemInfoDepth::everything);

  const int64_t free_bytes =
      int64_t(peek_word(uint16_t(c.area_offset + launcher::area::free_paragraphs))) * 16;
  if (free_bytes < queue_runner::memory_needed_bytes) {
    rt().print("INSUFFICIENT MEMORY");
    rt().end(0);
  }
  const int capacity = queue_runner::index_capacity;

  show_start_up_screen(info);

  bool new_session = false;
  set_up_blocks(new_session);
  read_shared_context(rt(), c);
  const launcher::SessionBlock s = session();
  if (new_session) fill_new_session(info);

  s.set_index_capacity(uint16_t(capacity));
  if (s.current_menu() < 1 || s.current_menu() > 3) s.set_current_menu(1);
  s.set_owner_system(queue_runner::this_system);
  s.set_version_letter(info.version_major.empty() ? uint8_t(' ') : uint8_t(info.version_major.front()));
  s.set_version_numbers(uint8_t(info.version_minor), uint8_t(info.version_sub));
  s.set_error_trap_off(uint8_t(info.error_trap_default()));
  for (int n = sf::current_command; n <= queue_end; ++n) s.set_byte(n, 0);
  s.set_system_title(info.system_title_line);

  screen().show_one_moment(c.message_row);
  hand_over_to_launcher(1, "C03MNU.EXE", "", module_memory_size(system.block_size(), capacity), 0, 0);
}

void QueueRunner::set_screen_to_80_columns() {
  common::SharedContext& c = ctx();
  const launcher::SystemBlock system = system_block();
  // The 80-column mode of the same kind: 2 for black and white, else 3.
  const int mode = (system.video_mode() == 0 || system.video_mode() == 2) ? 2 : 3;
  system.set_screen_width(80);
  system.set_video_mode(uint8_t(mode));
  if (c.has_session) {
    session().set_screen_width_copy(80);
    session().set_video_mode_copy(uint8_t(mode));
  }
  int16_t mode_argument = int16_t(mode);
  call_service(launcher::service::set_video_mode, {&mode_argument});
  c.screen_width = 80;
  c.centre_column = 40;
  c.video_mode = mode;
}

void QueueRunner::show_start_up_screen(const common::SystemInfo& info) {
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_normal();
  s.locate(5, 0);
  s.print_centred(info.system_title_line);
  s.locate(7, 0);
  s.print_centred(info.menu_entry_name);
  s.print_centred("Version " + info.version_text());
  s.print_centred(info.release_tag);
  s.print_line();
  s.print_centred("ZEB  Systems, Inc.");
}

void QueueRunner::set_up_blocks(bool& new_session) {
  launcher::SharedMemory memory = shared_memory();
  if (memory.block_count() == 3) {
    const launcher::SessionBlock s(rt().memory(), ctx().area_segment, memory.block_address(3));
    if (s.owner_system() != queue_runner::this_system) move_session_below_block_1();
    new_session = false;
    return;
  }
  while (memory.block_count() > 1) memory.release_block();
  memory.allocate_block(2, queue_runner::reserved_block_size);
  memory.allocate_block(3, queue_runner::session_block_size);
  new_session = true;
}

void QueueRunner::move_session_below_block_1() {
  const launcher::LauncherArea area = shared_area(rt(), ctx());
  const uint16_t segment = ctx().area_segment;
  const uint16_t old_2 = area.block_address(2);
  const uint16_t old_3 = area.block_address(3);
  // Both blocks are read whole before either is written: the old and the
  // new places may overlap in either direction.
  std::vector<uint8_t> reserved(queue_runner::reserved_block_size);
  std::vector<uint8_t> kept(queue_runner::session_bytes_kept);
  for (size_t i = 0; i < reserved.size(); ++i) reserved[i] = uint8_t(rt().peek(segment, uint16_t(old_2 + i)));
  for (size_t i = 0; i < kept.size(); ++i) kept[i] = uint8_t(rt().peek(segment, uint16_t(old_3 + i)));
  const uint16_t new_2 = uint16_t(area.block_address(1) - queue_runner::reserved_block_size);
  const uint16_t new_3 = uint16_t(new_2 - queue_runner::session_block_size);
  for (size_t i = 0; i < reserved.size(); ++i) rt().poke(segment, uint16_t(new_2 + i), reserved[i]);
  for (size_t i = 0; i < kept.size(); ++i) rt().poke(segment, uint16_t(new_3 + i), kept[i]);
  area.set_block_address(2, new_2);
  area.set_block_address(3, new_3);
}

void QueueRunner::fill_new_session(const common::SystemInfo& info) {
  namespace def = common::session_default;
  const launcher::SessionBlock s = session();
  const launcher::SystemBlock system = system_block();
  s.set_company_code("XXXXXX");
  s.set_as_of_date("MM/DD/YY");
  s.set_today_date("MM/DD/YY");
  for (int n = sf::system_title_length; n <= sf::reserved_106; ++n) s.set_byte(n, 0);
  // The printer identification line and the system title fields.
  for (int n = sf::printer_id_line; n < sf::entered_password; ++n) s.set_byte(n, 'X');
  s.set_entered_password("XXXXXX");

  const auto value = [&info](int item) { return info.session_defaults[size_t(item)]; };
  const auto byte_of = [&value](int item) { return uint8_t(std::clamp(value(item), 0.0, 255.0)); };
  s.set_print_destination(byte_of(def::print_destination));
  s.set_left_margin(byte_of(def::left_margin));
  s.set_lines_per_page(byte_of(def::lines_per_page));
  s.set_printer_kind(byte_of(def::printer_kind));
  s.set_advance_blank_flag(byte_of(def::advance_blank_flag));
  s.set_form_feed_flag(byte_of(def::form_feed_flag));
  s.set_line_end_mode(byte_of(def::line_end_mode));
  s.set_printer_option(byte_of(def::printer_option));
  s.set_page_foot_lines(byte_of(def::page_foot_lines));
  s.set_baud_rate(uint16_t(std::clamp(value(def::baud_rate), 0.0, 65535.0)));
  s.set_print_upper_case(byte_of(def::print_upper_case));

  s.set_program_drive_type_copy(system.program_drive_type());
  s.set_program_drive_letter_copy(system.program_drive_letter());
  s.set_data_drive_letter(new_session_data_drive(system));

  s.set_screen_width_copy(system.screen_width());
  s.set_colour_copy(0, system.normal_colour());
  s.set_colour_copy(1, system.heading_colour());
  s.set_colour_copy(2, 15);  // the field colour's copy is always bright white
  s.set_colour_copy(3, system.background_colour());
  s.set_colour_copy(4, system.inverse_colour());
  s.set_video_mode_copy(system.video_mode());
  s.set_printer_id_line(info.default_printer_id_line);
  s.set_current_menu(1);
}

// ---------------------------------------------------------------------------

void register_queue_programs(plat::ProgramTable& table) {
  table.add("C03QRN", [] { return std::make_unique<QueueRunner>(); });
  table.add("C03MNU", [] { return std::make_unique<ModuleMenu>(); });
}

}  // namespace shell
