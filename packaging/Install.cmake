# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package.
#
#   <prefix>/lib/tarnwick/Tarnwick.app/...            the bundle, with the launcher's inside
#       Contents/libexec/tarnwick-fetch                 the HTTPS requests, one process each
#   <prefix>/bin/tarnwick                             a link to the bundle's executable
#   <prefix>/share/applications/org.tarnwick.Tarnwick.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg
#   <prefix>/share/icons/hicolor/<N>x<N>/apps/tarnwick.png  the status-area icon, N = 16…48
#   <prefix>/share/icons/hicolor/scalable/apps/tarnwick.svg  the same at any other size
#   <prefix>/share/icons/hicolor/{scalable,symbolic}/apps/tarnwick-symbolic.svg  the same in
#                                                     one colour, for panels that recolour it
#   <prefix>/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml
#   <prefix>/share/dbus-1/interfaces/org.tarnwick.Tarnwick1.xml  the interface scripts ask
#   <prefix>/share/doc/tarnwick/copyright                 the licence, in Debian's format
#   <prefix>/share/doc/tarnwick/changelog.Debian.gz       Debian's changelog of the package
#   <prefix>/share/lintian/overrides/tarnwick             a lintian tag that is not this package's
#   <prefix>/share/man/man1/tarnwick.1.gz                 the manual page
#   <prefix>/share/bash-completion/completions/tarnwick   bash completion of the options
#   <prefix>/share/plasma/plasmoids/org.tarnwick.address/  the Plasma widget (plasma/)
#   <prefix>/share/locale/<lang>/LC_MESSAGES/plasma_applet_org.tarnwick.address.mo  its texts
#
# The bundle is relocatable: both programs find everything from their own executable's path.

set(TARNWICK_INSTALL_BUNDLE "lib/tarnwick/Tarnwick.app")
set(TARNWICK_INSTALL_LAUNCHER_BUNDLE
    "${TARNWICK_INSTALL_BUNDLE}/Contents/Library/LoginItems/TarnwickLauncher.app")

install(TARGETS tarnwick RUNTIME DESTINATION "${TARNWICK_INSTALL_BUNDLE}/Contents/bin")
install(TARGETS tarnwick-fetch RUNTIME DESTINATION "${TARNWICK_INSTALL_BUNDLE}/Contents/libexec")
install(FILES "${TARNWICK_BUNDLE_DIR}/Contents/Info.plist"
        DESTINATION "${TARNWICK_INSTALL_BUNDLE}/Contents")
install(DIRECTORY "${TARNWICK_BUNDLE_DIR}/Contents/Resources"
        DESTINATION "${TARNWICK_INSTALL_BUNDLE}/Contents")
install(TARGETS tarnwick-launcher RUNTIME DESTINATION "${TARNWICK_INSTALL_LAUNCHER_BUNDLE}/Contents/bin")
install(FILES "${TARNWICK_LAUNCHER_BUNDLE_DIR}/Contents/Info.plist"
        DESTINATION "${TARNWICK_INSTALL_LAUNCHER_BUNDLE}/Contents")

# A relative link, so that the tree can be moved as a whole.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging")
file(CREATE_LINK "../${TARNWICK_INSTALL_BUNDLE}/Contents/bin/tarnwick"
     "${CMAKE_BINARY_DIR}/packaging/tarnwick" SYMBOLIC)
install(FILES "${CMAKE_BINARY_DIR}/packaging/tarnwick" DESTINATION bin)

install(FILES "${PROJECT_SOURCE_DIR}/resources/org.tarnwick.Tarnwick.desktop"
        DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/Icon.svg"
        DESTINATION share/icons/hicolor/scalable/apps RENAME org.tarnwick.Tarnwick.svg)
# The status item names this icon where a host can find it, so an icon theme may replace it.
foreach(size 16 22 24 32 48)
    install(FILES "${TARNWICK_BUNDLE_DIR}/Contents/Resources/Icon-template-${size}.png"
            DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME tarnwick.png)
endforeach()
# Hosts that scale to a size not drawn above (waybar's 18 px) take the SVG rather than blur.
install(FILES "${PROJECT_SOURCE_DIR}/resources/tarnwick.svg"
        DESTINATION share/icons/hicolor/scalable/apps)
# GTK and GNOME Shell look -symbolic names up in both folders; Plasma finds it in either.
foreach(folder scalable symbolic)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/tarnwick-symbolic.svg"
            DESTINATION "share/icons/hicolor/${folder}/apps")
