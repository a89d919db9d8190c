// GoogleTest main for tests that need a QApplication and a session bus: a private bus is started
// first and made the session bus of the process, so nothing reaches the desktop's own bus.
#include "session_bus_main.h"

#include "private_bus.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {
std::string bus_address;
}

const std::string& test_session_bus_address()
{
  return bus_address;
}

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery) needs neither a bus nor a display.
  if (::testing::GTEST_FLAG(list_tests))
    return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrivateBus bus;
  bus_address = bus.address();
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
