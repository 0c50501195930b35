// Programs of the system are classes built into the binary and registered
// under their program file name; starting one makes a fresh instance.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace plat {

class Runtime;

class Program {
 public:
  virtual ~Program() = default;
  // The program's main part. It ends by a transfer, an end or a restart
  // (thrown by the Runtime), or by returning (an end with return code 0).
  virtual void run(Runtime& rt) = 0;
  // The default error trap, called with trapping on when an error escapes
  // run(). It may chain, restart or end through the Runtime; when it returns
  // (or switched trapping off) the platform's own report ends the program.
  virtual void on_error(Runtime& rt, const RuntimeError& error) {
    (void)rt;
    (void)error;
  }
};

using ProgramFactory = std::function<std::unique_ptr<Program>()>;

class ProgramTable {
 public:
  // `name` is the program file's base name, "C03QRN".
  void add(std::string name, ProgramFactory factory) { table_[std::move(name)] = std::move(factory); }
  const ProgramFactory* find(std::string_view name) const;
  std::vector<std::string> names() const;
  // The contents of a program file that names `name`.
  static std::string file_contents(std::string_view name);
  // The built-in program a program file names, if any.
  static std::optional<std::string> named_in(std::string_view contents);

 private:
  std::map<std::string, ProgramFactory, std::less<>> table_;
};

}  // namespace plat
