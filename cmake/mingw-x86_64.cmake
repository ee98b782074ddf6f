# The same programs built for 64-bit Windows. Used to run the end-to-end suite on
# machines whose kernel cannot execute 32-bit code (and so cannot run 32-bit Wine).
set(TW_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
