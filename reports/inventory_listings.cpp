// C03STK: the inventory listings program: start, walks, page heading,
// totals and the end of the run.
#include "reports/inventory_listings.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "platform/numbers.h"

namespace reports {
namespace {

using common::Report;
using common::ReportLine;

constexpr int heading_width = 72;
constexpr int listing_width = 78;
constexpr int page_number_end_column = 70;
// Lines an item needs left on the page before the walk goes on to it.
constexpr int item_room = 3;
constexpr int sheet_room = 2;
// A search looks this far along the chain from its bookmark row.
constexpr int search_reach = common::bookmark_spacing + 1;
// Byte offset of the record word inside an index entry; item_at_record adds it to the block's
// address to reach entry 0.
constexpr uint16_t record_word_offset = 2;

}  // namespace

InventoryListings::InventoryListings() : ModuleProgram("C03STK") {}

void InventoryListings::main() {
  editor_.emplace(screen());
  set_up();

  bool listing = true;
  switch (option_.walk) {
    case ListingWalk::search:
      listing = ask_search_text();
      break;
    case ListingWalk::entered:
      listing = ask_item_numbers();
      break;
    case ListingWalk::locations:
      listing = ask_count_sheet();
      break;
    default:
      break;
  }

  if (listing) {
    // The count sheet's questions leave the title standing.
    if (option_.walk != ListingWalk::locations) show_option_title();
    if (option_.walk == ListingWalk::search) screen().locate_clear_line(22, 0);
    operator_keys_on();
    // The heading is called back page by page and reads option_, department_ and location_ as they
    // stand then, so those members must be set before a walk asks for a page.
    common::ReportEngine engine(screen(), *editor_);
    Report report(engine, {.heading = [this](Report& r) { page_heading(r); },
                           .width = heading_width,
                           .margin = common::MarginRule::report_program,
                           .print_foot = true,
                           .foot_text = printer_id_line_});
    // Once the report has started, the left margin gives up three blanks if it has at least three:
    // 10 becomes 7, 3 becomes 0, and 2 stays 2.
    report.start();
    // The listing lines are 78 characters wide.
    if (engine.left_margin_blanks() > 2) engine.set_left_margin_blanks(engine.left_margin_blanks() - 3);
    totals_ = {};
    print_listing(report);
    // An operator END or FLUSH comes here as well.
    if (report.page_number() > 0) report.finish_page();
    rt().close(common::slot::ledger);
    rt().close(common::slot::item);
    report.end_output();
  } else {
    rt().close(common::slot::ledger);
    rt().close(common::slot::item);
  }
  session().set_printer_id_line(printer_id_line_);
  // Entry 0's record word was used as the chain walks' slot.
  session().set_index_loaded(0);
  chain_to_program("QRN");
}

void InventoryListings::set_up() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  company_label_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  const std::optional<ListingOption> option = listing_option(ctx().current_command.option_number);
  if (!option) chain_to_program("QRN");
  option_ = *option;

  // The item index lies in block 4, up to block 3.
  if (ctx().block_count >= 4) {
    // The directory keeps block addresses as words below directory_address, block 3 at 6 bytes and
    // block 4 at 8. The casts keep addresses above 32767 positive. Block 4 at 42000 and block 3 at
    // 50000 give a size of 8000; if block 4 does not lie below block 3, the size is 0 and not
    // negative.
    const uint16_t block_3 = uint16_t(peek_word(uint16_t(ctx().directory_address - 6)));
    const uint16_t block_4 = uint16_t(peek_word(uint16_t(ctx().directory_address - 8)));
    block_ = common::IndexBlockRef{ctx().area_segment, block_4,
                                   block_3 > block_4 ? int32_t(block_3 - block_4) : 0};
  }

  show_title_screen("I/C - Print Inventory");
  screen().show_one_moment(ctx().message_row);

  marks_ = common::read_sort_bookmarks(rt(), prefix_);
  printer_id_line_ = s.printer_id_line();
  today_ = s.today_date();

