// Printer and serial port sinks. Bytes go out unchanged: kept in memory
// for tests and appended to the host file when one is set.
#include "platform/devices.h"

#include <array>
#include <fstream>

#include "platform/errors.h"

namespace plat {
namespace {

constexpr std::array<int, 8> serial_speeds = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
constexpr uint8_t status_sent = 0x60;  // transmitter holding and shift registers empty
constexpr uint8_t status_time_out = 0x80;

// Appends to a host file, opened and closed per call so that nothing is
// lost when the session ends abruptly.
bool append_to(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.flush();
  return bool(out);
}

}  // namespace

void Printer::send(std::string_view bytes) {
  if (fail_with != 0) raise(fail_with);
  // A sink file that cannot be written looks like a printer that has failed.
  if (!path_.empty() && !append_to(path_, bytes)) raise(err::device_fault);
  data_.append(bytes);
}

bool SerialPort::init(int baud) {
  for (int speed : serial_speeds) {
    if (speed == baud) {
      baud_ = baud;
      return true;
    }
  }
  return false;
}

uint8_t SerialPort::send(uint8_t byte) {
  if (timeouts_pending_ > 0) {
    --timeouts_pending_;
    return status_time_out;
  }
  const char c = char(byte);
  if (!path_.empty() && !append_to(path_, std::string_view(&c, 1))) return status_time_out;
  data_.push_back(c);
  return status_sent;
}

}  // namespace plat
