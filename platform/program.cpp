#include "platform/program.h"

namespace plat {

namespace {
// A program file on the emulated program drive is a short text naming the
// built-in program it stands for.
constexpr std::string_view file_tag = "INVCTL PROGRAM ";
}  // namespace

const ProgramFactory* ProgramTable::find(std::string_view name) const {
  auto it = table_.find(name);
  return it == table_.end() ? nullptr : &it->second;
}

std::vector<std::string> ProgramTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, factory] : table_) out.push_back(name);
  return out;
}

std::string ProgramTable::file_contents(std::string_view name) {
  return std::string(file_tag) + std::string(name) + "\r\n";
}

std::optional<std::string> ProgramTable::named_in(std::string_view contents) {
  if (contents.substr(0, file_tag.size()) != file_tag) return std::nullopt;
  std::string name;
  for (char c : contents.substr(file_tag.size())) {
    if (c == '\r' || c == '\n') break;
    name.push_back(c);
  }
  if (name.empty() || name.size() > 8) return std::nullopt;
  return name;
}

}  // namespace plat