  // A configuration that cannot be read whole leaves the values it had.
  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  company_name_ = config.company_name;
  // The configured number is rounded and held to 0 to 127: 12 stays 12, 200 becomes 127 and -1
  // becomes 0. It bounds option 2's loop.
  department_count_ =
      std::clamp(int(std::lround(config.number(common::config_number::department_count))), 0, 127);
  branch_count_ = common::branch_count(config);
  common::open_ledger_file(rt(), prefix_);
  status_ = common::read_status_file(rt(), prefix_);
  common::open_item_file(rt(), prefix_);
}

// For menu 3 and option 7 the screen id reads "3.25.7".
void InventoryListings::show_title_screen(std::string_view title) {
  screen().show_heading(
      std::string(title) + ": " + company_label_,
      std::to_string(ctx().current_command.menu_number) + ".25." + std::to_string(option_.number));
}

void InventoryListings::show_option_title() {
  show_title_screen("I/C - " + std::string(option_.screen_title));
}

void InventoryListings::operator_keys_on() {
  editor_->set_function_keys(common::key_kind::operators);
  editor_->draw_key_legend(common::key_kind::operators);
}

// ---------------------------------------------------------------- listing

void InventoryListings::print_listing(Report& report) {
  // A step returns true to go on and false to end the walk. Skipping an item also returns true,
  // which is why the filters below read as "not wanted, or printed".
  const auto standard = [this](Report& r, const ListedItem& it) { return standard_item(r, it); };
  switch (option_.number) {
    case 1:
    case 14:
      index_walk(report, standard);
      break;
    case 2:
      // The member itself is the loop counter because page_heading prints it. Each department
      // makes its own pass over the index, with its own page start and totals; with a count of 0
      // no pass is made and no page begins.
      for (department_ = 1; department_ <= department_count_; ++department_) {
        totals_ = {};
        index_walk(report, [&](Report& r, const ListedItem& it) {
          return it.item.a.department() != department_ || standard(r, it);
        });
        if (report.stopped()) break;
      }
      break;
    case 3:
    case 4:
    case 5:
      chain_walk(report, option_.order);
      break;
    case 6:
      index_walk(report, [](Report& r, const ListedItem& it) {
        return r.keep_together(item_room) && r.line(price_list_line(it)) && r.blank();
      });
      break;
    case 7:
      // Listed only below the reorder point: with a point of 10, an item with 9 on hand prints and
      // one with 10 is passed over.
      index_walk(report, [&](Report& r, const ListedItem& it) {
        return !(it.on_hand() < it.item.a.reorder_point) || standard(r, it);
      });
      break;
    case 8:
      index_walk(report, [&](Report& r, const ListedItem& it) {
        return it.item.b.qty_on_backorder == 0 || standard(r, it);
      });
      break;
    case 9:
    case 11:
      search_walk(report);
      break;
    case 10:
      index_walk(report, standard);
      break;
    case 12:
      index_walk(report, [this](Report& r, const ListedItem& it) {
        // One room check for the item's six lines: its block never splits.
        return r.group(item_room, [&] {
          if (it.on_hand() == 0) return true;
          if (!print_lines(r, cost_layer_lines(it))) return false;
          // Added only after all the item's lines are out, so an item cut off by the operator is
          // not counted. The price total stays 0 in this listing.
          totals_.quantity += it.on_hand();
          totals_.cost += it.extended_cost();
          return true;
        });
      });
      break;
    case 13: {
      // Both ends of the range are taken from location_ before the loop overwrites it for the
      // heading and the item lines. With all locations and 3 branches it runs 0, 1, 2, 3, the
      // central location and then each branch; otherwise it makes one pass.
      const int last = all_locations_ ? branch_count_ : location_;
      for (int at = all_locations_ ? 0 : location_; at <= last; ++at) {
        location_ = at;
        index_walk(report, [this](Report& r, const ListedItem& it) {
          return r.keep_together(sheet_room) &&
                 r.line(count_sheet_line(it, location_, branch_count_, with_quantity_)) &&
                 r.line(std::string(heading_width, '-'));
        });
        if (report.stopped()) break;
      }
      break;
    }
    default:
      break;
  }
}

