# Host tests of the tray monitor's portable code.
add_executable(tw_tray_tests tray_arithmetic_test.cpp tray_paths_test.cpp tray_picture_test.cpp)
target_link_libraries(tw_tray_tests PRIVATE tw_tray_portable tw_core GTest::gtest_main)
gtest_discover_tests(tw_tray_tests DISCOVERY_TIMEOUT 60)
