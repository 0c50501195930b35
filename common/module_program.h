// The base of every program of the system. It runs the start-up that every
// program begins with, keeps the shared context and the screen routines,
// and makes the terminal-error handler the program's default error trap, so
// that a program only writes its screens and its logic:
//
//   class InvoiceEntry : public common::ModuleProgram {
//    public:
//     InvoiceEntry() : ModuleProgram("C03SLE") {}
//    protected:
//     void main() override {
//       screen().clear_screen();
//       screen().show_screen_id();
//       ...
//       chain_to_program("QRN");
//     }
//   };
//
// The program's file name decides its program number, its system number and
// its variant of the error handler (context.h, program_traits). A new
// instance is made for every start, so members are the program's variables
// and a chain or restart clears them all.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "common/chain.h"
#include "common/context.h"
#include "common/screen.h"
#include "common/terminal_error.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"
#include "platform/program.h"
#include "platform/runtime.h"

namespace common {

class ModuleProgram : public plat::Program {
 public:
  explicit ModuleProgram(std::string_view program_name) : traits_(program_traits(program_name)) {}

  // `program_entry`: reads the shared context (a program without a resident
  // launcher ends here, silently), then runs main().
  void run(plat::Runtime& rt) final;
  // The default error trap: the terminal-error handler of the program's
  // variant. A program that needs more may override it and call this.
  void on_error(plat::Runtime& rt, const plat::RuntimeError& error) override;

  const ProgramTraits& traits() const { return traits_; }
  plat::Runtime& rt() { return *rt_; }
  SharedContext& ctx() { return ctx_; }
  Screen& screen() { return *screen_; }

  // ---- leaving the program ----
  [[noreturn]] void chain_to_program(std::string_view code) {
    common::chain_to_program(*rt_, ctx_, *screen_, code);
  }
  [[noreturn]] void chain_to_name(std::string_view name) {
    common::chain_to_name(*rt_, ctx_, *screen_, name);
  }
  [[noreturn]] void hand_over_to_launcher(int flag, std::string_view file_name, std::string_view tail,
                                          double size, double word_2 = 0, double word_3 = 0) {
    common::hand_over_to_launcher(*rt_, ctx_, flag, file_name, tail, size, word_2, word_3);
  }
  // Session byte 65 := 0: the queue ends after the current command.
  void end_command_queue() { common::end_command_queue(*rt_, ctx_); }

  // ---- shared memory ----
  int peek_word(uint16_t address) const { return common::peek_word(*rt_, ctx_, address); }
  void poke_word(uint16_t address, double value, plat::SrcLoc loc = plat::SrcLoc::current()) {
    common::poke_word(*rt_, ctx_, address, value, loc);
  }
  int session_byte(int n) const { return common::session_byte(*rt_, ctx_, n); }
  void set_session_byte(int n, int value, plat::SrcLoc loc = plat::SrcLoc::current()) {
    common::set_session_byte(*rt_, ctx_, n, value, loc);
  }
  launcher::SystemBlock system_block() { return common::system_block(*rt_, ctx_); }
  // Only when ctx().has_session.
  launcher::SessionBlock session() { return common::session_block(*rt_, ctx_); }
  void call_service(int k, std::initializer_list<int16_t*> args = {},
                    plat::SrcLoc loc = plat::SrcLoc::current()) {
    common::call_service(*rt_, ctx_, k, args, loc);
  }

 protected:
  // The program's own initialisation and main part.
  virtual void main() = 0;

 private:
  ProgramTraits traits_;
  plat::Runtime* rt_ = nullptr;
  SharedContext ctx_;
  std::optional<Screen> screen_;
};

}  // namespace common
