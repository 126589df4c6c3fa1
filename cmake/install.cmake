# Where an installation puts each file. Two components, each a Debian package
# (cmake/packaging.cmake): "cli", the command-line tools with the udev rule, and "gui", the
# window with its pictures, icon and desktop files.
include(GNUInstallDirs)

install(TARGETS quorvix-update quorvix-make-image RUNTIME COMPONENT cli)
if(TARGET quorvix-board-sim)
    install(TARGETS quorvix-board-sim RUNTIME COMPONENT cli)
endif()
if(TARGET quorvix-update-gui)
    install(TARGETS quorvix-update-gui RUNTIME COMPONENT gui)
endif()
if(WIN32)
    return()
endif()

set(linux_resources ${PROJECT_SOURCE_DIR}/resources/linux)
# udev reads rules from lib/udev/rules.d under /usr only; a rule installed under another
# prefix is to be copied to /etc/udev/rules.d (see README).
install(FILES ${linux_resources}/60-quorvix-padunit.rules
        DESTINATION lib/udev/rules.d COMPONENT cli)
install(FILES ${linux_resources}/bash-completion/quorvix-update
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)

# Each package carries its own copy of the copyright and the change log.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${changelog}
    COMMAND sh -c [[gzip -n -9 < "$0" > "$1"]] ${linux_resources}/changelog ${changelog}
    DEPENDS ${linux_resources}/changelog
    VERBATIM)
add_custom_target(quorvix_changelog ALL DEPENDS ${changelog})
foreach(package quorvix-update quorvix-update-gui)
    set(component cli)
    if(package STREQUAL "quorvix-update-gui")
        set(component gui)
    endif()
    install(FILES ${linux_resources}/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

if(QUORVIX_MAN_DIR)
    install(FILES ${QUORVIX_MAN_DIR}/quorvix-update.1.gz ${QUORVIX_MAN_DIR}/quorvix-make-image.1.gz
                  ${QUORVIX_MAN_DIR}/quorvix-board-sim.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
    install(FILES ${QUORVIX_MAN_DIR}/quorvix-update-gui.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
endif()

if(NOT TARGET quorvix-update-gui)
    return()
endif()
# The window looks for "meta" in share/quorvix-update beside its bin folder.
install(DIRECTORY ${QUORVIX_META_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvix-update
        COMPONENT gui PATTERN ".stamp" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons DESTINATION ${CMAKE_INSTALL_DATADIR} COMPONENT gui)
install(FILES ${linux_resources}/${QUORVIX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
configure_file(${linux_resources}/${QUORVIX_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${QUORVIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${QUORVIX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
