// Parallel printer and serial port: byte sinks with injectable errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {

class Printer {
 public:
  // Where the bytes go: memory only (tests), or appended to a host file.
  void set_file(std::filesystem::path p) { path_ = std::move(p); }
  void send(std::string_view bytes);  // throws RuntimeError 24, 25 or 27 when injected
  const std::string& output() const { return data_; }
  void clear() { data_.clear(); }
  int fail_with = 0;  // injected error number, 0 = none

 private:
  std::filesystem::path path_;
  std::string data_;
};

class SerialPort {
 public:
  // Initialise; false for a speed other than 110..9600.
  bool init(int baud);
  int baud() const { return baud_; }
  // Sends one byte; returns the line status (bit 7 set = time-out).
  uint8_t send(uint8_t byte);
  uint8_t line_status() const { return timeouts_pending_ > 0 ? 0x80 : 0x60; }
  uint8_t modem_status() const { return 0x30; }
  void set_file(std::filesystem::path p) { path_ = std::move(p); }
  const std::string& output() const { return data_; }
  int timeouts_pending_ = 0;  // the next n sends time out

 private:
  std::filesystem::path path_;
  std::string data_;
  int baud_ = 0;
};

}  // namespace plat
