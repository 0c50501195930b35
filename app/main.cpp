#include <cstdio>

int main() {
  std::puts("invctl");
  return 0;
}
