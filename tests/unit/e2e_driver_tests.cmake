# The end-to-end drivers' command table (tests/e2e/driver_commands.cpp), which
# is portable: the command lines it lets through and the usage it prints.
add_executable(tw_e2e_driver_tests e2e_driver_commands_test.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/driver_commands.cpp)
target_include_directories(tw_e2e_driver_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tw_e2e_driver_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(tw_e2e_driver_tests DISCOVERY_TIMEOUT 60)
