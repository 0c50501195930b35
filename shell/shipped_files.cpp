// The system and configuration files that ship on the program drive of a new
// machine: this module's system file and a drive configuration naming the
// fixed disk C:, so that a new installation goes straight into the module.
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/print_destination.h"
#include "shell/programs.h"

namespace shell {

namespace {

std::string lines(std::initializer_list<std::string_view> items) {
  std::string out;
  for (std::string_view item : items) {
    out += item;
    out += "\r\n";
  }
  return out;
}

// C03SYCNF.ZEB: program disk 1, system 3, the title, a spare line, the menu
// entry name, five start lines (C03QRN.EXE with 38401 bytes of shared
// memory), version C.13 with its release tag, no printer identification,
// and the printer defaults of a new session: errors trapped, reports on the
// screen, no left margin, 66 lines a page, a parallel printer, no advance
// blank, lines counted to the page end, CR LF, printer 1, 6 foot lines,
// 1200 baud, mixed case.
std::string module_system_file() {
  return lines({" 1 ",
                " 3 ",
                "ZEB Inventory Control",
                "I/C",
                "Inventory Control",
                " 5 ",
                "C03QRN.EXE",
                " ",
                " 38401 ",
                " 0 ",
                " 0 ",
                "C",
                " 1 ",
                " 3 ",
                "860213",
                "",
                " 0 ",
                " 0 ",
                " 0 ",
                " 66 ",
                " 2 ",
                " 0 ",
                " 0 ",
                " 1 ",
                " 1 ",
                " 6 ",
                " 1200 ",
                " 0 "});
}

// C00SYCNF.ZEB: the maker's line, spare 0, and drive C: a fixed disk.
std::string drive_configuration() {
  std::string out = lines({"ZEB  Systems, Inc.", " 0 "});
  for (char letter = 'A'; letter <= 'Z'; ++letter) out += letter == 'C' ? " 2 \r\n" : " 0 \r\n";
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> shipped_files() {
  return {{"C03SYCNF.ZEB", module_system_file()},
          {"C00SYCNF.ZEB", drive_configuration()},
          // The module menu's access code for the error-trap switch.
          {"C" + std::string(access_code_file_name), lines({shipped_access_code})}};
}

}  // namespace shell