void InventoryListings::page_heading(Report& report) {
  report.centred(company_name_);
  ReportLine l;
  l.place_centred(heading_width, "I/C - Listing");
  l.place_right_aligned(page_number_end_column, "Page" + numeric_text(report.page_number()));
  report.line(l);

  const std::string title = "I/C - " + std::string(option_.screen_title);
  // "I/C - " is 6 characters, so the cut at 11 also drops the first five of screen_title; the min
  // turns a shorter title into empty text instead of an exception. Option 2 cuts at 14 and adds
  // the department number, so its screen_title must have at least eight characters.
  std::string sub = title.substr(std::min(title.size(), size_t(11)));
  if (option_.number == 2) sub = title.substr(14) + numeric_text(department_);
  l.clear();
  l.place_at_column(1, "Date Printed: " + today_);
  l.place_centred(heading_width, sub);
  report.line(l);
  report.blank();

  switch (option_.lines) {
    case ListingLines::count_sheet:
      report.centred(location_ == 0 ? std::string("Central Location") : "Branch" + numeric_text(location_));
      report.line(count_sheet_heading(with_quantity_));
      break;
    case ListingLines::price_list:
      report.line("Item #  Description              Unit    On Hand                  Price");
      break;
    case ListingLines::cost_layers:
      report.line("Item #  Description      Layer   On Hand     Cost Each    Extended Cost");
      break;
    default:
      report.line("                                 Turn Reorder  On         Cost           Price");
      report.line("Item #  Description  Cat    Unit PTD  Point    Order      Last           Each");
      report.line("Dept    Vend Ref No      Backord YTD  Qty      Hand       Total          Total");
      break;
  }
  report.line(std::string(listing_width, '-'));
}

// ---------------------------------------------------------------- walks

bool InventoryListings::index_walk(Report& report, const ItemStep& step) {
  // Each walk starts on a fresh page. If that is refused, no item is read and no totals print.
  if (!report.page_break()) return false;
  const auto visit = [&](int position) {
    if (!step(report, item_at_position(position)) || report.stopped()) return false;
    return report.keep_together(item_room);
  };
  bool going = true;
  if (option_.walk == ListingWalk::entered) {
    for (int position : entered_positions_)
      if (!(going = visit(position))) break;
  } else {
    // The cell is one past the last position in use, so an end of 101 visits 1 to 100. Entry 0 is
    // left out, being the slot item_at_record writes to. An end of 1 or less lists no item, yet
    // the totals below are still reached.
    const int end = int(status_.cell(common::status_cell::item_index_end));
    for (int position = 1; position < end; ++position)
      if (!(going = visit(position))) break;
  }
  // The totals of what was listed print also after END or FLUSH.
  switch (option_.lines) {
    case ListingLines::standard:
    case ListingLines::standard_branches:
      standard_totals(report);
      break;
    case ListingLines::cost_layers:
      cost_layer_totals(report);
      break;
    default:
      break;
  }
  return going && !report.stopped();
}

bool InventoryListings::chain_walk(Report& report, common::SortOrder order) {
  if (!report.page_break()) return false;
  // A damaged chain that loops is stopped after as many items as the file
  // has slots.
  const int limit = item_slot_count();
  int count = 0;
  // The chain starts at the head record kept with the bookmarks. A negative record number ends it,
  // and a negative head gives a listing with totals only.
  for (int record = marks_.head(order); record >= 0;) {
    if (++count > limit) common::damaged_file();
    const ListedItem it = item_at_record(record);
    // Unlike index_walk, a stop here leaves at once, without the totals.
    if (!standard_item(report, it) || report.stopped()) return false;
    record = it.item.a.chain(order).next;
  }
  return standard_totals(report);
}

bool InventoryListings::search_walk(Report& report) {
  if (!report.page_break()) return false;
  const common::SortOrder order = option_.order;
  int record = find_first_match(order);
  if (record < 0) {
    report.centred("*** No Items Found ***");
    return !report.stopped();
  }
  const size_t length = search_text_.size();
  const int limit = item_slot_count();
  int count = 0;
  bool first = true;
  while (record >= 0) {
    if (++count > limit) common::damaged_file();
    const ListedItem it = item_at_record(record);
    const std::string key = common::sort_key(it.item.a, order);
    // The first item is known to match, since find_first_match compared it. After it, the chain's
    // sort order keeps equal beginnings together, so the first key that differs ends the search.
    if (!first) {
      if (key.substr(0, length) != search_text_) break;
      if (length == 1 && (key.empty() || key.back() != ' ')) break;
    }
    first = false;
    if (!standard_item(report, it) || report.stopped()) return false;
    record = it.item.a.chain(order).next;
  }
  return standard_totals(report);
}

