/*
 * Lays out each ledger as worksheet columns and turns its rows into finished worksheet files.
 * write_worksheet_files() takes one layout for the ledger, collects rows from the reader up to the
 * layout's limit, has worksheet_bytes() build the whole file in memory and then writes it,
 * repeating until no rows are left. Cells are matched to columns by position alone, so a layout's
 * column order must agree with the cells in the reader's rows. The heading texts also steer the
 * work: their marks decide alignment and which columns are summed.
 */
#include "exchange/worksheet_layout.h"

#include <algorithm>

#include "common/screen.h"
#include "exchange/dif_file.h"
#include "platform/numbers.h"

namespace exchange {

namespace {

using Col = WorksheetColumn;
const std::string money = "$";

std::vector<Col> money_columns() {
  return {{money, "Balance Forward", 18}, {money, "Current Activity", 18}, {money, "Balance", 18}};
}

// Returns 37 columns, 27 fixed ones and ten branches. "Total / On Hand" carries the right mark and
// stays out of the totals, while "$Total / Extended Cost" carries the dollar mark and is summed.
std::vector<Col> item_columns() {
  const std::string r(1, right_mark);
  std::vector<Col> c = {{"Item", "No.", 5},
                        {"", "Description", 17},
                        {r + "Primary", "Vendor No.", 11},
                        {"Vendor", "Reference", 14},
                        {"Cate-", "gory", 6},
                        {"Dept.", r + " No. ", 6},
                        {r + " Unit  ", "Measure", 7},
                        {"Reorder", r + "Point", 8},
                        {r + "Reorder", "Quantity", 9},
                        {"Quantity", r + "On Order", 9},
                        {"Quantity On", r + "Backorder", 12},
                        {r + "Period", r + "Turnover", 9},
                        {r + "Annual", r + "Turnover", 9},
                        {money, "List Price", 18},
                        {"Level 1", "On Hand", 8},
                        {money, "Cost Level 1", 18},
                        {"Level 2", "On Hand", 8},
                        {money, "Cost Level 2", 18},
                        {"Level 3", "On Hand", 8},
                        {money, "Cost Level 3", 18},
                        {r + "Total", "On Hand", 8},
                        {"$Total", "Extended Cost", 18},
                        {money, "Period Sales", 18},
                        {money, "Period Cost", 18},
                        {"$Sales", "Year-To-Date", 18},
                        {"$Cost", "Year-To-Date", 18},
                        {r + "Central", r + "On Hand", 9}};
  for (int b = 1; b <= 10; ++b) c.push_back({"Branch " + std::to_string(b), r + "On Hand", b == 10 ? 10 : 9});
  return c;
}

std::vector<Col> list_columns(bool vendors) {
  std::vector<Col> c;
  c.push_back(vendors ? Col{"Vendor", "Number", 7} : Col{"Cust.", "No.", 6});
  c.push_back({"", vendors ? "Vendor Name" : "Customer Name", 28});
  for (int l = 1; l <= 3; ++l) c.push_back({"", "Address Line " + std::to_string(l), 31});
  return c;
}

bool contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

std::string without_first(const std::string& text) { return text.empty() ? text : text.substr(1); }

void append(wks::Bytes& out, const wks::Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// A value the worksheet's 16-bit INTEGER holds; larger counts are written
// as numbers without decimals so that they keep their value.
bool fits_integer(double v) {
  // The range is tested first because converting a double outside int's range is undefined; the
  // last test rejects fractions. 32767 passes, 32768 does not.
  return v >= -32768 && v <= 32767 && v == static_cast<double>(static_cast<int>(v));
}

// The decimals a number cell counts in: its value is in units of the last.
int cell_decimals(const Cell& c) {
  switch (c.kind) {
    case CellKind::amount:
      return c.decimals;
    case CellKind::hundredths:
      return 2;
    default:
      return 0;
  }
}

void append_cell(wks::Bytes& out, const Cell& c, int column, int row) {
  const double value = wks::decimal_value(c.value, cell_decimals(c));
  switch (c.kind) {
    case CellKind::text:
      append(out, wks::label(wks::left, column, row, c.text));
      break;
    case CellKind::centred_text:
      append(out, wks::label(wks::centre, column, row, c.text));
      break;
    case CellKind::integer:
      if (fits_integer(c.value))
        append(out, wks::integer(column, row, int(c.value)));
      else
        append(out, wks::number(wks::format::fixed, column, row, value));
      break;
    case CellKind::quantity:
      append(out, wks::number(wks::format::comma, column, row, value));
      break;
    case CellKind::amount:
      append(out, wks::number(uint8_t(wks::format::currency + c.decimals), column, row, value));
      break;
    case CellKind::hundredths:
      append(out, wks::number(wks::format::fixed + 2, column, row, value));
      break;
  }
}

// What a column's SUM gives over the rows of one file: the nearest double of
// the decimal sum of its numbers (labels count nothing). A column's cells
// are of one kind, so they count in the same decimals.
double column_total(const std::vector<std::vector<Cell>>& rows, size_t column) {
  // Whole units are added and divided once at the end: 10 and 20 units with 2 decimals give 30 /
  // 100 = 0.3, where adding 0.1 and 0.2 as doubles would give slightly more.
  double units = 0;
  int decimals = 0;
  for (const std::vector<Cell>& r : rows) {
    if (column >= r.size() || r[column].is_text()) continue;
    units += r[column].value;
    decimals = cell_decimals(r[column]);
  }
  return wks::decimal_value(units, decimals);
}

// The first heading line decides a column's totals group: a dollar mark for money, "Rate" for
// hours, the right mark before "Sick" or "Vacation" for days. Rewording one of these headings
// takes its column out of the sums unless totals_marks changes with it.
std::vector<Col> payroll_columns() {
  const std::string r(1, right_mark);
  std::vector<Col> c = {{"Empl.", "No.", 6},
                        {"", "Last Name", 17},
                        {"", "First Name", 17},
                        {"M", "I", 2},
                        {"", "Address Line 1", 27},
                        {"", "Address Line 2", 27},
                        {"", "Address Line 3", 27},
                        {"Social", "Security No.", 13},
                        {"", "Phone Number", 13},
                        {"Date of", "Hire", 9},
                        {"Date of", "Termination", 12},
                        {"Dept.", "No.", 6}};
  for (const char* tax : {"FIT", "SIT"}) {
    c.push_back({tax, "Exempt", 7});
    c.push_back({tax, "Status", 7});
    c.push_back({r + "No. " + tax, "Exemptions", 11});
  }
  c.push_back({"Pay", "Type", 5});
  c.push_back({"$Salary", "Amount", 12});
  for (int rate = 1; rate <= 3; ++rate) {
    const std::string name = "Rate " + std::to_string(rate);
    c.push_back({money + name, "Rate", 12});
    c.push_back({name, "Std.Hours", 10});
  }
  c.push_back({"Commission", "Sched. No.", 11});
  for (const char* item : {"Gross Pay", "Tips", "Sick Pay", "Vacation Pay", "Exp. Reimb.", "FICA", "FIT",
                           "SIT", "Other Ded's", "E.I.C.", "Tips Deemed", "Net Pay"})
    for (const char* p : {"MTD", "QTD", "YTD"}) c.push_back({money + item, p, 18});
  for (int rate = 1; rate <= 3; ++rate)
    for (const char* p : {"Hrs MTD", "Hrs QTD", "Hrs YTD"})
      c.push_back({"Rate " + std::to_string(rate), p, 8});
  for (const char* days : {"Sick", "Vacation"})
    for (const char* p : {"Days MTD", "Days QTD", "Days YTD"}) c.push_back({r + days, p, 9});
  return c;
}

}  // namespace

// Each case sets the rows one file may hold and the columns in cell order. A new ledger kind needs
// its own case: with rows_per_file left at 0, worksheet_file_count() would divide by zero and
// write_worksheet_files() would never advance. The limit must depend on the kind alone, because
// worksheet_file_count() leaves the other arguments at their defaults.
WorksheetLayout worksheet_layout(LedgerKind kind, bool open_item, std::array<int, 3> aging_days,
                                 const std::vector<std::string>& employee_accounts) {
  WorksheetLayout l;
  switch (kind) {
    case LedgerKind::pr_employees:
      l.rows_per_file = 100;
      l.columns = payroll_columns();
      // The dollar mark must stay first: the first pass alone uses the currency formats, and the
      // columns it takes are left out of the later passes.
      l.totals_marks = {"$", "Rate", std::string(1, right_mark) + "Sick",
                        std::string(1, right_mark) + "Vacation"};
      break;
    case LedgerKind::ga_employees:
      l.rows_per_file = 400;
      l.columns = {{"Empl.", "No.", 6}, {"", "Employee Name", 28}};
      for (const std::string& account : employee_accounts) {
        const std::string name = common::right_trim(account);
        const int width = name.size() > 18 ? int(name.size()) + 1 : 19;
        for (const char* p : {"$MTD", "$QTD", "$YTD"}) l.columns.push_back({p, name, width});
      }
      for (const char* p : {"MTD", "QTD", "YTD"}) l.columns.push_back({"$Net Pay", p, 18});
      break;
    case LedgerKind::ar_customers: {
      l.rows_per_file = 550;
      l.columns = {{"Cust.", "No.", 6}, {"", "Customer Name", 32}};
      for (int a = 1; a <= 3; ++a) l.columns.push_back({"", "Address Line " + std::to_string(a), 32});
      const std::string r(1, right_mark);
      l.columns.push_back({"", "Phone Number", 13});
      l.columns.push_back({"", "Type", 5});
      l.columns.push_back({"$Payment", "Definition", 18});
      l.columns.push_back({"User", "Cat.", 5});
      l.columns.push_back({r + "Past", r + "Due YTD", 11});
      l.columns.push_back({r + "Past", r + "Due Life", 11});
      l.columns.push_back({money, "Current Credits", 18});
      l.columns.push_back({money, "Current Debits", 18});
      // With aging days 30, 60 and 90 the headings run 0 to 30, 31 to 60, 61 to 90 and 91 & Over.
      // Without open items one balance column replaces these four, so the reader's rows must
      // follow the same choice or the cells after it land under the wrong headings.
      if (open_item) {
        const auto printed = [](int v) { return plat::number_text_single(float(v)); };
        const int d1 = aging_days[0], d2 = aging_days[1], d3 = aging_days[2];
        l.columns.push_back({money, " 0 -" + printed(d1), 18});
        l.columns.push_back({money, printed(d1 + 1) + " -" + printed(d2), 18});
        l.columns.push_back({money, printed(d2 + 1) + " -" + printed(d3), 18});
        l.columns.push_back({money, printed(d3 + 1) + " & Over", 18});
      } else {
        l.columns.push_back({money, "Customer Balance", 18});
      }
      l.columns.push_back({"$Finance Charge", "Year-To-Date", 18});
      l.columns.push_back({"$Total Charges", "Year-To-Date", 18});
      l.columns.push_back({money, "High Balance", 18});
      break;
    }
    case LedgerKind::ga_general:
      l.rows_per_file = 1800;
      l.columns = {{"Acct.", "No.", 6}, {"", "Account Name", 28}};
      for (const Col& c : money_columns()) l.columns.push_back(c);
      l.columns.push_back({"", "Dept", 5});
      l.columns.push_back({"", "Type", 5});
      l.columns.push_back({"Cate-", "gory", 5});
      break;
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
      l.rows_per_file = 1900;
      l.columns = {kind == LedgerKind::ga_vendors ? Col{"Vendor", "Number", 7} : Col{"Cust.", "No.", 6},
                   {"", kind == LedgerKind::ga_vendors ? "Vendor Name" : "Customer Name", 28}};
      for (const Col& c : money_columns()) l.columns.push_back(c);
      break;
    case LedgerKind::ic_items:
      l.rows_per_file = 500;
      l.columns = item_columns();
      break;
    case LedgerKind::ap_vendors: {
      l.rows_per_file = 450;
      l.columns = {{"Vendor", "Number", 7}, {"", "Vendor Name", 24}};
      for (int a = 1; a <= 3; ++a) l.columns.push_back({"", "Address Line " + std::to_string(a), 24});
      const std::string r(1, right_mark);
      l.columns.push_back({"", "Phone Number", 13});
      l.columns.push_back({r + "Due", "Days", 5});
      l.columns.push_back({"Disc.", "Days", 6});
      l.columns.push_back({"Disc.", "Pcnt", 6});
      for (const char* m : {"High Balance", "Balance Forward", "Current Activity", "Balance"})
        l.columns.push_back({money, m, 18});
      l.columns.push_back({"$Bal. Forward", "Purchases", 18});
      l.columns.push_back({"$Bal. Forward", "Payments", 18});
      l.columns.push_back({money, "Current Purchases", 18});
      l.columns.push_back({money, "Current Payments", 18});
      l.columns.push_back({"$Year-To-Date", "Purchases", 18});
      l.columns.push_back({"$Year-To-Date", "Payments", 18});
      break;
    }
    case LedgerKind::ic_customers:
    case LedgerKind::ic_vendors:
      l.rows_per_file = 750;
      l.columns = list_columns(kind == LedgerKind::ic_vendors);
      break;
  }
  return l;
}

bool has_totals(LedgerKind kind) {
  // The two lists have no money columns; a totals block for them would still print a rule and the
  // word "Totals", with no sums.
  return kind != LedgerKind::ic_customers && kind != LedgerKind::ic_vendors;
}

// For example, "Cate-" and "gory" give "Category", while "$" and "Balance Forward" first give "
// Balance Forward", whose leading blank is then dropped before the cut.
std::string column_name(const WorksheetColumn& column) {
  // Each heading line loses its own marker, so that no marker reaches the
  // name wherever it stood in the heading.
  const auto unmarked = [](const std::string& line) {
    return !line.empty() && (line[0] == money_mark || line[0] == right_mark) ? line.substr(1) : line;
  };
  const std::string first = unmarked(column.first), second = unmarked(column.second);
  std::string joined;
  if (!first.empty() && first.back() == '-')
    joined = first.substr(0, first.size() - 1) + second;
  else
    joined = first + " " + second;
  size_t start = 0;
  while (start < joined.size() && joined[start] == ' ') ++start;
  return joined.substr(start, 15);
}

// The rows are fixed: title in 0, headings in 2 and 3, dashes in 4, data from 5. sum_formula()
// counts on row 4 and the range names on row 5, so these numbers must move together. With two data
// rows the data ends in row 6, the double rule is in row 8 and the totals are in row 10.
wks::Bytes worksheet_bytes(std::string_view title, const WorksheetLayout& layout, bool totals,
                           const std::vector<std::vector<Cell>>& rows, int all_rows) {
  wks::Bytes out;
  append(out, wks::bof());
  append(out, wks::window1());
  append(out, wks::label(wks::left, 0, 0, title));
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    const WorksheetColumn& c = layout.columns[i];
    const int col = int(i);
    append(out, wks::name(column_name(c), col, 5, 5 + all_rows));
    append(out, wks::colw1(col, c.width));
    if (contains(c.first, money_mark) || contains(c.first, right_mark))
      append(out, wks::label(wks::right, col, 2, without_first(c.first)));
    else
      append(out, wks::label(wks::left, col, 2, c.first));
    // A dollar mark in the first line right-aligns the second line too, which is then written
    // whole; otherwise the second line needs its own right mark, which is stripped here.
    if (contains(c.first, money_mark))
      append(out, wks::label(wks::right, col, 3, c.second));
    else if (contains(c.second, right_mark))
      append(out, wks::label(wks::right, col, 3, without_first(c.second)));
    else
      append(out, wks::label(wks::left, col, 3, c.second));
    // One character narrower than the column, so the rules of neighbouring columns do not touch;
    // the max keeps a width of 0 from turning into a huge count.
    append(out, wks::label(wks::left, col, 4, std::string(size_t(std::max(0, c.width - 1)), '-')));
  }
  int row = 5;
  for (const std::vector<Cell>& r : rows) {
    for (size_t i = 0; i < r.size() && i < layout.columns.size(); ++i) append_cell(out, r[i], int(i), row);
    ++row;
  }
  if (totals) {
    const int rule_row = row + 1;
    // sum_formula() ends its range two rows above itself, which is the rule row, a label that adds
    // nothing. Changing this gap means changing the formula too.
    const int total_row = rule_row + 2;
    // One block for each mark in turn, over the columns whose first heading
    // holds it and no earlier mark: the money columns first.
    std::vector<bool> done(layout.columns.size(), false);
    for (size_t pass = 0; pass < layout.totals_marks.size(); ++pass) {
      const std::string& mark = layout.totals_marks[pass];
      std::vector<size_t> summed;
      for (size_t i = 0; i < layout.columns.size(); ++i)
        if (!done[i] && layout.columns[i].first.find(mark) != std::string::npos) summed.push_back(i);
      for (size_t i = 0; i < layout.columns.size(); ++i) {
        const WorksheetColumn& c = layout.columns[i];
        // Column 1 carries the "Totals" label, so it gets a rule though it is not summed. It must
        // stay a text column, or the label and a sum would claim the same cell.
        if (i == 1 || std::find(summed.begin(), summed.end(), i) != summed.end())
          append(out,
                 wks::label(wks::left, int(i), rule_row, std::string(size_t(std::max(0, c.width - 1)), '=')));
      }
      append(out, wks::label(wks::centre, 1, total_row, "Totals"));
      for (size_t i : summed) {
        const WorksheetColumn& c = layout.columns[i];
        uint8_t format = 0x02;
        // Pay rates, found by "Rate" in the second line, show three decimals and other money two;
        // later passes keep the plain two-decimal format.
        if (pass == 0) format = c.second.find("Rate") != std::string::npos ? 0x23 : 0x22;
        append(out, wks::sum_formula(format, int(i), total_row, column_total(rows, i)));
        // Keeps a later mark from summing the column again: "$Rate 1" also matches "Rate".
        done[i] = true;
      }
    }
  }
  append(out, wks::eof());
  return out;
}

std::string worksheet_file_name(std::string_view base, int k) {
  std::string name(base);
  if (k > 0) name += std::to_string(k);
  return name + ".WKS";
}

// Rounds up: 1801 rows at 1800 a file give 3600 / 1800 = 2. No rows still give 1, as the writer's
// loop also runs at least once.
int worksheet_file_count(LedgerKind kind, int rows) {
  const int per_file = worksheet_layout(kind).rows_per_file;
  return rows <= per_file ? 1 : (rows + per_file - 1) / per_file;
}

// The first file has no number, so the last number is one less than the count: a 7-character name
// fits with 10 files (last number 9) but not with 11 (last number 10). A single file is accepted
// whatever the length of the name.
bool worksheet_names_fit(std::string_view name, int files) {
  const int last = files - 1;
  return last == 0 || name.size() + std::to_string(last).size() <= 8;
}

// At 1800 rows a file, 4000 rows go out as 1800, 1800 and 400, under the plain name and the
// numbers 1 and 2. An empty ledger still gets one file with its headings.
void write_worksheet_files(plat::Runtime& rt, std::string_view base, std::string_view title, LedgerKind kind,
                           LedgerReader& reader, const std::function<void(int)>& progress,
                           std::string& created) {
  const WorksheetLayout layout =
      worksheet_layout(kind, reader.open_item(), reader.aging_days(), reader.employee_accounts());
  const int all = reader.row_count();
  int done = 0;
  int k = 0;
  do {
    std::vector<std::vector<Cell>> rows;
    const int end = std::min(all, done + layout.rows_per_file);
    for (; done < end; ++done) {
      rows.push_back(reader.row(done).wks);
      if (progress) progress(done + 1);
    }
    const std::string name = worksheet_file_name(base, k);
    // The rows are read and the bytes built before the file is opened, so an error from the reader
    // leaves this round's file untouched.
    const wks::Bytes bytes = worksheet_bytes(title, layout, has_totals(kind), rows, all);
    // Must be asked before the open, after which the file would be there in any case.
    const bool existed = !rt.find(name).empty();
    rt.open(export_file_slot, name, plat::FileMode::output);
    if (!existed) created = name;
    rt.write_text(export_file_slot,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    rt.close(export_file_slot);
    // Cleared once the file is closed, so that a failure in a later file does not make the caller
    // erase a finished one.
    created.clear();
    ++k;
  } while (done < all);
}

}  // namespace exchange
