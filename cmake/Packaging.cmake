# Installing the program and packing it as a Debian package and a tarball: the executable, its
# manual page, the icon in the theme's sizes, the desktop entry, the AppStream metadata, and the
# copyright file and changelog that Debian asks of every package.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME quorvale)
set(CPACK_PACKAGE_VENDOR "${QUORVALE_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${CPACK_PACKAGE_VENDOR} <${QUORVALE_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Saves and restores Ultima Online settings for ten characters")
# The package's description: paragraphs of lines no longer than Debian's 80 columns. AppStream
# takes the same paragraphs.
set(QUORVALE_DESCRIPTION [[
Quorvale keeps ten sets of per-character settings for the Ultima Online game
client. For each of ten character slots it saves the client's four settings
files from the game folder into a backup folder beside them, and restores them
from there. It also starts the game client, through Wine when the system cannot
run it itself. It is one small window, started in the game's own folder.

Every copy is written to a temporary file beside its destination, flushed to
disk and only then renamed over the old file, so that a copy that fails never
leaves a damaged file behind. Each such failure is named in a message at the
end of the save or restore.]])
# The day this version was released, for the manual page, the changelog and AppStream.
set(QUORVALE_RELEASE_DATE 2026-12-20)
set(QUORVALE_APPSTREAM_ID org.example.quorvale)
set(QUORVALE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

set(CPACK_PACKAGE_DESCRIPTION "${QUORVALE_DESCRIPTION}")
string(REPLACE "\n\n" "</p>\n<p>" markup "<p>${QUORVALE_DESCRIPTION}</p>")
string(REPLACE "\n" "\n    " QUORVALE_DESCRIPTION_MARKUP "    ${markup}")

# The changelog's date in the form Debian's changelogs use.
execute_process(COMMAND date --utc --rfc-email --date "${QUORVALE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE QUORVALE_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# The copyright file takes its holder and terms from LICENSE, its terms indented as the format asks.
set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
file(READ ${licence_file} licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${licence}")
set(QUORVALE_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission" terms_start)
string(SUBSTRING "${licence}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " QUORVALE_LICENCE_TERMS " ${terms}")

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_binary ${PROJECT_BINARY_DIR}/packaging)
configure_file(${packaging_source}/copyright.in ${packaging_binary}/copyright @ONLY)
configure_file(${packaging_source}/quorvale.metainfo.xml.in
               ${packaging_binary}/${QUORVALE_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian keeps manual pages and changelogs compressed, without a time stamp in them.
set(compressed "")
foreach(page changelog quorvale.1)
    configure_file(${packaging_source}/${page}.in ${packaging_binary}/${page} @ONLY)
    add_custom_command(OUTPUT ${packaging_binary}/${page}.gz
                       COMMAND gzip --best --no-name --force --keep ${packaging_binary}/${page}
                       DEPENDS ${packaging_binary}/${page}
                       COMMENT "Compressing ${page}")
    list(APPEND compressed ${packaging_binary}/${page}.gz)
endforeach()
add_custom_target(quorvale_compressed_docs ALL DEPENDS ${compressed})

install(TARGETS quorvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_binary}/quorvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/app/icons/hicolor/${size}x${size}/apps/quorvale.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_source}/quorvale.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_binary}/${QUORVALE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_binary}/copyright ${packaging_binary}/changelog.gz
        DESTINATION ${QUORVALE_DOC_DIR})

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugin for X comes with Qt itself; the one for Wayland is a package of its own,
# without which the window opens on Wayland only through XWayland. Run starts the game, a Windows
# program, through wine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, wine")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
