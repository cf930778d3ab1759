# What `cmake --install` puts beside the programs, and the Debian package of
# it all. Included by the top-level CMakeLists.txt when the window is built.
#
# The programs install themselves (app/, cli/): bin/vantrel, bin/vantrel-stamp.
# Beside them only what the desktop reads: the desktop entry and the icon in
# the hicolor theme at every size the icon has.
install(FILES ${PROJECT_SOURCE_DIR}/assets/vantrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/vantrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vantrel.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/vantrel.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Vantrel maintainers <maintainers@vantrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel maintainers <maintainers@vantrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Every text of the window is Chinese, and the Qt libraries bring no font
# with Chinese glyphs: without one each label is a row of boxes, so the font
# is a dependency, not a recommendation. fonts-wqy-microhei is the one the
# tests and screenshots are made with and is small (1.6 MB, one file);
# fonts-noto-cjk (57 MB) serves as well where it is already installed.
set(vantrel_font_depends "fonts-wqy-microhei | fonts-noto-cjk")
# Qt's own dialog and message box buttons in Chinese; English without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

# dpkg-shlibdeps (dpkg-dev, with `file`: scripts/install-deps.sh package)
# finds the libraries the programs link and adds them to the dependencies.
find_program(VANTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VANTREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vantrel_font_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libqt6core6, libjpeg62-turbo")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpng16-16, libexiv2-27, ${vantrel_font_depends}")
endif()
include(CPack)
