# GoogleTest and GoogleMock compiled from Debian's sources (package googletest) together
# with the project: a cross build has no prebuilt copy for its target. The targets are
# the ones find_package(GTest) gives: GTest::gtest, GTest::gtest_main, GTest::gmock.
set(QUORVIX_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources for builds without an installed GoogleTest")
if(NOT EXISTS ${QUORVIX_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${QUORVIX_GOOGLETEST_SOURCE}: install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUORVIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
