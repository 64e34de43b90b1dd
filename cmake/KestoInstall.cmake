include(CMakePackageConfigHelpers)

install(TARGETS KestoMemo ${KESTO_MODULE_TARGETS}
  EXPORT KestoMemoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KestoMemo)
install(EXPORT KestoMemoTargets
  NAMESPACE KestoMemo::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KestoMemo)
configure_package_config_file(cmake/KestoMemoConfig.cmake.in
  "${PROJECT_BINARY_DIR}/KestoMemoConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KestoMemo)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/KestoMemoConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/KestoMemoConfig.cmake"
  "${PROJECT_BINARY_DIR}/KestoMemoConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KestoMemo)
