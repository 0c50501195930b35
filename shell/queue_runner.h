// C03QRN, the module's entry program and its dispatcher.
//
// The master menu starts it when the user chooses this module: the first run
// of a session sets the session up (blocks 2 and 3, the defaults of the
// system file, the memory the module needs) and hands over to the module
// menu. Every later run is one dispatch step: the command that has just
// finished is dropped from the queue, the queue is shown, the pre-conditions
// of End-of-Period and End-of-Year are checked, the item index is loaded into
// block 4 once per queue run, and the next command's program is chained, or
// the menu when the queue is empty.
#pragma once

#include <string>
#include <string_view>

#include "common/module_program.h"
#include "common/status_file.h"
#include "common/system_info.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/program.h"
#include "shell/command_table.h"

namespace shell {

namespace queue_runner {
// Free memory the module needs before it grows the shared memory.
inline constexpr int64_t memory_needed_bytes = 192000;
// Entries of the index block.
inline constexpr int index_capacity = 8000;
// Block 2 and block 3, and what the module asks beyond its blocks.
inline constexpr int reserved_block_size = 10;
inline constexpr int session_block_size = 300;
inline constexpr int program_work_bytes = 6014;
// Bytes of block 3 that survive a move when another system's session is
// taken over (company, dates, printer settings, queue, title, password,
// capacity).
inline constexpr int session_bytes_kept = 262;
// The system number that owns a session set up by this module.
inline constexpr int this_system = 3;
// An item index of the current form holds 8000 entries in one partition.
inline constexpr int current_index_capacity = 8000;
}  // namespace queue_runner

// The shared-memory size the menu's hand-over asks for: block 1's size byte
// + the index block + blocks 2 and 3 + the programs' work space (38401 for a
// capacity of 8000).
int module_memory_size(int block_1_size, int index_capacity);

// The data drive of a new session: the only configured drive when exactly
// one is configured, else the program drive when it is a fixed disk, else
// the first configured drive (A..Z) other than the program drive; the program
// drive when none of these exists.
char new_session_data_drive(const launcher::SystemBlock& system);

// The status cells of a partitioned item index after its pieces were joined
// into one: partition 1 now reaches up to the highest number of the last
// piece and counts the items of all pieces; one partition of 8000 entries.
void mark_index_joined(common::StatusFile& status);

class QueueRunner : public common::ModuleProgram {
 public:
  QueueRunner() : ModuleProgram("C03QRN") {}

 protected:
  void main() override;

 private:
  [[noreturn]] void dispatch_next_command();
  [[noreturn]] void first_run_setup();
  void set_screen_to_80_columns();
  void show_start_up_screen(const common::SystemInfo& info);
  void set_up_blocks(bool& new_session);
  void move_session_below_block_1();
  void fill_new_session(const common::SystemInfo& info);

  void shift_queue();
  // Lists the current entry and the queued ones; gives the program code of
  // the current one. On a diskette program drive End-of-Period/Year and the
  // data conversion are chained from here at once.
  std::string list_queue(const launcher::QueueEntry& current);
  // The row of an entry; a text the table does not hold is error 4 (out of
  // data), the table having been read past its end.
  const CommandRow& row_of(const launcher::QueueEntry& entry);
  void check_period_preconditions(int command);
  // Whether records 1 to 10 of the cost accumulator file hold an amount.
  bool untransferred_cost_of_sales();
  [[noreturn]] void refuse(int column_offset, std::initializer_list<std::string_view> lines,
                           std::string_view message);
  void load_index_block(std::string_view code);
  void join_partitioned_index(common::StatusFile& status);
  bool program_file_opens(std::string_view code);
  [[noreturn]] void not_implemented();
  [[noreturn]] void start_over();

  launcher::SharedMemory shared_memory();

  std::string company_code_;
  std::string drive_label_;
  std::string company_prefix_;
};

// Registers C03QRN and C03MNU.
void register_queue_programs(plat::ProgramTable& table);

}  // namespace shell
