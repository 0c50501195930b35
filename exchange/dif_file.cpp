#include "exchange/dif_file.h"

#include "platform/numbers.h"

namespace exchange {

namespace {

// A number of an item's first line: the platform's text of the real with
// its blanks removed, as every DIF reader takes it.
std::string number(double value) {
  std::string out;
  for (char c : plat::number_text_double(value))
    if (c != ' ') out += c;
  return out;
}

// The first line of an item: type and value.
std::string item_line(int type, double value) { return std::to_string(type) + "," + number(value); }

// A string value between quotation marks; a quotation mark inside stays as
// it is (the readers take the text up to the line's last one).
std::string string_value(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::string dif_file_name(char drive, std::string_view prefix, std::string_view company,
                          std::string_view ledger_code) {
  std::string name(1, drive);
  name += ":";
  name += prefix;
  name += company;
  name += ".D";
  name += ledger_code;
  return name;
}

std::vector<std::string> dif_header_lines(std::string_view title, int rows,
                                          const std::vector<std::string>& labels) {
  std::vector<std::string> l = {"TABLE",
                                "0,1",
                                string_value(title),
                                "TUPLES",
                                item_line(0, rows),
                                string_value(""),
                                "VECTORS",
                                item_line(0, double(labels.size())),
                                string_value("")};
  for (size_t i = 0; i < labels.size(); ++i) {
    l.push_back("LABEL");
    l.push_back(item_line(int(i + 1), 0));
    l.push_back(string_value(labels[i]));
  }
  l.push_back("DATA");
  l.push_back(item_line(0, 0));
  l.push_back(string_value(""));
  return l;
}

std::vector<std::string> dif_row_lines(const std::vector<Cell>& cells) {
  std::vector<std::string> l = {item_line(-1, 0), "BOT"};
  for (const Cell& c : cells) {
    if (c.is_text()) {
      l.push_back(item_line(1, 0));
      l.push_back(string_value(c.text));
    } else {
      l.push_back(item_line(0, c.value));
      l.push_back("V");
    }
  }
  return l;
}

std::vector<std::string> dif_end_lines() { return {item_line(-1, 0), "EOD"}; }

}  // namespace exchange

namespace exchange {

void write_dif_file(plat::Runtime& rt, std::string_view name, std::string_view title,
                    const std::vector<std::string>& labels, LedgerReader& reader,
                    const std::function<void(int)>& progress, std::string& created) {
  constexpr int f = export_file_slot;
  created.clear();
  const bool existed = !rt.find(name).empty();
  rt.open(f, name, plat::FileMode::output);
  if (!existed) created = name;
  for (const std::string& l : dif_header_lines(title, reader.row_count(), labels)) rt.write_line(f, l);
  for (int i = 0; i < reader.row_count(); ++i) {
    for (const std::string& l : dif_row_lines(reader.row(i).dif)) rt.write_line(f, l);
    if (progress) progress(i + 1);
  }
  for (const std::string& l : dif_end_lines()) rt.write_line(f, l);
  rt.close(f);
}

}  // namespace exchange
