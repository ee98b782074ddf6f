# The service setup dialog's work on the simulated service manager.
add_executable(tw_setup_tests setup_run_test.cpp)
target_link_libraries(tw_setup_tests PRIVATE tw_panel_core tw_core GTest::gtest_main)
gtest_discover_tests(tw_setup_tests DISCOVERY_TIMEOUT 60)
