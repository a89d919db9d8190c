# Texts that fit their controls, at 96 dpi and again with the fonts and the screen at 192 dpi.
# Qt's own high-dpi scaling is off for the second run: with it, 192 dpi would only double the
# device pixels and leave every font and size as at 96.
if(TARNWICK_BUILD_GUI)
  tarnwick_add_test(fit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fit_test.cpp LIBS tarnwick_ui)
  gtest_discover_tests(fit_test TEST_SUFFIX .192dpi DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=192;TARNWICK_TEST_DPI=192")
endif()
