# What `cmake --install` puts under CMAKE_INSTALL_PREFIX, and the Debian
# package made from the same rules (scripts/package.sh builds and checks it).

include(GNUInstallDirs)

# Installing copies the programs only; it must not wait for the tests and
# benchmarks to build, so the install step does not depend on "all".
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The version a package carries is the one `vok --version` prints, from the
# same two settings: "0.1.1 (build 20260915A)" is packaged as 0.1.1+20260915A.
set(VOK_PACKAGE_VERSION "${PROJECT_VERSION}+${VOK_BUILD}")

# The converters run as a program of their own beside the editor, which
# finds it next to its own executable, so both go to the same folder.
install(TARGETS vok vok-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, with the version filled into its title line and
# compressed as manual readers expect.
file(READ ${PROJECT_SOURCE_DIR}/docs/vok.1 vok_man_text)
string(REPLACE "\"vok\" \"User Commands\"" "\"vok ${VOK_PACKAGE_VERSION}\" \"User Commands\""
       vok_man_text "${vok_man_text}")
set(vok_man_page ${PROJECT_BINARY_DIR}/docs/vok.1)
file(CONFIGURE OUTPUT ${vok_man_page} CONTENT "${vok_man_text}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/vok.1)
find_program(VOK_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${vok_man_page}.gz
                   COMMAND ${VOK_GZIP} -9 -n -f -k ${vok_man_page}
                   DEPENDS ${vok_man_page}
                   COMMENT "Compressing the manual page")
add_custom_target(vok_manpage ALL DEPENDS ${vok_man_page}.gz)
install(FILES ${vok_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The notice names the licence and the libraries; Debian reads it as "copyright".
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vok)
set(CPACK_PACKAGE_VERSION ${VOK_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "the vok developers")
set(CPACK_PACKAGE_CONTACT "the vok developers <${VOK_BUG_REPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text editor for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "vok edits UTF-8 text files in tabs with undo and redo, selection, soft wrap,\n\
folding, find and replace, go to line and fuzzy quick open, and has a file\n\
explorer with the desktop trash and the mouse. It keeps unsaved text in a\n\
session file, so quitting or a closed terminal loses nothing, and notices\n\
changes made on disk by other programs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries are read off the programs by dpkg-shlibdeps, never
# listed by hand; curl is only needed for the update check.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS curl)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# Everything the install rules copy, so a packaging run builds only these.
add_custom_target(vok_installable)
add_dependencies(vok_installable vok vok-convert vok_manpage)
