# Debian packages from the install rules (cmake/install.cmake): `cpack -G DEB` in a build
# folder writes quorvix-update_VERSION_ARCH.deb and quorvix-update-gui_VERSION_ARCH.deb.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvix-update)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QuorvixPadUnit developers <dev@quorvix.net>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The window needs the command-line package's udev rule to reach a real board.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_GUI_DEPENDS cli)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quorvix-update)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "firmware updater for the QuorvixPadUnit controller converter board
The QuorvixPadUnit lets one USB game controller work with several consoles.
This package holds the command-line updater quorvix-update, which writes the
board's main firmware through its boot loader and its second chip's firmware
through the board's command reports, a simulated board for the kernel's HID
bus (quorvix-board-sim), a tool that writes demo firmware images, and the udev
rule that gives the logged-in user the board's USB HID interfaces.")
# The new udev rule is to apply to a board that is plugged in already.
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/resources/linux/postinst ${PROJECT_SOURCE_DIR}/resources/linux/postrm)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME quorvix-update-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_GUI_DESCRIPTION
    "update wizard for the QuorvixPadUnit controller converter board
A window that walks the user through the update of the QuorvixPadUnit
board's main firmware: it downloads the newest firmware from the update
server, waits for the board's boot loader, writes the firmware and sends the
board back to its application. Software centres offer it when the board is
plugged in.")

include(CPack)
