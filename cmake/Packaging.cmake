# `make package`: a Debian package of both programs and their data, made by
# CPack. The package's dependencies are the shared libraries the programs
# link, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet-creator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillet Creator project")
set(CPACK_PACKAGE_CONTACT "Quillet Creator maintainers <quillet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write, give and score questionnaire tests")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillet Creator is a desktop application for test administrators. They\n"
    "write questionnaire tests (multiple-choice and free-text questions whose\n"
    "answers carry values, grouped into sub-scales, with interpretation texts\n"
    "for score ranges), give them to clients one question at a time, and keep\n"
    "the results as text reports, spreadsheet rows (.exl workbooks) and web\n"
    "pages.\n"
    ".\n"
    "The package holds the application, the command-line companion\n"
    "quillet-tool, sample tests, the default web-page template and the help\n"
    "pages.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillet.example.org/")
# The first packaging of this version: quillet-creator_1.0.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLET_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icon theme the icons go into; the menu entry, file types and icon
# caches are refreshed by the triggers of the packages that own them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc | gnumeric")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only what the programs need at run time: no test or benchmark leaves.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