int InventoryListings::find_first_match(common::SortOrder order) {
  namespace cell = common::status_cell;
  const int last_row =
      search_last_row(status_.cell(cell::item_index_end), status_.cell(cell::item_bookmark_base));
  const int row = search_start_row(marks_, order, search_text_, last_row);
  int record = row >= 0 ? marks_.mark(row, order).record : marks_.head(order);
  for (int n = 0; n < search_reach && record >= 0; ++n) {
    const common::ItemRecordA a = item_at_record(record).item.a;
    if (common::sort_key(a, order).substr(0, search_text_.size()) == search_text_) return record;
    record = a.chain(order).next;
  }
  return -1;
}

// ---------------------------------------------------------------- items

bool InventoryListings::standard_item(Report& report, const ListedItem& it) {
  // One room check for the item: its two lines, its branch lines and the
  // blank after them stay on one page.
  return report.group(item_room, [&] {
    const std::array<std::string, 2> lines = standard_item_lines(it);
    // An item counts only once both its lines are out. Branch lines come after the adding, so a
    // stop among them still leaves the item in the totals.
    if (!report.line(lines[0]) || !report.line(lines[1])) return false;
    // The totals count what was listed.
    totals_.quantity += it.on_hand();
    totals_.cost += it.extended_cost();
    totals_.price += it.extended_price();
    if (option_.lines == ListingLines::standard_branches)
      if (!print_lines(report, branch_quantity_lines(it, branch_count_))) return false;
    return report.blank();
  });
}

bool InventoryListings::print_lines(Report& report, const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (!report.line(l)) return false;
  return true;
}

// After a stop the text goes straight to the engine instead of through Report::line, and false
// still tells the caller that the report has ended.
bool InventoryListings::totals_line(Report& report, const std::string& text) {
  if (report.stopped()) {
    report.engine().print_line(text);
    return false;
  }
  return report.line(text);
}

bool InventoryListings::standard_totals(Report& report) {
  const std::array<std::string, 2> lines = standard_totals_lines(totals_);
  const bool printed = totals_line(report, lines[0]);
  // The second line's call stands before the && so that it runs even when the first line returned
  // false; the other way round, a stopped report would lose its second totals line.
  return totals_line(report, lines[1]) && printed;
}

bool InventoryListings::cost_layer_totals(Report& report) {
  const std::array<std::string, 2> lines = cost_layer_totals_lines(totals_);
  const bool printed = totals_line(report, lines[0]);
  return totals_line(report, lines[1]) && printed;
}

ListedItem InventoryListings::item_at_position(int position) {
  ListedItem it;
  it.item = common::read_item(rt(), block_, position);
  // Index keys are twice the item number: a key of 2468 gives "1234".
  it.number = common::plain_number_text(common::read_index_entry(rt(), block_, position).key / 2);
  return it;
}

// The capacity test must come before the poke, or the word could land outside the block. Entry 0's
// former record is lost, so the index in memory can't be taken as loaded afterwards. Callers pass
// record numbers of 0 or more.
ListedItem InventoryListings::item_at_record(int record) {
  // The record goes through index entry 0, as every item read does.
  if (block_.entry_capacity() < 1) common::damaged_file();
  poke_word(uint16_t(block_.address + record_word_offset), record);
  ListedItem it;
  it.item = common::read_item_at(rt(), common::read_index_entry(rt(), block_, 0).record);
  // Reached through a chain, the item has no index key at hand, so its number is read from the
  // first four characters of item_key: "0123" gives "123".
  it.number = common::plain_number_text(std::floor(plat::val(it.item.a.item_key.substr(0, 4))));
  return it;
}

// An item takes two records: a file of 200 records gives a limit of 101, and the chain walks give
// up on the 102nd item.
int InventoryListings::item_slot_count() { return common::item_file_records(rt()) / 2 + 1; }

}  // namespace reports
