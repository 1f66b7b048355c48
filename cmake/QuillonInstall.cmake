# Install rules: the public headers, the deliverables (shared libraries with
# their SONAME links, static archives), a CMake package and a pkg-config file
# per deliverable, and the documentation.
#
#   <prefix>/include/                          quillon.h and the header-only helpers
#   <prefix>/<libdir>/                         the 64-bit libraries
#   <prefix>/<libdir>/cmake/Quillon/           their package: Quillon::Quillon64, Quillon::Quillon64u
#   <prefix>/<libdir>/pkgconfig/               quillon64.pc, quillon64u.pc
#   <prefix>/lib/i386-linux-gnu/...            the same three for the 32-bit libraries
#   <prefix>/share/doc/quillon/                LICENSE, CHANGELOG.md, README.md, docs/ (the manual)
#
# The 32-bit libraries follow the multiarch layout of Debian and Ubuntu, where
# a 64-bit system keeps its i386 libraries (GMP's among them): the linker
# of a -m32 build and the i386 pkg-config look there, and CMake searches
# lib/i386-linux-gnu/cmake for a -m32 consumer, whose compiler it detects as
# i386-linux-gnu. Each width has its own package, whose version file accepts
# only consumers of that width, so find_package(Quillon CONFIG) picks the
# right one from the same prefix. The biarch lib32 folder would sit beside the
# 64-bit lib folder without any of that.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUILLON_INSTALL_LIBDIR32 lib/i386-linux-gnu CACHE STRING "Folder of the 32-bit libraries, below the prefix")
set(QUILLON_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillon)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

# A path below the prefix as pkg-config sees it, relative to the .pc file so
# that the installed tree can move (cmake --install --prefix, DESTDIR).
function(quillon_pkgconfig_path variable pkgconfigDir path)
  if(IS_ABSOLUTE "${path}")
    set(${variable} "${path}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH up /${pkgconfigDir} /)
    set(${variable} "\${pcfiledir}/${up}${path}" PARENT_SCOPE)
  endif()
endfunction()

function(quillon_install_pkgconfig deliverable libdir)
  get_target_property(limbBits ${deliverable} QUILLON_LIMB_BITS)
  get_target_property(textUnitBits ${deliverable} QUILLON_TEXT_UNIT_BITS)
  string(TOLOWER ${deliverable} packageName)
  set(pkgconfigDir ${libdir}/pkgconfig)
  quillon_pkgconfig_path(pcLibdir ${pkgconfigDir} ${libdir})
  quillon_pkgconfig_path(pcIncludedir ${pkgconfigDir} ${CMAKE_INSTALL_INCLUDEDIR})
  set(textFlag "")
  if(textUnitBits EQUAL 16)
    set(textFlag " -DQUILLON_TEXT16")
  endif()
  set(pcFile ${PROJECT_BINARY_DIR}/pkgconfig/${packageName}.pc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/quillon.pc.in ${pcFile} @ONLY)
  install(FILES ${pcFile} DESTINATION ${pkgconfigDir} COMPONENT development)
endfunction()

# quillon_install_width(BITS LIBDIR): the deliverables of one process width
# and their package.
function(quillon_install_width bits libdir)
  set(libraries "")
  foreach(deliverable ${QUILLON_DELIVERABLES})
    get_target_property(limbBits ${deliverable} QUILLON_LIMB_BITS)
    if(limbBits EQUAL bits)
      list(APPEND libraries ${deliverable} ${deliverable}_static)
      quillon_install_pkgconfig(${deliverable} ${libdir})
    endif()
  endforeach()
  if(NOT libraries)
    return()
  endif()
  install(TARGETS ${libraries} EXPORT QuillonTargets${bits}
    LIBRARY DESTINATION ${libdir} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${libdir} COMPONENT development)

  set(packageDir ${libdir}/cmake/Quillon)
  set(buildDir ${PROJECT_BINARY_DIR}/cmake${bits})
  install(EXPORT QuillonTargets${bits} NAMESPACE Quillon:: FILE QuillonTargets.cmake
    DESTINATION ${packageDir} COMPONENT development)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/QuillonConfig.cmake.in ${buildDir}/QuillonConfig.cmake @ONLY)
  # The version file rejects consumers of the other width.
  math(EXPR CMAKE_SIZEOF_VOID_P "${bits} / 8")
  write_basic_package_version_file(${buildDir}/QuillonConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${buildDir}/QuillonConfig.cmake ${buildDir}/QuillonConfigVersion.cmake
    DESTINATION ${packageDir} COMPONENT development)
endfunction()

quillon_install_width(64 ${CMAKE_INSTALL_LIBDIR})
quillon_install_width(32 ${QUILLON_INSTALL_LIBDIR32})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${QUILLON_INSTALL_DOCDIR} COMPONENT documentation)
# The manual keeps its folder, so that the README's links into docs/ hold.
if(EXISTS ${PROJECT_SOURCE_DIR}/docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${QUILLON_INSTALL_DOCDIR}
    COMPONENT documentation FILES_MATCHING PATTERN "*.md")
endif()

# Programs installed beside the libraries (zcalc) find them relative to their
# own folder, wherever the prefix is moved.
if(NOT DEFINED CMAKE_INSTALL_RPATH)
  file(RELATIVE_PATH libraryFromPrograms /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${libraryFromPrograms}")
endif()
