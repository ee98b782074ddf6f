# The update library's address policy and transfer limits, and the update
# check's portable code.
add_executable(tw_update_tests
  update_logic_test.cpp
  update_policy_test.cpp
  update_release_test.cpp
  update_settings_test.cpp
  update_transfer_test.cpp)
target_link_libraries(tw_update_tests PRIVATE tw_update_logic tw_update_policy tw_core GTest::gtest_main)
gtest_discover_tests(tw_update_tests DISCOVERY_TIMEOUT 60)
