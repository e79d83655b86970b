# Installing the game the way a desktop expects it (make install), and the Debian
# package built from the same rules (make deb).
#
#   bin/vexhollow                                  the game; everything it shows and plays is inside
#   share/applications/ID.desktop                  the menu entry
#   share/icons/hicolor/NxN/apps/ID.png            the icon at 32, 64, 128 and 256 pixels
#   share/metainfo/ID.metainfo.xml                 AppStream metadata for software centres
#   share/man/man6/vexhollow.6                     the manual page
#   share/doc/vexhollow/                           README, CREDITS and the licences
#   share/doc/vexhollow/docs/                      the pages and pictures the README links to
include(GNUInstallDirs)

# Installing and packaging build only what they need (make install and make deb
# build the game first), not every test and tool.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(VX_APP_ID org.vexhollow.Vexhollow)
set(VX_HOMEPAGE https://vexhollow.org/)
set(VX_CONTACT "The Vexhollow developers <maintainers@vexhollow.org>")
set(VX_SUMMARY "Two adventurers race for a golden idol while zombies close in")

set(vx_data ${PROJECT_SOURCE_DIR}/data)
set(vx_staged ${PROJECT_BINARY_DIR}/install-staged)

configure_file(${vx_data}/vexhollow.metainfo.xml.in ${vx_staged}/${VX_APP_ID}.metainfo.xml @ONLY)

install(TARGETS vexhollow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry and the manual page name installed paths, so they are written when
# the prefix is final: `cmake --install --prefix` and CPack choose it after configuring.
install(CODE "
    set(VX_APP_ID ${VX_APP_ID})
    set(PROJECT_VERSION ${PROJECT_VERSION})
    set(VX_RELEASE_DATE ${VX_RELEASE_DATE})
    set(VX_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vexhollow\")
    set(VX_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    configure_file(${vx_data}/vexhollow.desktop.in ${vx_staged}/${VX_APP_ID}.desktop @ONLY)
    configure_file(${vx_data}/vexhollow.6.in ${vx_staged}/vexhollow.6 @ONLY)
")
install(FILES ${vx_staged}/${VX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vx_staged}/${VX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${vx_staged}/vexhollow.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The 32-pixel icon is the window icon; the larger ones are drawn for their size
# by tools/assets/icons.py.
set(vx_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.png
        DESTINATION ${vx_icons}/32x32/apps RENAME ${VX_APP_ID}.png)
foreach(size 64 128 256)
    install(FILES ${vx_data}/icons/vexhollow-${size}.png
            DESTINATION ${vx_icons}/${size}x${size}/apps RENAME ${VX_APP_ID}.png)
endforeach()

file(GLOB vx_licences ${PROJECT_SOURCE_DIR}/LICENSES/*)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CREDITS.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${vx_licences} DESTINATION ${CMAKE_INSTALL_DOCDIR}/LICENSES)
# docs/ beside the README, so its links and pictures work where it is installed
# (tests/doc_links.py checks them there); only the pictures the pages show.
file(GLOB vx_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(vx_doc_pictures game-frame.png home-tiles.png)
list(TRANSFORM vx_doc_pictures PREPEND ${PROJECT_SOURCE_DIR}/docs/)
install(FILES ${vx_doc_pages} ${vx_doc_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# ---- the Debian package -----------------------------------------------------------
# Its Depends line is computed from the executable by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexhollow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VX_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${VX_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION "Two adventurers share one keyboard, or a gamepad each, in a walled arena
seen from above. In the middle lies a golden idol: charge up next to it,
pick it up and carry it to your own home tile to win, while zombies crawl
out of the spawn pits in four timed waves and bite. Whip them, or release
a full charge to send a bolt across the arena.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
