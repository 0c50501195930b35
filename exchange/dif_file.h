// The Data Interchange Format file of an exported ledger: a header naming
// the table, its rows (tuples) and columns (vectors) with their labels,
// then the rows, each item as two lines (type and value, then a string).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/ledger_rows.h"

namespace exchange {

// Destination drive letter + ":" + prefix + company code + ".D" + ledger code.
std::string dif_file_name(char drive, std::string_view prefix, std::string_view company,
                          std::string_view ledger_code);

// The header lines: TABLE, TUPLES, VECTORS, one LABEL per column, DATA.
std::vector<std::string> dif_header_lines(std::string_view title, int rows,
                                          const std::vector<std::string>& labels);
// The lines of one row: BOT, then each value.
std::vector<std::string> dif_row_lines(const std::vector<Cell>& cells);
// The end of the data.
std::vector<std::string> dif_end_lines();

}  // namespace exchange

#include <functional>

#include "platform/runtime.h"

namespace exchange {

// Writes the whole file (in slot 5) from an opened reader; `progress` is
// told after every row. Errors go to the caller's trap; `created` names the
// file once this writer has made it (empty while it has not), for the
// caller to erase after a failed write.
void write_dif_file(plat::Runtime& rt, std::string_view name, std::string_view title,
                    const std::vector<std::string>& labels, LedgerReader& reader,
                    const std::function<void(int)>& progress, std::string& created);
inline constexpr int export_file_slot = 5;

}  // namespace exchange
