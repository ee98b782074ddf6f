# Host tests of the link between the programs: the service-manager client with
# the running probe and the private controls, and the location check.
add_executable(tw_link_tests service_manager_test.cpp program_location_test.cpp)
target_link_libraries(tw_link_tests PRIVATE tw_link GTest::gtest_main)
gtest_discover_tests(tw_link_tests DISCOVERY_TIMEOUT 60)
