# Host tests of twreplay: traces recorded on the simulated machine, replayed in
# every mode.
add_executable(tw_replay_tests replay_test.cpp)
target_link_libraries(tw_replay_tests PRIVATE tw_replay GTest::gtest_main)
gtest_discover_tests(tw_replay_tests DISCOVERY_TIMEOUT 60)
