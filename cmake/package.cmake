# What a program that links libbwt finds once it is installed: bwt.pc for pkg-config and the
# CMake package bwt (find_package(bwt) gives bwt::bwt and bwt::bwt_static).
include(CMakePackageConfigHelpers)

set(bwt_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/bwt)
install(EXPORT bwt_targets NAMESPACE bwt:: FILE bwt-targets.cmake
        DESTINATION ${bwt_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/bwt-config.cmake.in
                              ${PROJECT_BINARY_DIR}/bwt-config.cmake
                              INSTALL_DESTINATION ${bwt_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bwt-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/bwt-config.cmake ${PROJECT_BINARY_DIR}/bwt-config-version.cmake
        DESTINATION ${bwt_package_dir})

# The prefix is found from the file's own place, so that the installed tree can move.
file(RELATIVE_PATH bwt_pc_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" bwt_pc_prefix "${bwt_pc_prefix}")
# What the archive needs beside itself: the C++ runtime, the maths library and threads.
set(bwt_pc_libs_private "-lstdc++ -lm ${CMAKE_THREAD_LIBS_INIT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/bwt.pc.in ${PROJECT_BINARY_DIR}/bwt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/bwt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
