# The driver's commands for the control panel's settings pages.
target_sources(twdriver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/driver_pages2.cpp)
