# `cpack -G DEB` in the build directory: keyform_VERSION_ARCH.deb holding what the install rules
# install under /usr, with the dependencies dpkg-shlibdeps finds in the binary.
#
# The package holds a dynamically linked keyform even where the build links it statically: a
# Debian package uses the system's libpng, zlib and terminfo libraries, so that their security
# updates reach it, and says so in its dependencies.
get_target_property(keyform_link_options keyform LINK_OPTIONS)
if(keyform_link_options MATCHES "-static")
  add_executable(keyform_packaged src/shell/main.cc)
  target_link_libraries(keyform_packaged PRIVATE keyform_core)
  # As Debian links its programs: every symbol resolved at start, the table then read-only.
  target_link_options(keyform_packaged PRIVATE -Wl,-z,relro,-z,now)
  set_target_properties(keyform_packaged PROPERTIES OUTPUT_NAME keyform
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaged)
  install(TARGETS keyform_packaged RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT packaged EXCLUDE_FROM_ALL)
  set(CPACK_COMPONENTS_ALL packaged files)
else()
  set(CPACK_COMPONENTS_ALL program files)
endif()
# The compilers' names in .comment are of no use in a package (lintian: binary-has-unneeded-section).
if(TARGET keyform_packaged)
  set(packaged_binary keyform_packaged)
else()
  set(packaged_binary keyform)
endif()
add_custom_command(TARGET ${packaged_binary} POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${packaged_binary}>)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keyform)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "keyform authors <${KEYFORM_BUG_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "design screen layouts for BASIC programs and turn them into BASIC lines")
# Debian's control file takes lines of up to 79 characters after the leading blank.
set(CPACK_PACKAGE_DESCRIPTION
    "keyform is a full-screen terminal program for BASIC programmers. It keeps\n\
a catalogue of 20 named screen layouts (skeletons) of 80 by 24 characters,\n\
lets you draw them with code-page-437 box-drawing characters typed from the\n\
function keys, and turns one into numbered BASIC lines to MERGE into a\n\
program and call with GOSUB. Its command line lists, shows, exports and\n\
imports skeletons as BASIC, text, ANSI art (ans, bin, xb) and PNG pictures.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# PNG exports draw with GNU Unifont's glyphs unless --font names another font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS unifont)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# A native package's history, compressed without a time stamp as Debian wants it.
add_custom_command(OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/package/changelog changelog
  COMMAND ${GZIP} -9nf changelog
  DEPENDS package/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(package_changelog ALL DEPENDS changelog.gz)
# So that `cmake --install` works after building the keyform target alone.
add_dependencies(keyform man_page package_changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT files)

# Everything the package takes from the build directory, for a test that makes it.
add_custom_target(package_files DEPENDS keyform man_page package_changelog)
if(TARGET keyform_packaged)
  add_dependencies(package_files keyform_packaged)
endif()

# The time of the last commit, which the package's files take (package/reproducible.cmake; only
# CPACK_ names reach cpack); SOURCE_DATE_EPOCH, where it is set when cpack runs, comes first.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE CPACK_KEYFORM_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/package/reproducible.cmake)

include(CPack)