endforeach()
# The release date honours SOURCE_DATE_EPOCH, so that a rebuild gives the same file.
string(TIMESTAMP TARNWICK_RELEASE_DATE "%Y-%m-%d" UTC)
# AppStream 1.0 (Debian 13) names the developer in <developer> and calls <developer_name>
# deprecated; 0.16 (Debian 12) knows only <developer_name>. The validator of the release the
# package is built on decides; without one, the current form.
set(TARNWICK_DEVELOPER_NAME "The Tarnwick developers")
find_program(TARNWICK_APPSTREAMCLI appstreamcli)
set(appstream_version "1.0")
if(TARNWICK_APPSTREAMCLI)
    execute_process(COMMAND "${TARNWICK_APPSTREAMCLI}" --version OUTPUT_VARIABLE appstream_said
                    ERROR_QUIET RESULT_VARIABLE appstream_status)
    if(appstream_status EQUAL 0 AND appstream_said MATCHES "([0-9]+\\.[0-9]+(\\.[0-9]+)?)")
        set(appstream_version "${CMAKE_MATCH_1}")
    endif()
endif()
if(appstream_version VERSION_LESS 1.0)
    set(TARNWICK_METAINFO_DEVELOPER
        "  <developer_name>${TARNWICK_DEVELOPER_NAME}</developer_name>")
else()
    set(TARNWICK_METAINFO_DEVELOPER "  <developer id=\"org.tarnwick\">
    <name>${TARNWICK_DEVELOPER_NAME}</name>
  </developer>")
endif()
configure_file("${PROJECT_SOURCE_DIR}/resources/org.tarnwick.Tarnwick.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/packaging/org.tarnwick.Tarnwick.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/org.tarnwick.Tarnwick.metainfo.xml"
        DESTINATION share/metainfo)
# Where D-Bus tools and code generators look for an interface's description.
install(FILES "${PROJECT_SOURCE_DIR}/platform/linux/dbusapi/org.tarnwick.Tarnwick1.xml"
        DESTINATION share/dbus-1/interfaces)
# Debian wants every package to carry its licence there, machine-readable.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION share/doc/tarnwick)

# Debian installs manual pages compressed; -n leaves out name and time, so that a rebuild gives
# the same file.
find_program(TARNWICK_GZIP gzip REQUIRED)
set(TARNWICK_MAN_PAGE "${CMAKE_BINARY_DIR}/packaging/tarnwick.1")
add_custom_command(OUTPUT "${TARNWICK_MAN_PAGE}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/tarnwick.1"
            "${TARNWICK_MAN_PAGE}"
    COMMAND "${TARNWICK_GZIP}" -9nf "${TARNWICK_MAN_PAGE}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/tarnwick.1"
    VERBATIM)
add_custom_target(tarnwick_man_page ALL DEPENDS "${TARNWICK_MAN_PAGE}.gz")
install(FILES "${TARNWICK_MAN_PAGE}.gz" DESTINATION share/man/man1)
# bash-completion loads it on first use of the command.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tarnwick.bash-completion"
        DESTINATION share/bash-completion/completions RENAME tarnwick)

# Debian wants a changelog beside the copyright, compressed as the manual page is.
string(TIMESTAMP TARNWICK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TARNWICK_MAINTAINER "${TARNWICK_DEVELOPER_NAME} <developers@tarnwick.org>")
set(TARNWICK_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.Debian")
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in" "${TARNWICK_CHANGELOG}" @ONLY)
add_custom_command(OUTPUT "${TARNWICK_CHANGELOG}.gz"
    COMMAND "${TARNWICK_GZIP}" -9nkf "${TARNWICK_CHANGELOG}"
    DEPENDS "${TARNWICK_CHANGELOG}"
    VERBATIM)
add_custom_target(tarnwick_changelog ALL DEPENDS "${TARNWICK_CHANGELOG}.gz")
install(FILES "${TARNWICK_CHANGELOG}.gz" DESTINATION share/doc/tarnwick)
# What lintian is told about a package that Debian itself does not carry.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tarnwick.lintian-overrides"
        DESTINATION share/lintian/overrides RENAME tarnwick)

# cpack -G DEB gives tarnwick_<version>-1_<arch>.deb, and tarnwick-dbgsym_<version>-1_<arch>.ddeb
# with the debug symbols that the stripped programs no longer carry. scripts/package builds it
# with Debian's flags.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick lives in the desktop's status area and lists the machine's local\n\
IP addresses and its external address, with the organisation that holds it\n\
and its location. Choosing an address copies it; scripts and bars read the\n\
same over D-Bus and the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The libraries come from dpkg-shlibdeps; what the programs load or read at run time is named
# here: Qt's X11 and Wayland platform plugins, and the CA store every lookup checks the
# service's certificate against. The icon is drawn at build time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, ca-certificates")
if(TARNWICK_PLASMA_VERSION STREQUAL "5")
    # Plasma 5's widget brings a Qt 5 plugin that only plasmashell loads: its libraries are not
    # the package's to depend on. dpkg-shlibdeps runs over the other files alone (the script
    # says why); plasma-workspace is what the widget needs, as a suggestion.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_TARNWICK_SHLIBDEPS_EXCLUDE "usr/${TARNWICK_QT5_QML_INSTALL_DIR}")
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/Plasma5Shlibdeps.cmake")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "plasma-workspace")
endif()
# GNOME Shell shows the status item only through its AppIndicator extension.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "dbus-user-session | dbus-x11, iso-flags-png-320x240, gnome-shell-extension-appindicator")
include(CPack)
