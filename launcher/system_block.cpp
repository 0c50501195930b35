#include "launcher/system_block.h"

namespace launcher {

namespace {
// Field of a drive letter, or -1 for a character that names no drive.
int drive_field(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return system_field::drive_count + (letter - 64);
}
}  // namespace

DriveType SystemBlock::drive_type(char letter) const {
  const int n = drive_field(letter);
  return n < 0 ? DriveType::none : DriveType(v_.byte(n));
}

void SystemBlock::set_drive_type(char letter, DriveType type) const {
  const int n = drive_field(letter);
  if (n >= 0) v_.set_byte(n, uint8_t(type));
}

}  // namespace launcher
