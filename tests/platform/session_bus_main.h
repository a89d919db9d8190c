// The session bus that session_bus_main.cpp started for this test process (empty if it failed).
#pragma once

#include <string>

const std::string& test_session_bus_address();
