// invctl: the Inventory Control system on its emulated PC.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/invctl.h"
#include "platform/host_heap.h"

int main(int argc, char** argv) {
  plat::host::use_large_heap_pages();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return app::invctl_main(
      args, [](const char* name) { return std::getenv(name); }, std::cout, std::cerr);
}
