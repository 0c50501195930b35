// Spreadsheet programs reading the exports back, as a user opens them:
// LibreOffice Calc (soffice, headless) and Gnumeric (ssconvert), each file
// turned into CSV of the cells' own values (not as formatted). Where a
// program is missing its test is skipped, except at the gate
// (support/host_needs.h), where scripts/install-deps.sh has installed both
// and a missing one fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_needs.h"

namespace exchange_test {

namespace fs = std::filesystem;
using Grid = std::vector<std::vector<std::string>>;

// CSV as both programs write it: fields split by commas, a quoted field
// holding commas and doubled quotation marks, LF or CR LF line ends.
inline Grid parse_csv(std::string_view text) {
  Grid rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

inline std::string read_host_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A DIF file by its extension (".D" and the ledger's code).
inline bool is_dif(const fs::path& p) {
  const std::string e = p.extension().string();
  return e.size() == 4 && (e[1] == 'D' || e[1] == 'd');
}

// Opens every file in one start of LibreOffice (its start is slow), in a
// profile of its own so that runs side by side never meet. A DIF file is
// opened under the extension ".dif", as a user renames it for LibreOffice.
// The CSV of each file, by the file's name.
inline std::map<std::string, std::string> libreoffice_csv(const std::vector<fs::path>& files,
                                                          const fs::path& work) {
  const fs::path in = work / "in", out = work / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  std::string names;
  std::map<std::string, std::string> csv_of;
  for (const fs::path& f : files) {
    const std::string stem = f.stem().string() + "_" + f.extension().string().substr(1);
    const fs::path copy = in / (stem + (is_dif(f) ? ".dif" : ".wks"));
    fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
    names += " '" + copy.string() + "'";
    csv_of[f.filename().string()] = stem + ".csv";
  }
  // CSV options: comma, quotation mark, UTF-8, from line 1, the values
  // themselves rather than as shown.
  const std::string cmd =
      "soffice '-env:UserInstallation=file://" + (work / "profile").string() +
      "' --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
      "false,false' --outdir '" +
      out.string() + "'" + names + " >'" + (work / "soffice.log").string() + "' 2>&1";
  std::map<std::string, std::string> texts;
  if (std::system(cmd.c_str()) != 0) return texts;
  for (const auto& [file, csv] : csv_of)
    if (fs::exists(out / csv)) texts[file] = read_host_file(out / csv);
  return texts;
}

// Opens one file in Gnumeric with the importer named (under its own name
// Gnumeric would take a DIF file for plain text). Its CSV; empty when it
// fails.
inline std::string gnumeric_csv(const fs::path& file, const fs::path& work) {
  fs::create_directories(work);
  const fs::path csv = work / (file.filename().string() + ".csv");
  const std::string importer = is_dif(file) ? "Gnumeric_dif:dif" : "Gnumeric_lotus:lotus";
  const std::string cmd = "ssconvert --import-type=" + importer + " --export-type=Gnumeric_stf:stf_csv '" +
                          file.string() + "' '" + csv.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return read_host_file(csv);
}

}  // namespace exchange_test
