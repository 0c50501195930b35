// Printer and serial port sinks with their injected errors.
#include "platform/devices.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "temp_folder.h"

namespace {

// Checks that Printer and SerialPort keep what is sent to them in memory and, once a file is set,
// also add it to that file. Errors are injected through a public field of the device and must
// leave the refused bytes out of the output.
TEST(Printer, BytesGoOutUnchangedToMemoryAndFile) {
  testutil::TempFolder tmp;
  plat::Printer printer;
  const std::string first(
      "\x1B"
      "E\r\nLINE 1\f",
      10);
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  const std::string second(std::string("\0\xFF x\r\n", 6));
  printer.send(first);
  printer.set_file(tmp.path() / "PRINTER.PRN");
  printer.send(second);
  printer.send(second);
  EXPECT_EQ(printer.output(), first + second + second);
  EXPECT_EQ(testutil::slurp(tmp.path() / "PRINTER.PRN"), second + second);  // appended, never rewritten
}

TEST(Printer, InjectedErrorsSendNothing) {
  for (int code : {plat::err::device_timeout, plat::err::device_fault, plat::err::out_of_paper}) {
    plat::Printer printer;
    printer.fail_with = code;
    try {
      printer.send("X");
      ADD_FAILURE() << "no error " << code;
    } catch (const plat::RuntimeError& e) {
      EXPECT_EQ(e.code, code);
    }
    EXPECT_EQ(printer.output(), "");
    printer.fail_with = 0;
    // Only Y comes out: the refused X is lost, not kept for later.
    printer.send("Y");
    EXPECT_EQ(printer.output(), "Y");
  }
}

TEST(Printer, UnwritableSinkFileIsADeviceFault) {
  testutil::TempFolder tmp;
  plat::Printer printer;
  // The folder does not exist, but naming the file raises nothing; the error comes with the first
  // send.
  printer.set_file(tmp.path() / "missing" / "PRINTER.PRN");
  try {
    printer.send("X");
    ADD_FAILURE() << "no error";
  } catch (const plat::RuntimeError& e) {
    EXPECT_EQ(e.code, plat::err::device_fault);
  }
}

TEST(SerialPort, SpeedsOfTheBios) {
  plat::SerialPort port;
  for (int baud : {110, 150, 300, 600, 1200, 2400, 4800, 9600}) {
    EXPECT_TRUE(port.init(baud)) << baud;
    EXPECT_EQ(port.baud(), baud);
  }
  for (int baud : {0, 19200, 75, 1201, -1}) EXPECT_FALSE(port.init(baud)) << baud;
  EXPECT_EQ(port.baud(), 9600);  // a refused speed changes nothing
}

TEST(SerialPort, TimedOutBytesAreNotSent) {
  testutil::TempFolder tmp;
  plat::SerialPort port;
  ASSERT_TRUE(port.init(1200));
  port.set_file(tmp.path() / "SERIAL.OUT");
  port.timeouts_pending_ = 2;
  // Bit 0x80 reports a timeout. Asking for the status uses up neither of the two pending ones: the
  // next two sends still fail and the third A goes out.
  EXPECT_NE(port.line_status() & 0x80, 0);
  EXPECT_NE(port.send('A') & 0x80, 0);
  EXPECT_NE(port.send('A') & 0x80, 0);
  EXPECT_EQ(port.send('A') & 0x80, 0);
  EXPECT_EQ(port.send('\r') & 0x80, 0);
  EXPECT_EQ(port.line_status() & 0x80, 0);
  EXPECT_EQ(port.output(), "A\r");
  EXPECT_EQ(testutil::slurp(tmp.path() / "SERIAL.OUT"), "A\r");
}

}  // namespace
